/*
 * Script-visible browser and page objects backed by a browser driven through its devtools
 * protocol. BrowserObject answers a fixed set of members itself (QUIT, VISIBLE, NAME, HWND) and
 * asks the current page for navigation, load state and the document. DomObject forwards every
 * member to kMemberScript, run with its remote object as `this`, and turns the answer back into a
 * value with ValueOfRemote, which wraps remote objects as new DomObjects of the same browser,
 * target and frame. StartBrowserObject records each browser it launches in runBrowsers, and
 * EndRunBrowsers closes whichever of them are still alive when the run ends.
 */
#include "engine/builtins/browser/browser_object.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "browser/os/program.h"
#include "browser/page.h"
#include "browser/script_result.h"
#include "engine/builtins/browser/browser_events.h"
#include "engine/common/string_helpers.h"
#include "engine/common/utf.h"
#include "engine/platform/platform.h"

namespace orba::builtins {

using browser::devtools::Json;
using com::InvokeKind;
using com::InvokeOutcome;
using lang::Value;

namespace {

// Failure codes given back to the caller as signed 32-bit values.
constexpr int32_t kUnknownName = -2147352570;     // DISP_E_UNKNOWNNAME
constexpr int32_t kException = -2147352567;       // DISP_E_EXCEPTION
constexpr int32_t kBadParamCount = -2147352562;   // DISP_E_BADPARAMCOUNT

// The list holds weak pointers, so the BrowserObjects keep sole ownership and a browser whose
// objects are freed drops out of it; the mutex guards every read and write of the list.
std::mutex runBrowsersLock;
std::vector<std::weak_ptr<browser::Browser>> runBrowsers;

// Every member that needs the browser fails this way once the browser has closed.
InvokeOutcome Gone() { return InvokeOutcome::Failure(kException, u"The browser has closed."); }

// A member of a page object read, called or written by name, the way the
// automation of the old browser named them: without regard to case, a few
// of its own names mapped onto today's.
constexpr const char* kMemberScript = R"JS(function (name, kind, putValue, ...args) {
  const lower = String(name).toLowerCase();
  const find = (obj) => {
    if (name in obj) return name;
    for (let o = obj; o; o = Object.getPrototypeOf(o)) {
      for (const k of Object.getOwnPropertyNames(o)) if (k.toLowerCase() === lower) return k;
    }
    return null;
  };
  const self = this;
  const isDocument = self && self.nodeType === 9;
  if (isDocument && lower === 'parentwindow') return self.defaultView;
  if (isDocument && lower === 'frames') return args.length ? self.defaultView.frames[args[0]] : self.defaultView;
  if (lower === 'tags' && self instanceof HTMLAllCollection) return document.getElementsByTagName(String(args[0]));
  if (lower === 'fireevent' && self instanceof EventTarget) {
    const ev = new Event(String(args[0]).replace(/^on/i, ''), { bubbles: true, cancelable: true });
    return self.dispatchEvent(ev);
  }
  const key = find(self);
  if (kind === 4 || kind === 8) {
    const k = key === null ? name : key;
    if (args.length) self[k][args[0]] = putValue;
    else self[k] = putValue;
    return undefined;
  }
  if (key === null) {
    if (args.length === 1 && typeof self.item === 'function' && lower === 'item') return self.item(args[0]);
    throw new Error('Unknown name: ' + name);
  }
  const v = self[key];
  if (typeof v === 'function') return v.apply(self, args);
  if (args.length && v != null && typeof v === 'object') {
    const item = v[args[0]];
    return item === undefined && typeof v.item === 'function' ? v.item(args[0]) : item;
  }
  return v;
})JS";

// A script value as a call argument of the protocol.
Json ArgumentOf(const Value& v) {
  // A page object goes back by its remote id, so the page receives the same object rather than a
  // copy.
  if (const auto* dom = dynamic_cast<const DomObject*>(v.ObjectPointer())) return {{"objectId", dom->RemoteId()}};
  if (v.IsBool()) return {{"value", v.BooleanValue()}};
  if (v.IsIntegerKind()) return {{"value", v.IntegerValue()}};
  // JSON cannot carry non-finite numbers, so they go as the protocol's unserializableValue: for
  // example 1/0 is sent as "Infinity".
  if (v.Type() == lang::vt::kR8 || v.Type() == lang::vt::kR4) {
    const double d = v.DoubleValue();
    if (std::isfinite(d)) return {{"value", d}};
    return {{"unserializableValue", std::isnan(d) ? "NaN" : d > 0 ? "Infinity" : "-Infinity"}};
  }
  // Objects that are not page objects have no counterpart in the page and arrive there as null.
  if (v.IsEmpty() || v.IsNull() || v.IsObjectKind()) return {{"value", nullptr}};
  // Anything else is sent as its text, converted to UTF-8.
  return {{"value", Utf16ToUtf8(lang::ValueToText(v))}};
}

}  // namespace

// ---- the browser ---------------------------------------------------------------

InvokeOutcome BrowserObject::Invoke(std::u16string_view member, InvokeKind kind, std::span<com::MemberArgument> arguments,
                                    const Value* putValue, Value& result) {
  // Upper-casing makes member names case-insensitive: "navigate" and "Navigate" both match
  // NAVIGATE.
  const std::u16string name = UpperCase(member);
  browser::Browser& b = *browser_;
  const bool put = kind == InvokeKind::kPut || kind == InvokeKind::kPutRef;
  // The first four members are answered without asking the page, so they still work after the
  // browser has closed.
  if (name == u"QUIT") {
    b.Close();
    result = Value();
    return InvokeOutcome::Success();
  }
  if (name == u"VISIBLE") {
    if (put) {
      // VISIBLE is only stored. A missing putValue stores false, and reading it gives true when it
      // was set or when the browser is not headless.
      visible_ = putValue && lang::IsZero(*putValue) == false;
      return InvokeOutcome::Success();
    }
    result = Value::Boolean(visible_ || !b.Headless());
    return InvokeOutcome::Success();
  }
  if (name == u"NAME") {
    result = Value::String(u"ORBA browser");
    return InvokeOutcome::Success();
  }
  if (name == u"HWND") {
    result = Value::Int32(0);  // the browser's window is no window of this program's desktop
    return InvokeOutcome::Success();
  }
  // VISIBLE is the only member that can be written; any other put fails as an unknown name.
  if (put) return InvokeOutcome::Failure(kUnknownName, u"Unknown name.");
  // Every member from here on needs the browser to be open.
  if (!b.IsOpen()) return Gone();
  const browser::Scope top = Scope();
  if (name == u"NAVIGATE" || name == u"NAVIGATE2") {
    if (arguments.empty()) return InvokeOutcome::Failure(kBadParamCount, u"Invalid number of parameters.");
    std::u16string url = lang::ValueToText(arguments[0].value);
    // A file path: the browser takes it as an address of its own kind.
    if (url.size() > 2 && (url[1] == u':' || url.rfind(u"\\\\", 0) == 0)) {
      std::u16string path = browser::os::PathForProgram(b.Program(), url);
      for (auto& c : path) c = c == u'\\' ? u'/' : c;
      url = (path[0] == u'/' ? u"file://" : u"file:///") + path;
    }
    browser::Page* page = b.CurrentPage();
    // A missing page or a refused navigation is reported as a closed browser.
    if (!page || !page->Navigate(Utf16ToUtf8(url))) return Gone();
    result = Value();
    return InvokeOutcome::Success();
  }
  // The four state members share a single ReadPageState read and each picks its own part of it.
  if (name == u"BUSY" || name == u"READYSTATE" || name == u"LOCATIONURL" || name == u"LOCATIONNAME") {
    bool busy = true;
    int state = 0;
    std::u16string url, title;
    if (!browser::ReadPageState(top, busy, state, &url, &title)) {
      // The page does not answer while a navigation replaces its document
      // (or is too slow to): it is busy loading.
      if (!b.IsOpen()) return Gone();
      browser::Page* page = b.CurrentPage();
      busy = true;
      state = 1;
      url = page ? Utf8ToUtf16(page->Url()) : std::u16string();
      title.clear();
    }
    // READYSTATE turns a finished state 4 that is still busy into 3: busy with state 4 gives 3,
    // and not busy with state 4 gives 4.
    if (name == u"BUSY") result = Value::Boolean(busy);
    else if (name == u"READYSTATE") result = Value::Int32(busy && state == 4 ? 3 : state);
    else if (name == u"LOCATIONURL") result = Value::String(url);
    else result = Value::String(title);
    return InvokeOutcome::Success();
  }
  if (name == u"DOCUMENT") {
    browser::Page* page = b.CurrentPage();
    const std::string frame = page ? page->MainFrame() : std::string();
    // A context of 0 means there is no main frame or it has no script context yet.
    const int context = frame.empty() ? 0 : page->WorldContext(frame);
    // The two cases are kept apart: a closed browser reports Gone, and a page that does not answer
    // reports an exception.
    if (context == 0) {
      if (!b.IsOpen()) return Gone();
      return InvokeOutcome::Failure(kException, u"The page does not answer (it may be loading).");
    }
    // The document is fetched in the main frame's own context, and its remote object is kept under
    // the "orba" object group.
    const auto r = page->Command("Runtime.callFunctionOn", {{"functionDeclaration", "function () { return document; }"},
                                                            {"executionContextId", context}, {"objectGroup", "orba"}}, frame);
    // With no objectId there is nothing to wrap, and the protocol's error text is passed on, which
    // may be empty.
    if (!r.ok || !r.result["result"].contains("objectId")) return InvokeOutcome::Failure(kException, Utf8ToUtf16(r.error));
    // The DomObject shares the browser and records the target and frame, so later calls can check
    // that the page is still the one shown.
    result = Value::Object(new DomObject(browser_, page->TargetId(), frame, r.result["result"]["objectId"].get<std::string>()));
    return InvokeOutcome::Success();
  }
  return InvokeOutcome::Failure(kUnknownName, u"Unknown name.");
}

// The browser object cannot be enumerated; it fails with the same code that DomObject uses for
// things that are not collections.
InvokeOutcome BrowserObject::Enumerate(std::vector<Value>&) {
  return InvokeOutcome::Failure(-2147352573, u"Member not found.");
}

// ---- objects of the page ---------------------------------------------------

std::optional<browser::Scope> DomObject::Scope() const {
  // Only objects made as frame windows (see FrameWindowValue) have a scope. Any other page object
  // gives nullopt, so the browser functions treat it as not found.
  if (!frameWindow_) return std::nullopt;
  return browser::Scope{browser_.get(), targetId_, frameId_};
}

namespace {

// The value a protocol answer describes: plain data as such, objects as
// new page objects of the same frame.
Value ValueOfRemote(const Json& remote, const std::shared_ptr<browser::Browser>& b, const std::string& target,
                    const std::string& frame) {
  // Reads the "type" field of the protocol's description of a remote value.
  const std::string type = remote.value("type", "");
  if (type == "object" || type == "function") {
    // A null object, or an object without an id, becomes the script's Null.
    if (remote.value("subtype", "") == "null" || !remote.contains("objectId")) return Value::Null();
    return Value::Object(new DomObject(b, target, frame, remote["objectId"].get<std::string>()));
  }
  if (type == "string") return Value::String(Utf8ToUtf16(remote.value("value", "")));
  if (type == "boolean") return Value::Boolean(remote.value("value", false));
  if (type == "number") {
    // A number sent without "value" (NaN, the infinities, -0) becomes NaN.
    if (!remote.contains("value")) return Value::Number(std::nan(""));
    const double d = remote["value"].get<double>();
    // Whole numbers within range become Int32: 5.0 gives 5, while 3.5 or 3e9 stay doubles. Since
    // the test uses fabs, -2147483648 also stays a double.
    if (d == std::floor(d) && std::fabs(d) <= 2147483647.0) return Value::Int32(static_cast<int32_t>(d));
    return Value::Number(d);
  }
  // undefined, and any other type such as bigint or symbol, becomes the empty value.
  return Value();  // undefined
}

}  // namespace

InvokeOutcome DomObject::Invoke(std::u16string_view member, InvokeKind kind, std::span<com::MemberArgument> arguments,
                                const Value* putValue, Value& result) {
  // An object belongs to one page, so each call first checks that the browser is open and that the
  // current page is still that object's target.
  if (!browser_->IsOpen()) return Gone();
  browser::Page* page = browser_->CurrentPage();
  if (!page || page->TargetId() != targetId_) return InvokeOutcome::Failure(kException, u"The page of this object is no longer shown.");
  // The arguments follow kMemberScript's parameters in order: name, kind as the integer of
  // InvokeKind (the script treats 4 and 8 as writes), putValue, then the call's own arguments.
  Json args = Json::array({{{"value", Utf16ToUtf8(member)}}, {{"value", static_cast<int>(kind)}}});
  args.push_back(putValue ? ArgumentOf(*putValue) : Json{{"value", nullptr}});
  // Missing optional arguments are sent as null.
  for (const auto& a : arguments) args.push_back(a.missing ? Json{{"value", nullptr}} : ArgumentOf(a.value));
  const auto r = page->Command("Runtime.callFunctionOn", {{"functionDeclaration", kMemberScript}, {"objectId", objectId_},
                                                          {"arguments", args}, {"objectGroup", "orba"}, {"silent", true}},
                               frameId_);
  if (!r.ok) return InvokeOutcome::Failure(kException, Utf8ToUtf16(r.error));
  // Only the first line of the page's error text is kept. The script's own "Unknown name" error
  // becomes kUnknownName, so the caller sees a missing member, and any other error becomes
  // kException.
  if (r.result.contains("exceptionDetails")) {
    const Json& d = r.result["exceptionDetails"];
    std::string text = d.contains("exception") ? d["exception"].value("description", "") : d.value("text", "");
    text = text.substr(0, text.find('\n'));
    return InvokeOutcome::Failure(text.rfind("Error: Unknown name", 0) == 0 ? kUnknownName : kException, Utf8ToUtf16(text));
  }
  result = ValueOfRemote(r.result["result"], browser_, targetId_, frameId_);
  return InvokeOutcome::Success();
}

InvokeOutcome DomObject::Enumerate(std::vector<Value>& items) {
  if (!browser_->IsOpen()) return Gone();
  browser::Page* page = browser_->CurrentPage();
  if (!page || page->TargetId() != targetId_) return InvokeOutcome::Failure(kException, u"The page of this object is no longer shown.");
  // The function throws for anything without a numeric length. Array.from produces a plain array
  // whose index properties are the items.
  const auto list = page->Command("Runtime.callFunctionOn",
                                  {{"functionDeclaration", "function () { if (this == null || typeof this.length !== 'number') throw new Error('not a collection'); return Array.from(this); }"},
                                   {"objectId", objectId_}, {"objectGroup", "orba"}, {"silent", true}},
                                  frameId_);
  // A failed call, a thrown error or a missing array object all report "not a collection" in the
  // same way.
  if (!list.ok || list.result.contains("exceptionDetails") || !list.result["result"].contains("objectId"))
    return InvokeOutcome::Failure(-2147352573, u"Member not found.");
  const auto props = page->Command("Runtime.getProperties", {{"objectId", list.result["result"]["objectId"]}, {"ownProperties", true}}, frameId_);
  if (!props.ok) return InvokeOutcome::Failure(kException, Utf8ToUtf16(props.error));
  std::vector<std::pair<long, Value>> indexed;
  for (const Json& p : props.result["result"]) {
    const std::string n = p.value("name", "");
    // Only all-digit names that carry a value are kept, which skips "length" and any accessor
    // properties.
    if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos || !p.contains("value")) continue;
    indexed.emplace_back(std::stol(n), ValueOfRemote(p["value"], browser_, targetId_, frameId_));
  }
  // Sorting by the parsed number keeps item 10 after item 2, which a sort by name would not.
  std::sort(indexed.begin(), indexed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // items is cleared only on success; on every failure path it is left untouched.
  items.clear();
  for (auto& [i, v] : indexed) items.push_back(std::move(v));
  return InvokeOutcome::Success();
}

// ---- the values ------------------------------------------------------------------

std::optional<browser::Scope> ScopeOf(const Value& value) {
  // Both object kinds answer with their own Scope; any other value has none.
  if (const auto* b = dynamic_cast<const BrowserObject*>(value.ObjectPointer())) return b->Scope();
  if (const auto* d = dynamic_cast<const DomObject*>(value.ObjectPointer())) return d->Scope();
  return std::nullopt;
}

Value FrameWindowValue(const std::shared_ptr<browser::Browser>& b, const browser::Scope& frame) {
  browser::Page* page = b->CurrentPage();
  // An empty value results when the page has changed since the frame was found, or when the frame
  // has no script context.
  if (!page || page->TargetId() != frame.targetId) return Value();
  const int context = page->WorldContext(frame.frameId);
  if (context == 0) return Value();
  const auto r = page->Command("Runtime.callFunctionOn", {{"functionDeclaration", "function () { return window; }"},
                                                          {"executionContextId", context}, {"objectGroup", "orba"}},
                               frame.frameId);
  if (!r.ok || !r.result["result"].contains("objectId")) return Value();
  // The final true marks the object as a frame window, which is what gives it a Scope.
  return Value::Object(new DomObject(b, frame.targetId, frame.frameId, r.result["result"]["objectId"].get<std::string>(), true));
}

// The three ProgIds are matched without regard to case; even when one matches, the answer is false
// if this run's settings have registeredClass set.
bool IsOwnBrowserProgId(std::u16string_view progId) {
  const std::u16string id = UpperCase(progId);
  if (id != u"INTERNETEXPLORER.APPLICATION" && id != u"INTERNETEXPLORER.APPLICATION.1" && id != u"MSEDGE.APPLICATION.2")
    return false;
  return !browser::SettingsOfThisRun().registeredClass;
}

Value StartBrowserObject(std::u16string* error) {
  std::shared_ptr<browser::Browser> b = browser::Browser::Launch(browser::SettingsOfThisRun(), error);
  // If the launch fails, the result is an empty value and Launch fills in `error`.
  if (!b) return Value();
  {
    std::lock_guard<std::mutex> hold(runBrowsersLock);
    // The browser is recorded before it is wrapped, so EndRunBrowsers can reach it even after its
    // script objects are gone.
    runBrowsers.push_back(b);
  }
  return Value::Object(new BrowserObject(std::move(b)));
}

void EndRunBrowsers() {
  DisconnectBrowserEvents(nullptr);  // no handler runs while the run ends
  // Turning the weak pointers into shared_ptrs keeps each live browser alive through Close and
  // skips those already freed. Clearing the list means the next run starts with an empty one.
  std::vector<std::shared_ptr<browser::Browser>> open;
  {
    std::lock_guard<std::mutex> hold(runBrowsersLock);
    for (auto& w : runBrowsers) {
      if (auto b = w.lock()) open.push_back(std::move(b));
    }
    runBrowsers.clear();
  }
  for (auto& b : open) b->Close();
}

}  // namespace orba::builtins
