// A WebSocket client (RFC 6455) over a loopback socket: the handshake,
// masked text frames out, text frames in (also fragmented), pings
// answered, and the close handshake. Enough for the DevTools protocol.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "browser/os/socket.h"

namespace orba::browser::net {

// The parts of a "ws://host:port/path" or "http://host:port/path" address.
struct Address {
  std::string host;
  uint16_t port = 0;
  std::string path = "/";
};
bool ParseAddress(std::string_view url, Address& out);

class WebSocket {
 public:
  enum class Read { kMessage, kTimedOut, kClosed };

  // Connects and shakes hands; null on failure (reason in `error`).
  static std::unique_ptr<WebSocket> Open(const Address& address, int timeoutMs, std::string* error = nullptr);

  bool SendText(std::string_view text);
  // The next whole text message. kClosed once the peer is gone.
  Read ReadMessage(std::string& message, int timeoutMs);
  bool IsOpen() const { return open_; }
  // Sends a close frame and ends the connection.
  void Close();

  // The bytes of one frame as this client sends it (masked with `mask`).
  static std::string Frame(int opcode, std::string_view payload, const unsigned char mask[4]);

 private:
  explicit WebSocket(std::unique_ptr<os::Socket> socket) : socket_(std::move(socket)) {}
  bool SendFrame(int opcode, std::string_view payload);
  // Reads until `buffer_` holds `count` bytes.
  Read Fill(size_t count, int timeoutMs);

  std::unique_ptr<os::Socket> socket_;
  std::string buffer_;
  size_t start_ = 0;  // bytes of buffer_ already consumed
  bool open_ = true;
  uint32_t maskSeed_ = 0x9e3779b9u;
};

// A plain HTTP GET on loopback (the browser's /json/version); the body, or
// false with the reason in `error`.
bool HttpGet(const Address& address, int timeoutMs, std::string& body, std::string* error = nullptr);

}  // namespace orba::browser::net
