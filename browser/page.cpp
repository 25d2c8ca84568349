#include "browser/page.h"

#include "browser/browser.h"
#include "browser/script_result.h"

namespace orba::browser {

using devtools::Json;

Page::Page(Browser& browser, std::string targetId, std::string sessionId, std::string openerId)
    : browser_(browser), targetId_(std::move(targetId)), sessionId_(std::move(sessionId)), openerId_(std::move(openerId)) {}

void Page::Start() {
  auto& c = browser_.connection();
  c.Send("Page.enable", Json::object(), sessionId_, true);
  c.Send("Runtime.enable", Json::object(), sessionId_, true);
  c.Send("Inspector.enable", Json::object(), sessionId_, true);
  // Frames of other sites come as sessions of their own.
  c.Send("Target.setAutoAttach", {{"autoAttach", true}, {"waitForDebuggerOnStart", false}, {"flatten", true}}, sessionId_, true);
}

bool Page::OwnsSession(const std::string& session) const {
  if (session == sessionId_) return true;
  for (const auto& [frame, s] : frameSessions_) {
    if (s == session) return true;
  }
  return false;
}

const std::string& Page::SessionOf(const std::string& frameId) const {
  const auto it = frameSessions_.find(frameId);
  return it == frameSessions_.end() ? sessionId_ : it->second;
}

void Page::ForgetContexts(const std::string& session) {
  for (auto it = contexts_.begin(); it != contexts_.end();) {
    if (SessionOf(it->first) == session) it = contexts_.erase(it);
    else ++it;
  }
}

void Page::OnEvent(const std::string& method, const Json& params, const std::string& session) {
  if (method == "Runtime.executionContextCreated") {
    const Json& context = params["context"];
    if (context.value("name", "") == kWorldName) {
      const std::string frame = context["auxData"].value("frameId", "");
      if (!frame.empty()) contexts_[frame] = context.value("id", 0);
    }
  } else if (method == "Runtime.executionContextDestroyed") {
    const int id = params.value("executionContextId", 0);
    for (auto it = contexts_.begin(); it != contexts_.end(); ++it) {
      if (it->second == id && SessionOf(it->first) == session) {
        contexts_.erase(it);
        break;
      }
    }
  } else if (method == "Runtime.executionContextsCleared") {
    ForgetContexts(session);
  } else if (method == "Page.frameNavigated") {
    const Json& frame = params["frame"];
    const std::string id = frame.value("id", "");
    const bool top = !frame.contains("parentId") && session == sessionId_;
    const std::string url = frame.value("url", "") + frame.value("urlFragment", "");
    TellUntold(id, top);
    if (top) {
      BeginDeferred();
      mainFrame_ = id;
      url_ = url;
      topArriving_.clear();
    } else if (session == sessionId_) {
      TopArrived();  // a frame of the new top document
    }
    contexts_.erase(id);
    frameUrls_[id] = url;
    // A document that could not be fetched arrives as the browser's error
    // page (told already when its request was held).
    if (frame.contains("unreachableUrl")) {
      const std::string failed = frame.value("unreachableUrl", "");
      const auto told = errorsTold_.find(id);
      if (told == errorsTold_.end() || told->second != failed) Note(BrowserEvent::Kind::kNavigateError, id, top, failed);
    } else {
      Note(BrowserEvent::Kind::kNavigateComplete, id, top, url);
    }
    errorsTold_.erase(id);
  } else if (method == "Page.navigatedWithinDocument") {
    if (params.value("frameId", "") == mainFrame_ && session == sessionId_) url_ = params.value("url", "");
  } else if (method == "Page.windowOpen") {
    // Before the window exists: the event counts which of this page's windows it is.
    BrowserEvent e{BrowserEvent::Kind::kNewWindow, targetId_, mainFrame_, true, params.value("url", "")};
    e.ordinal = ++windowsAnnounced_;
    browser_.AddEvent(std::move(e));
  } else if (method == "Page.frameStartedNavigating") {
    const std::string id = params.value("frameId", "");
    if (params.value("navigationType", "") == "differentDocument") {
      // The address being fetched, until the document arrives (a frame of
      // another site tells no more in this session).
      frameUrls_[id] = params.value("url", "");
      const bool top = IsTop(id, session);
      const std::string url = params.value("url", "");
      if (top) topArriving_ = url;
      // A request the browser holds is told when it is paused; a navigation
      // that fetches nothing (about:blank, say) when it arrives.
      if (browser_.HoldsBeforeSending() && session == sessionId_) {
        untold_[id] = url;
        if (top) beginAfterPause_ = true;  // the page's loading is told after BeforeNavigate2, as always
      } else {
        Note(BrowserEvent::Kind::kBeforeNavigate, id, top, url);
      }
    }
  } else if (method == "Fetch.requestPaused") {
    OnRequestPaused(params, session);
  } else if (method == "Page.domContentEventFired") {
    if (session == sessionId_) {
      TopArrived();
      if (downloading_) Progress(50);  // the document is there; its pictures and frames may not be
    }
  } else if (method == "Page.frameStartedLoading") {
    if (params.value("frameId", "") == mainFrame_ || mainFrame_.empty()) {
      if (!downloading_) {
        if (beginAfterPause_) beginDeferred_ = true;
        else BeginDownload();
      }
      downloading_ = true;
      loading_ = true;
    }
  } else if (method == "Page.frameStoppedLoading") {
    const std::string id = params.value("frameId", "");
    const bool top = id == mainFrame_ || mainFrame_.empty();
    TellUntold(id, top);
    if (top) {
      BeginDeferred();
      if (downloading_) {
        Progress(100);
        Progress(-1);
        Note(BrowserEvent::Kind::kDownloadComplete, id, true, url_);
      }
      downloading_ = false;
      loading_ = false;
    }
    const auto url = frameUrls_.find(id);
    Note(BrowserEvent::Kind::kDocumentComplete, id, top, url != frameUrls_.end() ? url->second : top ? url_ : "");
  } else if (method == "Page.frameDetached") {
    contexts_.erase(params.value("frameId", ""));
    // A frame that moves to a process of its own ("swap") keeps its address.
    if (params.value("reason", "") != "swap") frameUrls_.erase(params.value("frameId", ""));
  } else if (method == "Target.attachedToTarget") {
    // A frame of another site: its own process, its own session.
    const Json& info = params["targetInfo"];
    const std::string child = params.value("sessionId", "");
    if (info.value("type", "") == "iframe") {
      const std::string frame = info.value("targetId", "");
      frameSessions_[frame] = child;
      frameParents_[frame] = info.value("parentFrameId", "");
      contexts_.erase(frame);
      auto& c = browser_.connection();
      c.Send("Page.enable", Json::object(), child, true);
      c.Send("Runtime.enable", Json::object(), child, true);
      c.Send("Target.setAutoAttach", {{"autoAttach", true}, {"waitForDebuggerOnStart", false}, {"flatten", true}}, child, true);
    } else {
      // Workers and the like are not ours to follow.
      browser_.connection().Send("Target.detachFromTarget", {{"sessionId", child}}, session, true);
    }
  } else if (method == "Target.detachedFromTarget") {
    const std::string child = params.value("sessionId", "");
    for (auto it = frameSessions_.begin(); it != frameSessions_.end(); ++it) {
      if (it->second == child) {
        contexts_.erase(it->first);
        frameParents_.erase(it->first);
        frameSessions_.erase(it);
        break;
      }
    }
  }
}

// The browser does not always tell the arrival of a new top document
// (Page.frameNavigated) when the document comes in a process of its own;
// its frames or its content arriving tell it then.
void Page::TopArrived() {
  if (topArriving_.empty()) return;
  url_ = topArriving_;
  topArriving_.clear();
  Note(BrowserEvent::Kind::kNavigateComplete, mainFrame_.empty() ? targetId_ : mainFrame_, true, url_);
}

bool Page::IsTop(const std::string& frameId, const std::string& session) const {
  return session == sessionId_ && (frameId == mainFrame_ || frameId == targetId_);
}

namespace {

constexpr const char* kHeldMessage = "the page waits for the script's answer to its navigation";

// A request that failed as the old browser's status codes tell it.
int32_t StatusOfFailure(const std::string& reason) {
  constexpr int32_t kNotFound = -2146697211;     // the resource was not found (no such host)
  constexpr int32_t kCannotConnect = -2146697212;
  constexpr int32_t kTimedOut = -2146697205;
  constexpr int32_t kDownloadFailed = -2146697208;
  if (reason == "NameNotResolved") return kNotFound;
  if (reason == "TimedOut") return kTimedOut;
  if (reason.rfind("Connection", 0) == 0 || reason == "AddressUnreachable") return kCannotConnect;
  return kDownloadFailed;
}

}  // namespace

// A document request the browser paused (HoldRequests): before it is sent,
// or with its answer or failure. The script's handler decides whether it
// goes on; a request it was not held for goes on at once.
void Page::OnRequestPaused(const Json& params, const std::string& session) {
  const std::string requestId = params.value("requestId", "");
  const std::string frame = params.value("frameId", "");
  const Json& request = params["request"];
  BrowserEvent e{BrowserEvent::Kind::kBeforeNavigate, targetId_, frame, IsTop(frame, session) || mainFrame_.empty(),
                 request.value("url", "") + request.value("urlFragment", "")};
  // Paused already too long while the script did not answer: told, no longer held.
  const bool released = params.contains("released");
  const bool atAnswer = params.contains("responseStatusCode") || params.contains("responseErrorReason");
  const std::string failure = params.value("responseErrorReason", "");
  const int status = params.value("responseStatusCode", 0);
  bool tell = false;
  if (!atAnswer) {
    // A redirection's next request is the same navigation.
    tell = browser_.HoldsBeforeSending() && !params.contains("redirectedRequestId");
  } else if (browser_.HoldsOnError() && (!failure.empty() || status >= 400)) {
    tell = true;
    e.kind = BrowserEvent::Kind::kNavigateError;
    e.status = failure.empty() ? status : StatusOfFailure(failure);
    errorsTold_[frame] = e.text;
  }
  if (!tell) {
    if (!released) browser_.connection().Send("Fetch.continueRequest", {{"requestId", requestId}}, session, true);
    return;
  }
  if (e.kind == BrowserEvent::Kind::kBeforeNavigate) untold_.erase(frame);
  if (!released) e.hold = browser_.Hold(session, requestId);
  if (e.hold != 0 && e.top && session == sessionId_) {
    // What waits for the document's answer now waits for the script.
    topHolds_.push_back(e.hold);
    browser_.connection().AbandonSession(sessionId_, kHeldMessage, false);
  }
  const bool topBefore = e.top && e.kind == BrowserEvent::Kind::kBeforeNavigate;
  browser_.AddEvent(std::move(e));
  if (topBefore) BeginDeferred();
}

void Page::TellUntold(const std::string& frameId, bool top) {
  const auto it = untold_.find(frameId);
  if (it == untold_.end()) return;
  Note(BrowserEvent::Kind::kBeforeNavigate, frameId, top, it->second);
  untold_.erase(it);
}

void Page::BeginDownload() {
  Note(BrowserEvent::Kind::kDownloadBegin, mainFrame_, true, url_);
  Progress(0);
}

void Page::BeginDeferred() {
  beginAfterPause_ = false;
  if (!beginDeferred_) return;
  beginDeferred_ = false;
  BeginDownload();
}

void Page::NoteFrameAddress(const std::string& frameId, const std::string& url) {
  if (frameSessions_.count(frameId) && !url.empty()) frameUrls_[frameId] = url;
}

void Page::Note(BrowserEvent::Kind kind, const std::string& frameId, bool top, const std::string& text) {
  browser_.AddEvent({kind, targetId_, frameId, top, text});
}

void Page::Progress(int ofHundred) {
  BrowserEvent e{BrowserEvent::Kind::kProgressChange, targetId_, mainFrame_, true, url_};
  e.ordinal = ofHundred;
  browser_.AddEvent(std::move(e));
}

bool Page::TopHeld() {
  std::erase_if(topHolds_, [this](int hold) { return !browser_.IsHeld(hold); });
  return !topHolds_.empty();
}

devtools::Reply Page::Command(const std::string& method, const Json& params, const std::string& frameId) {
  devtools::Reply r;
  // Commands for the document (not the browser's own, such as Page.navigate).
  const bool forDocument = method.rfind("Runtime.", 0) == 0 || method.rfind("DOM.", 0) == 0 ||
                           method == "Page.createIsolatedWorld";
  if (forDocument && TopHeld()) {
    r.error = kHeldMessage;
    return r;
  }
  if (closed_ || crashed_) {
    r.error = crashed_ ? "the page has crashed" : "the page is closed";
    r.closed = true;
    return r;
  }
  return browser_.connection().Call(method, params, frameId.empty() ? sessionId_ : SessionOf(frameId),
                                    browser_.CallTimeoutMs());
}

std::string Page::MainFrame() {
  if (!mainFrame_.empty()) return mainFrame_;
  const devtools::Reply r = Command("Page.getFrameTree", Json::object());
  if (r.ok) mainFrame_ = r.result["frameTree"]["frame"].value("id", "");
  return mainFrame_;
}

int Page::WorldContext(const std::string& frameId) {
  ScriptResult ignored;
  return ContextOf(frameId, ignored);
}

int Page::ContextOf(const std::string& frameId, ScriptResult& failure) {
  if (const auto it = contexts_.find(frameId); it != contexts_.end()) return it->second;
  const devtools::Reply r = Command("Page.createIsolatedWorld", {{"frameId", frameId}, {"worldName", kWorldName}}, frameId);
  if (!r.ok) {
    failure.error = r.error;
    failure.fatal = r.closed || r.timedOut;
    return 0;
  }
  const int id = r.result.value("executionContextId", 0);
  if (id != 0) contexts_[frameId] = id;
  return id;
}

ScriptResult Page::Call(const std::string& frameId, const Json& base) {
  ScriptResult out;
  // A context can go between our look-up and the call (the frame
  // navigates): then once more with a new one.
  for (int round = 0; round < 2; ++round) {
    const int context = ContextOf(frameId, out);
    if (context == 0) return out;
    Json params = base;
    params["executionContextId"] = context;
    params["returnByValue"] = true;
    params["silent"] = true;
    const devtools::Reply r = Command("Runtime.callFunctionOn", params, frameId);
    if (!r.ok) {
      out.error = r.error;
      out.fatal = r.closed || r.timedOut;
      if (out.fatal) return out;
      contexts_.erase(frameId);
      continue;
    }
    if (r.result.contains("exceptionDetails")) {
      const Json& d = r.result["exceptionDetails"];
      out.error = d.contains("exception") ? d["exception"].value("description", d.value("text", "")) : d.value("text", "");
      return out;
    }
    out.ok = true;
    out.value = r.result["result"].value("value", Json());
    return out;
  }
  return out;
}

ScriptResult Page::RunRules(const std::string& frameId, const Json& request) {
  // The rules are compiled once per document (kept in our world), so a
  // call sends only its request.
  const Json call = {{"functionDeclaration", "function (req) { const rules = globalThis.__orbaRules; return rules ? rules(req) : { missingRules: true }; }"},
                     {"arguments", Json::array({{{"value", request}}})}};
  ScriptResult r = Call(frameId, call);
  if (r.ok && r.value.is_object() && r.value.contains("missingRules")) {
    const std::string install = std::string("function () { globalThis.__orbaRules = (") + kElementRulesScript + "); }";
    const ScriptResult installed = Call(frameId, {{"functionDeclaration", install}});
    if (!installed.ok) return installed;
    r = Call(frameId, call);
  }
  return r;
}

ScriptResult Page::CallOnRemembered(const std::string& frameId, const std::string& declaration, const Json& arguments) {
  const std::string wrapper = "function (args) { const el = globalThis.__orbaElement; if (!el) return null; return (" +
                              declaration + ").apply(el, args); }";
  return Call(frameId, {{"functionDeclaration", wrapper}, {"arguments", Json::array({{{"value", arguments}}})}});
}

std::string Page::RememberedElementId(const std::string& frameId) {
  ScriptResult failure;
  const int context = ContextOf(frameId, failure);
  if (context == 0) return {};
  const devtools::Reply r = Command("Runtime.evaluate",
                                    {{"expression", "globalThis.__orbaElement"}, {"contextId", context}, {"silent", true}}, frameId);
  if (!r.ok) return {};
  return r.result["result"].value("objectId", "");
}

std::string Page::ChildAt(const std::string& parent, int index) {
  // Children in processes of their own are missing from the parent's frame
  // tree: each tells its own place among its parent's frames.
  std::vector<int> taken;
  for (const auto& [frame, p] : frameParents_) {
    if (p != parent) continue;
    const ScriptResult r = Call(frame, {{"functionDeclaration",
                                         "function () { for (let i = 0; i < parent.length; i++) if (parent[i] === window) return i; return -1; }"}});
    if (!r.ok || !r.value.is_number_integer()) continue;
    const int at = r.value.get<int>();
    if (at == index) return frame;
    taken.push_back(at);
  }
  int local = index;
  for (int t : taken) local -= t < index;
  // The others are in the parent's tree, in the order of window.frames.
  const devtools::Reply r = Command("Page.getFrameTree", Json::object(), parent);
  if (!r.ok) return {};
  std::vector<const Json*> todo{&r.result["frameTree"]};
  while (!todo.empty()) {
    const Json* n = todo.back();
    todo.pop_back();
    const Json* children = n->contains("childFrames") ? &(*n)["childFrames"] : nullptr;
    if ((*n)["frame"].value("id", "") == parent) {
      if (!children || local < 0 || static_cast<size_t>(local) >= children->size()) return {};
      return (*children)[static_cast<size_t>(local)]["frame"].value("id", "");
    }
    if (children) {
      for (const Json& c : *children) todo.push_back(&c);
    }
  }
  return {};
}

std::string Page::FrameAt(const std::string& frameId, const std::vector<int>& path) {
  std::string frame = frameId;
  for (const int index : path) {
    frame = ChildAt(frame, index);
    if (frame.empty()) return {};
  }
  return frame;
}

bool Page::Navigate(const std::string& url) {
  if (closed_ || crashed_) return false;
  loading_ = true;
  return browser_.connection().Send("Page.navigate", {{"url", url}}, sessionId_, true) >= 0;
}

}  // namespace orba::browser
