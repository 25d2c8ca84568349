/*
 * Implements the client side of a WebSocket over an os::Socket. Open connects and sends an HTTP
 * upgrade request with a random key, and keeps any bytes that arrived after the 101 answer as the
 * start of the frame buffer. SendFrame masks each outgoing frame with a mask stepped from
 * maskSeed_. ReadMessage pulls bytes through Fill into buffer_, parses one frame at a time from
 * start_, answers ping and close frames itself, and joins fragments until a final one. HttpGet
 * reuses ReadHead for a plain GET, and every wait is bounded by a deadline that Remaining turns
 * into the time left.
 */
#include "browser/net/websocket.h"

#include <chrono>
#include <cstring>

#include "engine/platform/platform.h"

namespace orba::browser::net {
namespace {

// Caps both a single frame and the fragments of one message joined together; a longer one closes
// the connection instead of being buffered.
constexpr size_t kMaxMessage = size_t{512} << 20;  // a huge page's markup fits

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes three bytes at a time into four characters and pads a short last group with '='. For
// example, 16 bytes make five full groups plus one lone byte, so 24 characters ending in two '='.
std::string Base64(const unsigned char* data, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; i += 3) {
    uint32_t v = data[i] << 16;
    if (i + 1 < n) v |= data[i + 1] << 8;
    if (i + 2 < n) v |= data[i + 2];
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < n ? kBase64[(v >> 6) & 63] : '=';
    out += i + 2 < n ? kBase64[v & 63] : '=';
  }
  return out;
}

// Milliseconds left until the deadline `end`; it is never negative and is 0 once the deadline has
// passed.
int Remaining(uint64_t end) {
  const uint64_t now = platform::TickCountMs();
  return now >= end ? 0 : static_cast<int>(end - now);
}

// Reads an HTTP head (up to the blank line); what follows stays in `rest`.
bool ReadHead(os::Socket& socket, int timeoutMs, std::string& head, std::string& rest) {
  // One deadline covers the whole head, however many chunks it takes.
  const uint64_t end = platform::TickCountMs() + static_cast<uint64_t>(timeoutMs);
  std::string data;
  char chunk[4096];
  for (;;) {
    // The search runs over all the data on each pass, so a blank line split across two chunks is
    // still found.
    const size_t at = data.find("\r\n\r\n");
    if (at != std::string::npos) {
      head = data.substr(0, at);
      // Bytes after the blank line belong to the body or to the first WebSocket frames, so they
      // are handed back rather than dropped.
      rest = data.substr(at + 4);
      return true;
    }
    // A head that passes 64 KiB without a blank line is given up on.
    if (data.size() > 65536) return false;
    const int n = socket.Receive(chunk, sizeof chunk, Remaining(end));
    // A close, a failure and a time-out all end the read with false.
    if (n <= 0) return false;
    data.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace

bool ParseAddress(std::string_view url, Address& out) {
  for (std::string_view scheme : {"ws://", "http://"}) {
    if (url.substr(0, scheme.size()) == scheme) {
      url.remove_prefix(scheme.size());
      const size_t slash = url.find('/');
      std::string_view hostPort = url.substr(0, slash);
      out.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
      // The last colon splits host from port. With no colon the address is refused, and an empty
      // port gives 0, which the final check refuses.
      const size_t colon = hostPort.rfind(':');
      if (colon == std::string_view::npos) return false;
      out.host = std::string(hostPort.substr(0, colon));
      unsigned port = 0;
      for (char c : hostPort.substr(colon + 1)) {
        if (c < '0' || c > '9') return false;
        port = port * 10 + static_cast<unsigned>(c - '0');
        // The range is checked after each digit, so a long run of digits is refused before it can
        // overflow.
        if (port > 65535) return false;
      }
      out.port = static_cast<uint16_t>(port);
      return !out.host.empty() && port != 0;
    }
  }
  return false;
}

std::unique_ptr<WebSocket> WebSocket::Open(const Address& address, int timeoutMs, std::string* error) {
  auto socket = os::Connect(address.host, address.port, timeoutMs, error);
  if (!socket) return nullptr;
  unsigned char nonce[16];
  // The handshake key comes from a linear congruential step seeded with the steady clock, and each
  // byte takes the top eight bits of the state.
  uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (auto& b : nonce) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    b = static_cast<unsigned char>(seed >> 56);
  }
  const std::string request = "GET " + address.path + " HTTP/1.1\r\nHost: " + address.host + ":" +
                              std::to_string(address.port) +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " +
                              Base64(nonce, sizeof nonce) + "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  std::string head, rest;
  if (!socket->SendAll(request) || !ReadHead(*socket, timeoutMs, head, rest)) {
    if (error) *error = "no WebSocket answer from " + address.host + ":" + std::to_string(address.port);
    return nullptr;
  }
  // Only a 101 status line counts as an accepted upgrade; for any other answer its first line
  // becomes the error.
  if (head.compare(0, 12, "HTTP/1.1 101") != 0) {
    if (error) *error = "WebSocket refused: " + head.substr(0, head.find('\r'));
    return nullptr;
  }
  std::unique_ptr<WebSocket> ws(new WebSocket(std::move(socket)));
  // Frames the server sent right after its head came in with it, so they start the read buffer.
  ws->buffer_ = std::move(rest);
  // Mixes the final handshake state into the mask seed so that masks differ between connections.
  ws->maskSeed_ ^= static_cast<uint32_t>(seed);
  return ws;
}

// Builds a single, final (FIN set), always masked frame. The length takes 7 bits below 126, a
// 16-bit field up to 65535 and a 64-bit field beyond that; for example, 300 bytes give 0xFE, then
// 0x01 0x2C.
std::string WebSocket::Frame(int opcode, std::string_view payload, const unsigned char mask[4]) {
  std::string frame;
  frame += static_cast<char>(0x80 | opcode);
  const size_t n = payload.size();
  if (n < 126) {
    frame += static_cast<char>(0x80 | n);
  } else if (n < 65536) {
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>(n >> 8);
    frame += static_cast<char>(n & 0xff);
  } else {
    frame += static_cast<char>(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((static_cast<uint64_t>(n) >> shift) & 0xff);
  }
  frame.append(reinterpret_cast<const char*>(mask), 4);
  const size_t at = frame.size();
  frame.append(payload);
  // Each payload byte is XORed with mask byte i mod 4.
  for (size_t i = 0; i < n; ++i) frame[at + i] = static_cast<char>(frame[at + i] ^ mask[i & 3]);
  return frame;
}

bool WebSocket::SendFrame(int opcode, std::string_view payload) {
  if (!open_) return false;
  // The seed is stepped once per frame, so every frame gets a new mask.
  maskSeed_ = maskSeed_ * 1664525u + 1013904223u;
  const unsigned char mask[4] = {static_cast<unsigned char>(maskSeed_ >> 24), static_cast<unsigned char>(maskSeed_ >> 16),
                                 static_cast<unsigned char>(maskSeed_ >> 8), static_cast<unsigned char>(maskSeed_)};
  if (socket_->SendAll(Frame(opcode, payload, mask))) return true;
  // A failed send marks the socket closed, so later sends and reads stop at once.
  open_ = false;
  return false;
}

bool WebSocket::SendText(std::string_view text) { return SendFrame(1, text); }

// Counts only bytes after start_, because consumed bytes may still sit in buffer_. A negative
// timeout is treated as 0.
WebSocket::Read WebSocket::Fill(size_t count, int timeoutMs) {
  const uint64_t end = platform::TickCountMs() + static_cast<uint64_t>(timeoutMs < 0 ? 0 : timeoutMs);
  char chunk[65536];
  while (buffer_.size() - start_ < count) {
    const int n = socket_->Receive(chunk, sizeof chunk, Remaining(end));
    // A time-out leaves the bytes already received in buffer_ for the next call.
    if (n == os::kTimedOut) return Read::kTimedOut;
    if (n <= 0) {
      open_ = false;
      return Read::kClosed;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
  return Read::kMessage;
}

// Returns kMessage only with a whole data message; control frames are handled inside the loop and
// never reach the caller.
WebSocket::Read WebSocket::ReadMessage(std::string& message, int timeoutMs) {
  if (!open_) return Read::kClosed;
  const uint64_t end = platform::TickCountMs() + static_cast<uint64_t>(timeoutMs < 0 ? 0 : timeoutMs);
  std::string assembled;
  for (;;) {
    // A frame is read whole before it is consumed, so a time-out in the
    // middle leaves the buffer ready for the next call.
    Read r = Fill(2, Remaining(end));
    if (r != Read::kMessage) return r;
    const auto* h = reinterpret_cast<const unsigned char*>(buffer_.data() + start_);
    const bool fin = h[0] & 0x80;
    const int opcode = h[0] & 0x0f;
    uint64_t length = h[1] & 0x7f;
    size_t headSize = 2;
    // Extended lengths: 126 means two more length bytes follow, and 127 means eight.
    if (length == 126) headSize = 4;
    if (length == 127) headSize = 10;
    if (h[1] & 0x80) headSize += 4;  // servers do not mask, but a peer may
    r = Fill(headSize, Remaining(end));
    if (r != Read::kMessage) return r;
    // Fill may have reallocated buffer_, so the header pointer is taken again.
    h = reinterpret_cast<const unsigned char*>(buffer_.data() + start_);
    if (length == 126) length = (uint64_t{h[2]} << 8) | h[3];
    if (length == 127) {
      length = 0;
      for (int i = 2; i < 10; ++i) length = (length << 8) | h[i];
    }
    // Checks the frame alone, then the frame added to the fragments already joined.
    if (length > kMaxMessage || assembled.size() + length > kMaxMessage) {
      Close();
      return Read::kClosed;
    }
    r = Fill(headSize + static_cast<size_t>(length), Remaining(end) + 60000);  // a started frame is read to its end
    if (r != Read::kMessage) return r;
    h = reinterpret_cast<const unsigned char*>(buffer_.data() + start_);
    std::string payload(buffer_.data() + start_ + headSize, static_cast<size_t>(length));
    if (h[1] & 0x80) {
      const unsigned char* mask = h + headSize - 4;
      for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ mask[i & 3]);
    }
    // Only here is the frame consumed; a time-out before this point left start_ on the frame's
    // header.
    start_ += headSize + static_cast<size_t>(length);
    // Compacts the buffer once more than 1 MiB has been consumed, or once all of it has, so it
    // neither grows without end nor is erased after every frame.
    if (start_ > 1 << 20 || start_ == buffer_.size()) {
      buffer_.erase(0, start_);
      start_ = 0;
    }
    switch (opcode) {
      case 0x8:  // close: answer and end
        // The answering close frame echoes only the status code, which is the first two bytes of
        // the peer's payload.
        SendFrame(0x8, payload.substr(0, 2));
        open_ = false;
        socket_->Shutdown();
        return Read::kClosed;
      // A ping is answered with a pong that carries the same payload, and reading goes on.
      case 0x9:
        SendFrame(0xA, payload);
        continue;
      case 0xA:
        continue;
      // Every other opcode adds to the message; the first fragment's opcode is not checked.
      default:
        assembled += payload;
        if (fin) {
          message = std::move(assembled);
          return Read::kMessage;
        }
    }
  }
}

// Sends a close frame only while still open, then shuts the socket down either way; after this
// ReadMessage returns kClosed.
void WebSocket::Close() {
  if (open_) SendFrame(0x8, std::string("\x03\xe8", 2));
  open_ = false;
  socket_->Shutdown();
}

// Reads the head, then the body up to its Content-Length. Without that header it reads until the
// peer closes or the deadline passes.
bool HttpGet(const Address& address, int timeoutMs, std::string& body, std::string* error) {
  auto socket = os::Connect(address.host, address.port, timeoutMs, error);
  if (!socket) return false;
  const std::string request = "GET " + address.path + " HTTP/1.1\r\nHost: " + address.host + ":" +
                              std::to_string(address.port) + "\r\nConnection: close\r\n\r\n";
  std::string head;
  if (!socket->SendAll(request) || !ReadHead(*socket, timeoutMs, head, body)) {
    if (error) *error = "no HTTP answer from " + address.host + ":" + std::to_string(address.port);
    return false;
  }
  // The status code is read at offset 9, just after "HTTP/1.1 ".
  if (head.compare(9, 3, "200") != 0) {
    if (error) *error = "HTTP answer: " + head.substr(0, head.find('\r'));
    return false;
  }
  size_t wanted = std::string::npos;
  // Each pass starts after a line break, so the status line is skipped; header lines are compared
  // in lower case.
  for (size_t at = 0; (at = head.find("\r\n", at)) != std::string::npos;) {
    at += 2;
    std::string line = head.substr(at, head.find("\r\n", at) - at);
    for (auto& c : line) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (line.compare(0, 15, "content-length:") == 0) wanted = std::strtoul(line.c_str() + 15, nullptr, 10);
  }
  // The body gets a fresh deadline of its own after the head's.
  const uint64_t end = platform::TickCountMs() + static_cast<uint64_t>(timeoutMs);
  char chunk[8192];
  while (body.size() < wanted) {
    const int n = socket->Receive(chunk, sizeof chunk, Remaining(end));
    if (n <= 0) break;
    body.append(chunk, static_cast<size_t>(n));
  }
  // True when no length was given or when at least that many bytes came.
  return wanted == std::string::npos || body.size() >= wanted;
}

}  // namespace orba::browser::net
