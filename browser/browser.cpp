/*
 * Starts a Chromium-family browser with a throwaway profile, or attaches to one already listening
 * on the loopback address, and drives it over one DevTools WebSocket connection. Launch finds the
 * endpoint, Connect opens it and routes every event to OnEvent, and AttachFirstPage gives the
 * script its first Page. From then on OnEvent follows new windows, titles, crashes and detaches,
 * and hands session events to the Page that owns the session. Event recording, request holds and
 * the watcher thread all take the connection's recursive lock, so the watcher and the script's own
 * reads never touch the hold table at once.
 */
#include "browser/browser.h"

#include <utility>

#include "browser/devtools/connection.h"
#include "browser/page.h"
#include "engine/common/ini_file.h"
#include "engine/common/paths.h"
#include "engine/common/string_helpers.h"
#include "engine/common/utf.h"
#include "engine/platform/directory.h"
#include "engine/platform/platform.h"

namespace orba::browser {

using devtools::Json;

namespace {

// Case and surrounding blanks are ignored, so " yes " and "On" count as on; anything else, the
// empty string included, is off.
bool IsOn(const std::u16string& text) {
  const std::u16string t = UpperCase(TrimBlanks(text));
  return t == u"1" || t == u"TRUE" || t == u"YES" || t == u"ON";
}

// Reads "<port>\n<path>" that the browser writes into its profile once
// the DevTools endpoint listens.
bool ReadActivePort(const std::u16string& profile, uint16_t& port, std::string& path) {
  std::string bytes;
  // The file does not exist until the browser has opened its endpoint, so a failed read here just
  // makes the caller poll again.
  if (!platform::ReadWholeFile(profile + platform::PathSeparator() + u"DevToolsActivePort", bytes)) return false;
  const size_t nl = bytes.find('\n');
  if (nl == std::string::npos) return false;
  // Only decimal digits may come before the newline: "9222" gives 9222, while an empty first line
  // leaves 0, which the range check below refuses.
  unsigned value = 0;
  for (char c : bytes.substr(0, nl)) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  // Trailing CR and LF are stripped so that a path written with either line ending compares and
  // concatenates the same.
  path = bytes.substr(nl + 1);
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  // A port of 0 or above 65535, or no path, means the file is not usable yet; the caller keeps
  // waiting.
  if (value == 0 || value > 65535 || path.empty()) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

// Only this machine: DevTools gives whoever reaches it the whole browser.
bool IsLoopbackHost(const std::string& host) { return host == "127.0.0.1" || host == "localhost"; }

}  // namespace

// For each setting a non-empty environment variable wins; an empty or unset one falls back to the
// INI value. Timeouts and extra arguments keep the LaunchSettings defaults.
LaunchSettings SettingsOfThisRun() {
  LaunchSettings s;
  const std::u16string ini = SettingsFolder(true) + platform::PathSeparator() + u"ORBA.INI";
  auto setting = [&](const char* env, const char16_t* key) {
    std::u16string v = browser::os::EnvironmentValue(env);
    if (v.empty()) v = IniReadValue(u"BROWSER", key, ini);
    return TrimBlanks(v);
  };
  s.program = setting("ORBA_BROWSER", u"PROGRAM");
  s.headless = IsOn(setting("ORBA_BROWSER_HEADLESS", u"HEADLESS"));
  s.attach = Utf16ToUtf8(setting("ORBA_BROWSER_ATTACH", u"ATTACH"));
  s.registeredClass = IsOn(setting("ORBA_BROWSER_REGISTERED", u"REGISTERED"));
  return s;
}

std::unique_ptr<Browser> Browser::Launch(const LaunchSettings& settings, std::u16string* error) {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<Browser> b(new Browser());
  b->settings_ = settings;
  // Closing the half-built browser ends any process it started and removes its profile before null
  // is returned; the unique_ptr then destroys it.
  auto fail = [&](const std::u16string& why) {
    if (error) *error = why;
    b->Close();
    return nullptr;
  };
  if (!settings.attach.empty()) {
    net::Address address;
    if (!net::ParseAddress("http://" + settings.attach + "/json/version", address) || !IsLoopbackHost(address.host))
      return fail(u"the browser to attach to must be on this machine (127.0.0.1:port): " + Utf8ToUtf16(settings.attach));
    std::string body, why;
    if (!net::HttpGet(address, settings.startTimeoutMs, body, &why))
      return fail(u"no browser answers at " + Utf8ToUtf16(settings.attach) + u": " + Utf8ToUtf16(why));
    // Parsing without exceptions turns a malformed body into a discarded value, which is treated
    // as no endpoint.
    const Json version = Json::parse(body, nullptr, false);
    if (version.is_discarded() || !version.contains("webSocketDebuggerUrl"))
      return fail(u"no DevTools endpoint at " + Utf8ToUtf16(settings.attach));
    // The address the browser names may carry another host name: keep ours.
    net::Address ws;
    net::ParseAddress(version["webSocketDebuggerUrl"].get<std::string>(), ws);
    b->port_ = address.port;
    // Only the path of the browser's WebSocket URL is kept; host and port come from the checked
    // attach address.
    if (!b->Connect("ws://127.0.0.1:" + std::to_string(address.port) + ws.path, error)) return fail(error ? *error : u"");
    if (!b->AttachFirstPage(error)) return fail(error ? *error : u"");
    return b;
  }

  // An explicit program wins; otherwise the os layer looks for an installed browser.
  std::u16string program = settings.program.empty() ? os::InstalledBrowser() : settings.program;
  if (program.empty())
    return fail(u"no browser found: install Edge or Chrome, or name one in ORBA.INI ([BROWSER] PROGRAM=)");
  b->settings_.program = program;
  b->profile_ = os::MakeFreshFolder(u"orba-browser-");
  if (b->profile_.empty()) return fail(u"cannot make a profile folder in " + platform::TempFolder());
  // Port 0 lets the system pick a free port; the browser writes the chosen port and path into
  // DevToolsActivePort in the profile, which the loop below reads.
  std::vector<std::u16string> args = {
      u"--user-data-dir=" + os::PathForProgram(program, b->profile_),
      u"--remote-debugging-port=0",
      u"--remote-debugging-address=127.0.0.1",
      u"--no-first-run",
      u"--no-default-browser-check",
      u"--disable-background-networking",
      u"--disable-component-update",
      u"--disable-sync",
      u"--disable-quic",
      u"--disable-default-apps",
      u"--disable-popup-blocking",
      u"--disable-features=Translate,MediaRouter,OptimizationHints",
      u"--password-store=basic",
      u"--mute-audio",
      // Its log goes into the profile: a Linux browser started under Wine
      // shares the script's standard error otherwise.
      u"--enable-logging",
      u"--log-level=3",
      u"--log-file=" + os::PathForProgram(program, b->profile_ + platform::PathSeparator() + u"browser.log"),
  };
  if (settings.headless) {
    args.push_back(u"--headless");
    args.push_back(u"--disable-gpu");
    args.push_back(u"--window-size=1280,1024");
  }
  // Whether the sandbox must be off is decided by the os layer for this program.
  if (os::NeedsNoSandbox(program)) args.push_back(u"--no-sandbox");
  for (const auto& a : settings.extraArguments) args.push_back(a);
  // The start address goes last, after any extra arguments, so the browser opens one blank page,
  // which AttachFirstPage then picks.
  args.push_back(u"about:blank");
  std::u16string why;
  b->process_ = os::StartProgram(program, args, &why);
  if (!b->process_) return fail(why);

  // Polls every 20 ms until the port file is complete: with the default 30000 ms that is up to
  // about 1500 checks. A process that has already exited ends the wait at once instead of running
  // out the time.
  const uint64_t end = platform::TickCountMs() + static_cast<uint64_t>(settings.startTimeoutMs);
  std::string path;
  while (!ReadActivePort(b->profile_, b->port_, path)) {
    if (b->process_->WaitForExit(0))
      return fail(u"the browser " + program + u" ended at its start");
    if (platform::TickCountMs() >= end) return fail(u"the browser " + program + u" did not open its DevTools port");
    platform::SleepMs(20);
  }
  if (!b->Connect("ws://127.0.0.1:" + std::to_string(b->port_) + path, error)) return fail(error ? *error : u"");
  if (!b->AttachFirstPage(error)) return fail(error ? *error : u"");
  return b;
}

bool Browser::Connect(const std::string& url, std::u16string* error) {
  std::string why;
  // The handler is installed before target discovery is switched on, so the targetCreated events
  // it causes reach OnEvent once the connection is read.
  connection_ = devtools::Connection::Open(url, settings_.startTimeoutMs, &why);
  if (!connection_) {
    if (error) *error = u"cannot reach the browser's DevTools endpoint: " + Utf8ToUtf16(why);
    return false;
  }
  connection_->SetEventHandler(
      [this](const std::string& method, const Json& params, const std::string& session) { OnEvent(method, params, session); });
  // Sent with forget, so its answer is dropped when it arrives.
  connection_->Send("Target.setDiscoverTargets", {{"discover", true}}, {}, true);
  return true;
}

// A browser this layer started is searched for its first page target; an attached browser gets a
// new blank target. Only that created target is put in opened_, so Close later closes it and
// leaves the user's own pages alone.
bool Browser::AttachFirstPage(std::u16string* error) {
  std::string target;
  if (settings_.attach.empty()) {
    // The browser we started opens one blank page.
    const devtools::Reply r = connection_->Call("Target.getTargets", Json::object(), {}, settings_.callTimeoutMs);
    if (r.ok) {
      for (const Json& t : r.result["targetInfos"]) {
        if (t.value("type", "") == "page") {
          target = t.value("targetId", "");
          break;
        }
      }
    }
  } else {
    // An attached browser keeps its pages: ours is a new one.
    const devtools::Reply r = connection_->Call("Target.createTarget", {{"url", "about:blank"}}, {}, settings_.callTimeoutMs);
    if (r.ok) target = r.result.value("targetId", "");
  }
  if (target.empty()) {
    if (error) *error = u"the browser shows no page";
    return false;
  }
  if (!settings_.attach.empty()) opened_.push_back(target);
  const devtools::Reply a =
      connection_->Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, {}, settings_.callTimeoutMs);
  if (!a.ok) {
    if (error) *error = u"cannot attach to the browser's page: " + Utf8ToUtf16(a.error);
    return false;
  }
  // While the call waits for its answer, events can be read, and the attachedToTarget handler may
  // already have added this page.
  if (!pages_.count(target)) AddPage(target, a.result.value("sessionId", ""), "");
  current_ = target;
  return true;
}

// The page is filed under its target id before Start runs, and a new session at once gets the
// interception that HoldRequests currently asks for.
Page* Browser::AddPage(const std::string& targetId, const std::string& sessionId, const std::string& openerId) {
  auto page = std::make_unique<Page>(*this, targetId, sessionId, openerId);
  Page* p = page.get();
  pages_[targetId] = std::move(page);
  p->Start();
  if (holdBefore_ || holdError_) SendInterception(sessionId);
  return p;
}

void Browser::OnEvent(const std::string& method, const Json& params, const std::string& session) {
  // Events without a session are about targets; any other event belongs to a page's session.
  if (session.empty()) {
    // The browser's own events: targets come and go.
    if (method == "Target.targetCreated") {
      const Json& info = params["targetInfo"];
      const std::string opener = info.value("openerId", "");
      // Only windows opened by a page already followed are attached; other new targets are
      // ignored.
      if (info.value("type", "") == "page" && !opener.empty() && pages_.count(opener)) {
        const std::string id = info.value("targetId", "");
        opened_.push_back(id);
        connection_->Send("Target.attachToTarget", {{"targetId", id}, {"flatten", true}}, {}, true);
        // After the push, windows.size() is the new window's 1-based ordinal. If
        // closeWhenOpened_[opener] holds {2}, the first window (size 1) stays, and the second
        // (size 2) is erased from the list and closed at once.
        std::vector<std::string>& windows = openedBy_[opener];
        windows.push_back(id);
        std::vector<int>& doomed = closeWhenOpened_[opener];
        if (std::erase(doomed, static_cast<int>(windows.size())) > 0)
          connection_->Send("Target.closeTarget", {{"targetId", id}}, {}, true);
      }
    } else if (method == "Target.targetInfoChanged") {
      const Json& info = params["targetInfo"];
      const std::string id = info.value("targetId", "");
      const std::string title = info.value("title", "");
      // A missing entry in titles_ reads as empty, so the first non-empty title counts as a
      // change; equal repeats are not reported.
      if (info.value("type", "") == "page" && pages_.count(id) && !title.empty() && titles_[id] != title) {
        titles_[id] = title;
        AddEvent({BrowserEvent::Kind::kTitleChange, id, id, true, title});
      }
      // A frame in a process of its own tells its address here.
      if (info.value("type", "") == "iframe") {
        for (auto& [pageId, page] : pages_) page->NoteFrameAddress(id, info.value("url", ""));
      }
    } else if (method == "Target.attachedToTarget") {
      const Json& info = params["targetInfo"];
      const std::string id = info.value("targetId", "");
      // A page already known is skipped, so the first page attached by AttachFirstPage is not
      // added twice.
      if (info.value("type", "") == "page" && !pages_.count(id)) {
        AddPage(id, params.value("sessionId", ""), info.value("openerId", ""));
        current_ = id;  // a window the page opened: the script goes on there
      }
    } else if (method == "Target.targetDestroyed" || method == "Target.targetCrashed") {
      // AbandonSession makes calls still waiting on that session return with the reason instead of
      // running out their timeout.
      const auto it = pages_.find(params.value("targetId", ""));
      if (it != pages_.end()) {
        if (method == "Target.targetCrashed") it->second->MarkCrashed();
        else it->second->MarkClosed();
        connection_->AbandonSession(it->second->SessionId(), "the page has gone");
      }
    } else if (method == "Target.detachedFromTarget") {
      const std::string gone = params.value("sessionId", "");
      for (auto& [id, page] : pages_) {
        if (page->SessionId() == gone) page->MarkClosed();
      }
      connection_->AbandonSession(gone, "the page has gone");
    }
    return;
  }
  // Every dialog is accepted at once, and a prompt gets its default text, so no call blocks on a
  // dialog; only the message is kept for LastDialog.
  if (method == "Page.javascriptDialogOpening") {
    lastDialog_ = Utf8ToUtf16(params.value("message", ""));
    Json answer = {{"accept", true}};
    if (params.value("type", "") == "prompt") answer["promptText"] = params.value("defaultPrompt", "");
    connection_->Send("Page.handleJavaScriptDialog", answer, session, true);
    return;
  }
  // Other session events go to the page that owns the session; a crash is marked and the session
  // abandoned before the page sees the event.
  for (auto& [id, page] : pages_) {
    if (page->OwnsSession(session)) {
      if (method == "Inspector.targetCrashed") {
        page->MarkCrashed();
        connection_->AbandonSession(session, "the page has crashed");
      }
      page->OnEvent(method, params, session);
      return;
    }
  }
}

// Follows the opener chain while windows are closed: if C was opened by B and B by A, and C and B
// have closed, current_ walks C to B to A and A is returned. The 100-hop bound ends a chain of
// openers that loops; then the first open page in target id order is taken.
Page* Browser::CurrentPage() {
  if (!IsOpen()) return nullptr;
  // Back to the opener when the current window closed.
  for (int hops = 0; hops < 100; ++hops) {
    const auto it = pages_.find(current_);
    if (it == pages_.end()) break;
    if (!it->second->Closed()) return it->second.get();
    current_ = it->second->OpenerId();
  }
  for (auto& [id, page] : pages_) {
    if (!page->Closed()) {
      current_ = id;
      return page.get();
    }
  }
  return nullptr;
}

void Browser::Pump(int ms) {
  // Expired holds are released after each read, so a script that keeps pumping never needs the
  // watcher thread.
  if (!connection_) return;
  connection_->Poll(ms);
  ReleaseExpired();
}

// Turning recording off releases the holds of unread events so their requests go on, then stops
// all interception.
void Browser::RecordEvents(bool on) {
  std::lock_guard<std::recursive_mutex> hold(connection_->Lock());
  recordEvents_ = on;
  if (on) return;
  for (const BrowserEvent& e : events_) Release(e.hold, false);
  events_.clear();
  HoldRequests(false, false);
}

std::vector<BrowserEvent> Browser::TakeEvents() {
  std::lock_guard<std::recursive_mutex> hold(connection_->Lock());
  return std::exchange(events_, {});
}

// Without recording nobody will answer the event, so its hold is let go at once. At 10000 kept
// events the oldest is dropped and its hold released before the new one is added.
void Browser::AddEvent(BrowserEvent event) {
  std::lock_guard<std::recursive_mutex> hold(connection_->Lock());
  // Nobody takes them when the script never waits: the oldest go first.
  constexpr size_t kMostKept = 10000;
  if (!recordEvents_) {
    Release(event.hold, false);
    return;
  }
  if (events_.size() >= kMostKept) {
    Release(events_.front().hold, false);
    events_.erase(events_.begin());
  }
  events_.push_back(std::move(event));
}

// Document requests of every kind of frame, paused before they are sent
// and, for the errors, when their answer (or failure) has come.
void Browser::SendInterception(const std::string& session) {
  // Both off disables Fetch in the session. Otherwise only document requests are matched, at the
  // request stage for holds before sending and at the response stage for errors.
  if (!holdBefore_ && !holdError_) {
    connection_->Send("Fetch.disable", Json::object(), session, true);
    return;
  }
  Json patterns = Json::array();
  if (holdBefore_) patterns.push_back({{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}});
  if (holdError_) patterns.push_back({{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Response"}});
  connection_->Send("Fetch.enable", {{"patterns", patterns}}, session, true);
}

// An unchanged setting returns at once, without touching sessions or the watcher thread.
void Browser::HoldRequests(bool beforeSending, bool onError) {
  {
    std::lock_guard<std::recursive_mutex> hold(connection_->Lock());
    if (beforeSending == holdBefore_ && onError == holdError_) return;
    holdBefore_ = beforeSending;
    holdError_ = onError;
    if (IsOpen()) {
      for (auto& [id, page] : pages_) {
        if (!page->Closed()) SendInterception(page->SessionId());
      }
    }
    if (!beforeSending && !onError) {
      // What is still held goes on.
      while (!held_.empty()) Release(held_.begin()->first, false);
    }
  }
  // The connection lock is dropped before the watcher is started or joined, and no watcher starts
  // once the browser is closed.
  if ((beforeSending || onError) && !closed_) {
    if (!watcher_.joinable()) {
      watcherStop_ = false;
      watcher_ = std::thread([this] { WatchHolds(); });
    }
  } else {
    StopWatching();
  }
}

// Hold numbers start at 1 and only grow, so 0 can mean no hold. With the clock at 5000 ms and a
// limit of 10000 ms the deadline is 15000 ms.
int Browser::Hold(const std::string& session, const std::string& requestId) {
  std::lock_guard<std::recursive_mutex> hold(connection_->Lock());
  const int number = nextHold_++;
  held_[number] = {session, requestId, platform::TickCountMs() + static_cast<uint64_t>(settings_.holdLimitMs)};
  return number;
}

void Browser::Release(int hold, bool cancel) {
  // Hold 0 and numbers already released are ignored, so a second release of the same hold does
  // nothing. While the connection is closed the entry is only forgotten.
  if (hold == 0) return;
  std::lock_guard<std::recursive_mutex> lock(connection_->Lock());
  const auto it = held_.find(hold);
  if (it == held_.end()) return;
  if (IsOpen()) {
    if (cancel) {
      connection_->Send("Fetch.failRequest", {{"requestId", it->second.requestId}, {"errorReason", "Aborted"}},
                        it->second.session, true);
    } else {
      connection_->Send("Fetch.continueRequest", {{"requestId", it->second.requestId}}, it->second.session, true);
    }
  }
  held_.erase(it);
}

bool Browser::IsHeld(int hold) {
  std::lock_guard<std::recursive_mutex> lock(connection_->Lock());
  return held_.count(hold) > 0;
}

void Browser::SetHoldLimitMs(int ms) {
  std::lock_guard<std::recursive_mutex> lock(connection_->Lock());
  // Only holds made after this call use the new limit; deadlines already set stay.
  settings_.holdLimitMs = ms;
}

void Browser::ReleaseExpired() {
  std::lock_guard<std::recursive_mutex> lock(connection_->Lock());
  const uint64_t now = platform::TickCountMs();
  // Numbers are collected first because Release erases from the map being walked.
  std::vector<int> expired;
  for (const auto& [number, h] : held_) {
    if (h.deadline <= now) expired.push_back(number);
  }
  for (const int number : expired) Release(number, false);
}

// Wakes every 250 ms or when stopped, and acts only after 1 s without a read and only if the
// connection lock is free, so it never blocks the script. ReadAside queues events without
// dispatching them; a paused request whose event is at least holdLimitMs old is continued. With a
// 10000 ms limit, an event that arrived at 1000 ms is continued at the first pass at or after
// 11000 ms, and the released flag keeps it from being continued twice.
void Browser::WatchHolds() {
  std::unique_lock<std::mutex> wait(watcherLock_);
  while (!watcherStop_) {
    watcherWake_.wait_for(wait, std::chrono::milliseconds(250));
    if (watcherStop_) break;
    // Only when nobody has read the connection for a while: a script that
    // uses the browser reads it often and answers its holds itself. The
    // events read here wait for the script (pages are its to follow).
    if (connection_->IdleMs() < 1000) continue;
    std::unique_lock<std::recursive_mutex> hold(connection_->Lock(), std::try_to_lock);
    if (!hold.owns_lock() || !connection_->IsOpen()) continue;
    connection_->ReadAside();
    const uint64_t now = platform::TickCountMs();
    for (devtools::Connection::AsideEvent& e : connection_->AsideEvents()) {
      Json& params = e.message["params"];
      if (e.message.value("method", "") != "Fetch.requestPaused" || params.contains("released") ||
          now - e.arrivedMs < static_cast<uint64_t>(settings_.holdLimitMs))
        continue;
      connection_->Send("Fetch.continueRequest", {{"requestId", params.value("requestId", "")}},
                        e.message.value("sessionId", ""), true);
      params["released"] = true;  // told to the script, but no longer held
    }
    ReleaseExpired();
  }
}

void Browser::StopWatching() {
  {
    std::lock_guard<std::mutex> hold(watcherLock_);
    // The flag is set under the watcher's mutex so the watcher cannot miss it between its check
    // and its wait.
    watcherStop_ = true;
  }
  watcherWake_.notify_all();
  // The join is skipped on the watcher's own thread. After a join the thread is not joinable, so
  // further calls do no more than set the flag.
  if (watcher_.joinable() && watcher_.get_id() != std::this_thread::get_id()) watcher_.join();
}

// Ordinals count from 1; one beyond the windows seen so far is queued and closed by OnEvent when
// that window arrives.
void Browser::CloseOpenedWindow(const std::string& opener, int ordinal) {
  std::lock_guard<std::recursive_mutex> hold(connection_->Lock());
  const std::vector<std::string>& windows = openedBy_[opener];
  if (ordinal < 1) return;
  if (static_cast<size_t>(ordinal) > windows.size()) closeWhenOpened_[opener].push_back(ordinal);
  else if (IsOpen()) connection_->Send("Target.closeTarget", {{"targetId", windows[ordinal - 1]}}, {}, true);
}


void Browser::Close() {
  // The closed flag makes a second Close return at once.
  if (closed_) return;
  closed_ = true;
  StopWatching();
  if (connection_) {
    std::lock_guard<std::recursive_mutex> hold(connection_->Lock());
    held_.clear();
  }
  // The quit event is kept only while events are recorded.
  if (connection_) AddEvent({BrowserEvent::Kind::kQuit, current_, {}, true, {}});
  if (connection_ && connection_->IsOpen()) {
    if (settings_.attach.empty()) {
      // Asks the started browser to quit and reads the connection for up to 10 s until the browser
      // drops it.
      connection_->Send("Browser.close", Json::object(), {}, true);
      // The connection ends when the browser has gone.
      const uint64_t end = platform::TickCountMs() + 10000;
      while (connection_->IsOpen() && platform::TickCountMs() < end) connection_->Poll(100);
    } else {
      // An attached browser stays; only the targets this layer opened are closed, waiting up to 2
      // s for each answer.
      for (const std::string& id : opened_) connection_->Call("Target.closeTarget", {{"targetId", id}}, {}, 2000);
    }
    connection_->Close();
  }
  bool ended = true;
  if (process_) {
    // Up to 5 s for the browser to exit after Browser.close; the kill then also ends helper
    // processes it left, and ended tells RemoveProfile whether the exit was seen.
    process_->WaitForExit(5000);
    process_->Kill();  // the browser if it is still there, and helpers of an ended one
    ended = process_->WaitForExit(0);
    process_.reset();
  }
  if (!profile_.empty()) RemoveProfile(ended);
}

// Once the browser has ended nothing writes in its profile: one removal
// does. A browser we could not see end (a Linux one under Wine whose end
// was not reported) holds a lock entry in its profile while it runs
// ("lockfile" on Windows, the link "SingletonLock" on Linux) and removes it
// last: wait for the lock to go, and remove again whatever comes back.
void Browser::RemoveProfile(bool browserEnded) {
  // One 15 s deadline covers both the wait for the lock entry to go and the removal retries.
  const uint64_t end = platform::TickCountMs() + 15000;
  auto locked = [this] {
    std::vector<platform::DirectoryEntry> entries;
    if (!platform::ListDirectory(profile_, entries)) return false;
    for (const auto& e : entries) {
      if (e.name == u"SingletonLock" || e.name == u"lockfile") return true;
    }
    return false;
  };
  if (!browserEnded) {
    while (locked() && platform::TickCountMs() < end) platform::SleepMs(50);
  }
  // A seen exit needs one removal that leaves no folder; otherwise the folder must be found gone
  // three times in a row, since a browser still running can recreate it.
  const int needed = browserEnded ? 1 : 3;
  int goneInARow = 0;
  for (;;) {
    os::RemoveFolderTree(profile_);
    goneInARow = platform::DirectoryExists(profile_) ? 0 : goneInARow + 1;
    if (goneInARow >= needed || platform::TickCountMs() >= end) return;
    platform::SleepMs(goneInARow > 0 ? 100 : 50);
  }
}

Browser::~Browser() {
  // The watcher thread uses this object, so it is stopped and joined before the members are
  // destroyed.
  Close();
  StopWatching();
}

bool Browser::IsOpen() const { return connection_ && connection_->IsOpen(); }

}  // namespace orba::browser
