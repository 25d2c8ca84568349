/*
 * Opens TCP connections and loopback listeners over Winsock, wrapping each handle in an object
 * that owns it and closes it when destroyed. Connect and ListenOnLoopback start Winsock on first
 * use, build the handle and hand it to WinSocket or WinListener, which make it non-inheritable.
 * Waits with timeouts go through WSAPoll rather than socket options.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "browser/os/socket.h"

namespace orba::browser::os {
namespace {

bool StartWinsock() {
  // The lambda runs once per process; a failed startup is remembered and never retried.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// True for any reported event, including error or hangup, so the following recv or accept is what
// surfaces the failure.
bool WaitReady(SOCKET s, short events, int timeoutMs) {
  WSAPOLLFD p{s, events, 0};
  return WSAPoll(&p, 1, timeoutMs) > 0;
}

class WinSocket : public Socket {
 public:
  explicit WinSocket(SOCKET s) : s_(s) {
    // Programs we start (the browser) get none of our connections.
    SetHandleInformation(reinterpret_cast<HANDLE>(s_), HANDLE_FLAG_INHERIT, 0);
    BOOL one = TRUE;
    setsockopt(s_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  }
  ~WinSocket() override { closesocket(s_); }

  bool SendAll(std::string_view bytes) override {
    while (!bytes.empty()) {
      // Writes at most 1 MiB per send so the length fits an int; a 3 MiB buffer takes at least
      // three sends, more if send writes less.
      const int chunk = bytes.size() > 1 << 20 ? 1 << 20 : static_cast<int>(bytes.size());
      const int n = send(s_, bytes.data(), chunk, 0);
      // On failure some bytes may already have been sent.
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  int Receive(char* buffer, size_t size, int timeoutMs) override {
    if (!WaitReady(s_, POLLRDNORM, timeoutMs)) return kTimedOut;
    // A return of 0 means the peer closed the connection and is passed on as 0.
    const int n = recv(s_, buffer, size > 1 << 20 ? 1 << 20 : static_cast<int>(size), 0);
    if (n < 0) return WSAGetLastError() == WSAEWOULDBLOCK ? kTimedOut : kFailed;
    return n;
  }

  // The handle stays open until destruction.
  void Shutdown() override { shutdown(s_, SD_BOTH); }

 private:
  SOCKET s_;
};

class WinListener : public Listener {
 public:
  WinListener(SOCKET s, uint16_t port) : s_(s), port_(port) {
    SetHandleInformation(reinterpret_cast<HANDLE>(s_), HANDLE_FLAG_INHERIT, 0);
  }
  ~WinListener() override { closesocket(s_); }
  // The port read back after binding, so asking for port 0 yields the one the system chose.
  uint16_t Port() const override { return port_; }
  std::unique_ptr<Socket> Accept(int timeoutMs) override {
    // Timeouts and accept failures both give nullptr.
    if (!WaitReady(s_, POLLRDNORM, timeoutMs)) return nullptr;
    const SOCKET s = accept(s_, nullptr, nullptr);
    if (s == INVALID_SOCKET) return nullptr;
    return std::make_unique<WinSocket>(s);
  }

 private:
  SOCKET s_;
  uint16_t port_;
};

void SetError(std::string* error, const char* what) {
  if (error) *error = std::string(what) + ": winsock error " + std::to_string(WSAGetLastError());
}

}  // namespace

std::unique_ptr<Socket> Connect(const std::string& host, uint16_t port, int timeoutMs, std::string* error) {
  if (!StartWinsock()) {
    SetError(error, "WSAStartup");
    return nullptr;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // Only dotted IPv4 text resolves; any other name fails as an unknown host.
  const std::string name = host == "localhost" ? "127.0.0.1" : host;
  if (inet_pton(AF_INET, name.c_str(), &address.sin_addr) != 1) {
    if (error) *error = "unknown host " + host;
    return nullptr;
  }
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    SetError(error, "socket");
    return nullptr;
  }
  // Non-blocking only while connecting, so the connect can be bounded by timeoutMs.
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  int rc = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (rc != 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
    WSAPOLLFD p{s, POLLWRNORM, 0};
    // Writable without error or hangup counts as connected, unless SO_ERROR then reports a
    // failure.
    rc = WSAPoll(&p, 1, timeoutMs) > 0 && !(p.revents & (POLLERR | POLLHUP)) ? 0 : -1;
    int soError = 0;
    int len = sizeof soError;
    if (rc == 0 && getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len) == 0 && soError != 0)
      rc = -1;
  }
  if (rc != 0) {
    if (error) *error = "connect to " + host + ":" + std::to_string(port) + " failed";
    closesocket(s);
    return nullptr;
  }
  // Blocking again; later reads rely on WaitReady for their timeouts.
  nonBlocking = 0;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  return std::make_unique<WinSocket>(s);
}

std::unique_ptr<Listener> ListenOnLoopback(uint16_t port, std::string* error) {
  if (!StartWinsock()) {
    SetError(error, "WSAStartup");
    return nullptr;
  }
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    SetError(error, "socket");
    return nullptr;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  // Up to 64 pending connections queue before accept.
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, 64) != 0) {
    SetError(error, "listen");
    closesocket(s);
    return nullptr;
  }
  int len = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &len);
  return std::make_unique<WinListener>(s, ntohs(address.sin_port));
}

}  // namespace orba::browser::os
