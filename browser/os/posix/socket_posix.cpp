#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "browser/os/socket.h"

namespace orba::browser::os {
namespace {

// Waits until `fd` is ready for `events`; false on time-out or error.
bool WaitReady(int fd, short events, int timeoutMs) {
  // EINTR restarts the poll with the whole timeout again.
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = poll(&p, 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    // A count above 0 also covers error and hang-up events; the recv that follows then reports
    // them.
    return n > 0;
  }
}

class PosixSocket : public Socket {
 public:
  explicit PosixSocket(int fd) : fd_(fd) {
    int one = 1;
    // Turns off Nagle's algorithm so that small protocol frames go out without delay.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~PosixSocket() override { close(fd_); }

  bool SendAll(std::string_view bytes) override {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE.
      const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      // A send of zero bytes is treated as a failure, so the loop cannot spin.
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  int Receive(char* buffer, size_t size, int timeoutMs) override {
    // A negative timeout makes poll wait without limit.
    if (!WaitReady(fd_, POLLIN, timeoutMs)) return kTimedOut;
    for (;;) {
      const ssize_t n = recv(fd_, buffer, size, 0);
      if (n < 0 && errno == EINTR) continue;
      // EAGAIN after poll has reported readiness is returned as a time-out, not a failure.
      if (n < 0) return errno == EAGAIN ? kTimedOut : kFailed;
      return static_cast<int>(n);
    }
  }

  // SHUT_RDWR wakes a recv or a poll blocked on this socket in another thread.
  void Shutdown() override { shutdown(fd_, SHUT_RDWR); }

 private:
  int fd_;
};

class PosixListener : public Listener {
 public:
  PosixListener(int fd, uint16_t port) : fd_(fd), port_(port) {}
  ~PosixListener() override { close(fd_); }
  uint16_t Port() const override { return port_; }
  std::unique_ptr<Socket> Accept(int timeoutMs) override {
    if (!WaitReady(fd_, POLLIN, timeoutMs)) return nullptr;
    // SOCK_CLOEXEC keeps accepted sockets out of programs started later.
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixSocket>(fd);
  }

 private:
  int fd_;
  uint16_t port_;
};

void SetError(std::string* error, const char* what) {
  if (error) *error = std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::unique_ptr<Socket> Connect(const std::string& host, uint16_t port, int timeoutMs, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string name = host == "localhost" ? "127.0.0.1" : host;
  if (getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
    if (error) *error = "unknown host " + host;
    return nullptr;
  }
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    freeaddrinfo(found);
    SetError(error, "socket");
    return nullptr;
  }
  int rc = connect(fd, found->ai_addr, found->ai_addrlen);
  freeaddrinfo(found);
  // EINPROGRESS is the normal answer of a non-blocking connect. Writability then means the attempt
  // has finished, and SO_ERROR tells success from failure; a time-out keeps ETIMEDOUT as the
  // error.
  if (rc < 0 && errno == EINPROGRESS) {
    int soError = ETIMEDOUT;
    socklen_t len = sizeof soError;
    if (WaitReady(fd, POLLOUT, timeoutMs)) getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
    errno = soError;
    rc = soError == 0 ? 0 : -1;
  }
  if (rc < 0) {
    SetError(error, "connect");
    close(fd);
    return nullptr;
  }
  // Back to blocking mode; later waits rely on the poll before each recv.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<PosixSocket>(fd);
}

std::unique_ptr<Listener> ListenOnLoopback(uint16_t port, std::string* error) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetError(error, "socket");
    return nullptr;
  }
  int one = 1;
  // SO_REUSEADDR lets a fixed port be bound again while an old connection on it lingers.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 || listen(fd, 64) < 0) {
    SetError(error, "listen");
    close(fd);
    return nullptr;
  }
  socklen_t len = sizeof address;
  // With port 0 the system picked the port, and getsockname reads it back.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &len);
  return std::make_unique<PosixListener>(fd, ntohs(address.sin_port));
}

}  // namespace orba::browser::os
