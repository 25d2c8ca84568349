// One DevTools protocol connection: commands with ids, their answers, and
// the events between them. Single-threaded and driven by the caller: the
// socket is read only while a caller waits, and the events read meanwhile
// go to the event handler. Flat sessions (a sessionId on each message)
// reach pages and frames over this one connection. A lock makes calls from
// several script threads take turns.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "browser/devtools/types.h"
#include "browser/net/websocket.h"

namespace orba::browser::devtools {

struct Reply {
  bool ok = false;
  Json result;        // the command's result object
  std::string error;  // the browser's error message, or why no answer came
  bool timedOut = false;
  bool closed = false;  // the connection is gone
};

class Connection {
 public:
  using EventHandler = std::function<void(const std::string& method, const Json& params, const std::string& session)>;

  // Connects to the browser's WebSocket address ("ws://127.0.0.1:port/...").
  static std::unique_ptr<Connection> Open(const std::string& url, int timeoutMs, std::string* error = nullptr);

  void SetEventHandler(EventHandler handler) { handler_ = std::move(handler); }

  // Sends a command and returns its id without waiting (-1 when the
  // connection is gone). With `forget`, its answer is dropped on arrival.
  int Send(const std::string& method, const Json& params, const std::string& session = {}, bool forget = false);
  // The answer to command `id`, reading events meanwhile.
  Reply Wait(int id, int timeoutMs);
  Reply Call(const std::string& method, const Json& params, const std::string& session = {}, int timeoutMs = 10000) {
    return Wait(Send(method, params, session), timeoutMs);
  }
  // Reads and handles what has arrived, waiting at most `timeoutMs`.
  void Poll(int timeoutMs);

  bool IsOpen() const { return socket_ && socket_->IsOpen(); }
  void Close();
  // Ends the waits for answers from `session` (its page crashed or went,
  // or cannot answer for now when not `closed`): they get `reason` as
  // their error.
  void AbandonSession(const std::string& session, const std::string& reason, bool closed = true);

  std::recursive_mutex& Lock() { return lock_; }
  // Reads what has arrived without handing events to the handler: they
  // wait, in order, for the next Poll or Wait (a thread other than the one
  // that handles them keeps the answers flowing this way).
  void ReadAside();
  struct AsideEvent {
    uint64_t arrivedMs;
    Json message;
  };
  // The events set aside (under Lock()).
  std::deque<AsideEvent>& AsideEvents() { return asideEvents_; }
  // How long nobody has read the connection (ms).
  uint64_t IdleMs() const;

 private:
  explicit Connection(std::unique_ptr<net::WebSocket> socket) : socket_(std::move(socket)) {}
  // Reads one message and files it; false on time-out or close.
  bool ReadOne(int timeoutMs);
  bool ReadMessage(int timeoutMs, Json& message);
  void File(Json& message, bool aside);
  void HandleAside();

  std::unique_ptr<net::WebSocket> socket_;
  EventHandler handler_;
  int nextId_ = 1;
  std::map<int, Reply> answers_;
  std::set<int> forgotten_;
  std::map<int, std::string> pendingSession_;  // commands awaited, by the session they went to
  bool trace_ = false;  // ORBA_DEVTOOLS_TRACE: every message to standard error (=full: whole)
  size_t traceLength_ = 300;
  std::recursive_mutex lock_;
  std::atomic<uint64_t> lastRead_{0};
  std::deque<AsideEvent> asideEvents_;
};

}  // namespace orba::browser::devtools
