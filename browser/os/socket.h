// TCP on the loopback interface: the DevTools connection to the browser and
// the tests' page server. Plain sockets, the same calls on both builds;
// every wait has a time limit, so nothing here can hang.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orba::browser::os {

// Receive's answers besides a byte count.
inline constexpr int kClosed = 0;
inline constexpr int kTimedOut = -1;
inline constexpr int kFailed = -2;

class Socket {
 public:
  virtual ~Socket() = default;
  // Sends every byte; false when the peer is gone.
  virtual bool SendAll(std::string_view bytes) = 0;
  // Up to `size` bytes: a count above 0, kClosed, kTimedOut or kFailed.
  // A negative timeout waits without limit (only for the page server).
  virtual int Receive(char* buffer, size_t size, int timeoutMs) = 0;
  // Ends the connection; a Receive waiting on another thread returns.
  virtual void Shutdown() = 0;
};

// Connects to `host` (a numeric address or "localhost") at `port`.
// Null on failure, with the system's reason in `error`.
std::unique_ptr<Socket> Connect(const std::string& host, uint16_t port, int timeoutMs, std::string* error = nullptr);

class Listener {
 public:
  virtual ~Listener() = default;
  virtual uint16_t Port() const = 0;
  // The next connection, or null when none came within the time.
  virtual std::unique_ptr<Socket> Accept(int timeoutMs) = 0;
};

// Listens on 127.0.0.1 only (port 0: a free port the system picks).
std::unique_ptr<Listener> ListenOnLoopback(uint16_t port = 0, std::string* error = nullptr);

}  // namespace orba::browser::os
