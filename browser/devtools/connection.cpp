/*
 * Wraps one DevTools WebSocket: Send numbers each request, and Wait and Poll read messages that
 * File sorts by id into answers or, without an id, into events for the handler. Requests nobody
 * waits for are kept in forgotten_ and their answers dropped; pendingSession_ notes the session of
 * each awaited request so AbandonSession can fail them when a page goes. ReadAside reads without
 * running the handler, queuing events that the next ReadOne or Wait dispatches first, in order.
 * The lock is recursive, so the handler may call Send or Wait again while a read is under way.
 */
#include "browser/devtools/connection.h"

#include <cstdlib>

#include "engine/platform/platform.h"

namespace orba::browser::devtools {

std::unique_ptr<Connection> Connection::Open(const std::string& url, int timeoutMs, std::string* error) {
  net::Address address;
  if (!net::ParseAddress(url, address)) {
    if (error) *error = "not a WebSocket address: " + url;
    return nullptr;
  }
  auto socket = net::WebSocket::Open(address, timeoutMs, error);
  if (!socket) return nullptr;
  std::unique_ptr<Connection> c(new Connection(std::move(socket)));
  // Setting ORBA_DEVTOOLS_TRACE traces messages to standard error, cut to traceLength_; the value
  // "full" traces them whole.
  const char* trace = std::getenv("ORBA_DEVTOOLS_TRACE");
  c->trace_ = trace != nullptr;
  if (trace && std::string(trace) == "full") c->traceLength_ = std::string::npos;
  return c;
}

int Connection::Send(const std::string& method, const Json& params, const std::string& session, bool forget) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // -1 is returned when the connection is closed or the send fails; Wait turns a negative id into
  // a closed reply.
  if (!IsOpen()) return -1;
  const int id = nextId_++;
  Json message = {{"id", id}, {"method", method}, {"params", params.is_null() ? Json::object() : params}};
  if (!session.empty()) message["sessionId"] = session;
  // Invalid UTF-8 is replaced rather than making dump throw.
  const std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (trace_) platform::WriteStderr("> " + text.substr(0, traceLength_) + "\n");
  if (!socket_->SendText(text)) return -1;
  if (forget) forgotten_.insert(id);
  else pendingSession_[id] = session;
  return id;
}

bool Connection::ReadMessage(int timeoutMs, Json& message) {
  std::string text;
  // Anything but a whole message, such as a timeout or a close, reads as false.
  if (socket_->ReadMessage(text, timeoutMs) != net::WebSocket::Read::kMessage) return false;
  if (trace_) platform::WriteStderr("< " + text.substr(0, traceLength_) + "\n");
  // Malformed text becomes a discarded value, which File ignores.
  message = Json::parse(text, nullptr, false);
  return true;
}

// An answer is filed; an event goes to the handler, or waits with the
// others when `aside`.
void Connection::File(Json& message, bool aside) {
  if (message.is_discarded() || !message.is_object()) return;
  const auto id = message.find("id");
  if (id != message.end() && id->is_number_integer()) {
    const int n = id->get<int>();
    // Forgotten ids drop their answers, including late answers after a timeout or an abandoned
    // session. An error reply carries its message plus any string data.
    if (forgotten_.erase(n)) return;
    pendingSession_.erase(n);
    Reply reply;
    if (const auto e = message.find("error"); e != message.end()) {
      reply.error = e->value("message", std::string("protocol error"));
      if (const auto data = e->find("data"); data != e->end() && data->is_string()) reply.error += ": " + data->get<std::string>();
    } else {
      reply.ok = true;
      reply.result = message.value("result", Json::object());
    }
    answers_[n] = std::move(reply);
    return;
  }
  if (!message.contains("method")) return;
  if (aside) {
    // The arrival time lets the watcher judge how long a paused request has waited.
    asideEvents_.push_back({platform::TickCountMs(), std::move(message)});
    return;
  }
  if (handler_) {
    handler_(message["method"].get<std::string>(), message.value("params", Json::object()),
             message.value("sessionId", std::string()));
  }
}

void Connection::HandleAside() {
  while (!asideEvents_.empty()) {
    Json message = std::move(asideEvents_.front().message);
    asideEvents_.pop_front();
    File(message, false);
  }
}

bool Connection::ReadOne(int timeoutMs) {
  // The time is taken before reading, so IdleMs counts from the last attempt to read.
  lastRead_ = platform::TickCountMs();
  // What was set aside comes first, in order.
  HandleAside();
  Json message;
  if (!ReadMessage(timeoutMs, message)) return false;
  File(message, false);
  return true;
}

// Reads only what is already there, without waiting, and queues events instead of dispatching
// them.
void Connection::ReadAside() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Json message;
  while (IsOpen() && ReadMessage(0, message)) File(message, true);
}

// Reads with the time still left until the answer comes: with 10000 ms, each ReadOne gets what
// remains. On timeout the id is forgotten so a late answer is dropped; an abandoned id finds its
// failed reply in answers_ at once.
Reply Connection::Wait(int id, int timeoutMs) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Reply reply;
  if (id < 0) {
    reply.closed = true;
    reply.error = "the browser connection is closed";
    return reply;
  }
  const uint64_t end = platform::TickCountMs() + static_cast<uint64_t>(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    HandleAside();
    if (auto it = answers_.find(id); it != answers_.end()) {
      reply = std::move(it->second);
      answers_.erase(it);
      return reply;
    }
    if (!IsOpen()) {
      reply.closed = true;
      reply.error = "the browser connection is closed";
      return reply;
    }
    const uint64_t now = platform::TickCountMs();
    if (now >= end) {
      forgotten_.insert(id);
      pendingSession_.erase(id);
      reply.timedOut = true;
      reply.error = "the browser did not answer in time";
      return reply;
    }
    ReadOne(static_cast<int>(end - now));
  }
}

void Connection::Poll(int timeoutMs) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!IsOpen()) return;
  // Waits up to timeoutMs for the first message, then takes whatever is already there without
  // waiting.
  if (ReadOne(timeoutMs)) {
    while (IsOpen() && ReadOne(0)) {
    }
  }
}

void Connection::AbandonSession(const std::string& session, const std::string& reason, bool closed) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (auto it = pendingSession_.begin(); it != pendingSession_.end();) {
    if (it->second == session) {
      Reply r;
      r.error = reason;
      r.closed = closed;
      // The failed reply is filed now, so a Wait on that id returns at once with the reason.
      answers_[it->first] = r;
      forgotten_.insert(it->first);  // a late answer is dropped
      it = pendingSession_.erase(it);
    } else {
      ++it;
    }
  }
}

uint64_t Connection::IdleMs() const {
  const uint64_t now = platform::TickCountMs(), last = lastRead_;
  // Clamped to 0 should the clock read earlier than the last read.
  return now > last ? now - last : 0;
}

void Connection::Close() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Only the socket is closed; answers and queued events stay.
  if (socket_) socket_->Close();
}

}  // namespace orba::browser::devtools
