#include "engine/builtins/browser/browser_events.h"

#include <cstdint>
#include <memory>
#include <mutex>

#include "browser/browser.h"
#include "browser/page_functions.h"
#include "engine/builtins/browser/browser_object.h"
#include "engine/common/string_helpers.h"
#include "engine/common/utf.h"
#include "engine/platform/platform.h"

namespace orba::builtins {

using browser::BrowserEvent;
using lang::Value;

namespace {

// The events of the interface by name, with their numbers. Every one can be
// routed; those the browser tells nothing for never come (the status bar's
// text, the commands' states, the window's bars and size).
struct EventName {
  std::u16string_view name;
  int32_t id;
};
constexpr EventName kEvents[] = {
    {u"STATUSTEXTCHANGE", 102},  {u"PROGRESSCHANGE", 108},        {u"COMMANDSTATECHANGE", 105},
    {u"DOWNLOADBEGIN", 106},     {u"DOWNLOADCOMPLETE", 104},      {u"TITLECHANGE", 113},
    {u"PROPERTYCHANGE", 112},    {u"BEFORENAVIGATE2", 250},       {u"NEWWINDOW2", 251},
    {u"NAVIGATECOMPLETE2", 252}, {u"DOCUMENTCOMPLETE", 259},      {u"ONQUIT", 253},
    {u"ONVISIBLE", 254},         {u"ONTOOLBAR", 255},             {u"ONMENUBAR", 256},
    {u"ONSTATUSBAR", 257},       {u"ONFULLSCREEN", 258},          {u"ONTHEATERMODE", 260},
    {u"WINDOWSETRESIZABLE", 262}, {u"WINDOWCLOSING", 263},        {u"WINDOWSETLEFT", 264},
    {u"WINDOWSETTOP", 265},      {u"WINDOWSETWIDTH", 266},        {u"WINDOWSETHEIGHT", 267},
    {u"CLIENTTOHOSTWINDOW", 268}, {u"SETSECURELOCKICON", 269},    {u"FILEDOWNLOAD", 270},
    {u"NAVIGATEERROR", 271},     {u"PRINTTEMPLATEINSTANTIATION", 225}, {u"PRINTTEMPLATETEARDOWN", 226},
    {u"UPDATEPAGESTATUS", 227},  {u"PRIVACYIMPACTEDSTATECHANGE", 272}, {u"NEWWINDOW3", 273},
    {u"SETPHISHINGFILTERSTATUS", 282}, {u"WINDOWSTATECHANGED", 283}, {u"NEWPROCESS", 284},
    {u"THIRDPARTYURLBLOCKED", 285}, {u"REDIRECTXDOMAINBLOCKED", 286}, {u"WEBWORKERSTARTED", 288},
    {u"WEBWORKERFINISHED", 289}, {u"BEFORESCRIPTEXECUTE", 290},
};
constexpr std::u16string_view kInterfaceName = u"DWEBBROWSEREVENTS2";
constexpr std::u16string_view kInterfaceId = u"{34A715A0-6587-11D0-924A-0020AFC7AC4D}";

// The event numbers a recorded event is delivered as.
std::vector<int32_t> IdsOf(BrowserEvent::Kind kind) {
  switch (kind) {
    case BrowserEvent::Kind::kBeforeNavigate: return {250};
    case BrowserEvent::Kind::kNavigateComplete: return {252};
    case BrowserEvent::Kind::kDocumentComplete: return {259};
    case BrowserEvent::Kind::kDownloadBegin: return {106};
    case BrowserEvent::Kind::kDownloadComplete: return {104};
    case BrowserEvent::Kind::kProgressChange: return {108};
    case BrowserEvent::Kind::kTitleChange: return {113};
    case BrowserEvent::Kind::kNewWindow: return {251, 273};
    case BrowserEvent::Kind::kNavigateError: return {271};
    case BrowserEvent::Kind::kQuit: return {253};
  }
  return {};
}

// The status a document that could not be fetched reports when the browser
// tells no more (the resource was not found).
constexpr int32_t kNotFoundStatus = -2146697211;

struct Route {
  int32_t id;
  std::u16string function;
  std::u16string context;
};

struct Source {
  Value value;  // the browser object
  std::shared_ptr<browser::Browser> browser;
  std::vector<Route> routes;
  bool quitDelivered = false;
  std::string title;  // the last title told
};

std::mutex tableLock;
std::vector<Source> sources;
BrowserEventRunner runner;

const BrowserObject* AsBrowser(const Value& value) { return dynamic_cast<const BrowserObject*>(value.ObjectPointer()); }

// The object an event's first argument names: the browser for its top
// document, the frame's window for a frame's.
Value FrameObject(const Source& source, const BrowserEvent& e) {
  if (e.top) return source.value;
  return FrameWindowValue(source.browser, browser::Scope{source.browser.get(), e.targetId, e.frameId});
}

std::vector<Value> ArgumentsOf(const Source& source, const BrowserEvent& e, int32_t id) {
  const Value text = Value::String(Utf8ToUtf16(e.text));
  switch (id) {
    case 250:  // pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel
      return {FrameObject(source, e), text, Value::Int32(0), Value::String(u""), Value(), Value::String(u""),
              Value::Boolean(false)};
    case 252: case 259: return {FrameObject(source, e), text};  // pDisp, URL
    case 113: return {text};                                     // Text
    case 108: return {Value::Int32(e.ordinal), Value::Int32(100)};  // Progress, ProgressMax
    case 251: return {Value::Null(), Value::Boolean(false)};     // ppDisp, Cancel
    case 273:  // ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl
      return {Value::Null(), Value::Boolean(false), Value::Int32(0), Value::String(u""), text};
    case 271:  // pDisp, URL, Frame, StatusCode, Cancel
      return {FrameObject(source, e), text, Value::String(u""), Value::Int32(e.status != 0 ? e.status : kNotFoundStatus),
              Value::Boolean(false)};
    default: return {};
  }
}

bool Cancelled(const std::vector<Value>& parameters, size_t at) {
  return parameters.size() > at && lang::IsZero(parameters[at]) == false;
}

// Where an event's Cancel argument is, for the events that have one.
size_t CancelAt(int32_t id) {
  switch (id) {
    case 250: return 6;
    case 251: case 273: return 1;
    case 271: return 4;
    default: return SIZE_MAX;
  }
}

// The browser holds document requests while a script handles their events.
void HoldFor(const Source& source) {
  bool before = false, error = false;
  for (const Route& r : source.routes) {
    before = before || r.id == 250;
    error = error || r.id == 271;
  }
  source.browser->HoldRequests(before, error);
}

// A held request goes on once its event has been handled (or nobody
// handles it), whatever the handler did.
struct ReleaseAfterwards {
  browser::Browser& browser;
  int hold;
  bool cancel = false;
  ~ReleaseAfterwards() { browser.Release(hold, cancel); }
};

}  // namespace

bool IsBrowserEventSource(const Value& value) { return AsBrowser(value) != nullptr; }

bool RouteBrowserEvent(const Value& source, std::u16string_view interfaceName, std::u16string_view event,
                       const std::u16string& function, const std::u16string& context, BrowserEventRunner run) {
  const BrowserObject* object = AsBrowser(source);
  const std::u16string iface = UpperCase(TrimBlanks(interfaceName));
  if (!object || (iface != kInterfaceName && iface != kInterfaceId)) return false;
  const std::u16string name = UpperCase(TrimBlanks(event));
  int32_t id = 0;
  for (const EventName& e : kEvents) {
    if (e.name == name) id = e.id;
  }
  if (id == 0) return false;
  const Route route{id, UpperCase(function), context};
  std::lock_guard<std::mutex> hold(tableLock);
  runner = std::move(run);
  platform::SetMessageRoundHook(DeliverBrowserEvents);
  for (Source& s : sources) {
    if (AsBrowser(s.value) != object) continue;
    for (Route& r : s.routes) {
      if (r.id == id) {
        r = route;
        return true;
      }
    }
    s.routes.push_back(route);
    HoldFor(s);
    return true;
  }
  object->Browser()->RecordEvents(true);
  sources.push_back({source, object->Browser(), {route}, false, {}});
  HoldFor(sources.back());
  return true;
}

void DisconnectBrowserEvents(const Value* source) {
  std::lock_guard<std::mutex> hold(tableLock);
  const BrowserObject* object = source ? AsBrowser(*source) : nullptr;
  if (source && !object) return;
  for (auto it = sources.begin(); it != sources.end();) {
    if (object && AsBrowser(it->value) != object) {
      ++it;
      continue;
    }
    it->browser->RecordEvents(false);
    it = sources.erase(it);
  }
}

void DeliverBrowserEvents() {
  // A handler's own waits process messages too: what arrives meanwhile
  // waits for this round to end.
  static thread_local bool delivering = false;
  if (delivering) return;
  delivering = true;
  std::vector<std::shared_ptr<browser::Browser>> browsers;
  {
    std::lock_guard<std::mutex> hold(tableLock);
    for (const Source& s : sources) browsers.push_back(s.browser);
  }
  for (const auto& b : browsers) {
    if (b->IsOpen()) b->Pump(0);
    std::vector<BrowserEvent> recorded = b->TakeEvents();
    // The browser tells a page's new title late, if at all before the next
    // one: the title is read when the top document completes.
    std::vector<BrowserEvent> events;
    for (BrowserEvent& e : recorded) {
      if (e.kind == BrowserEvent::Kind::kDocumentComplete && e.top && b->IsOpen()) {
        bool busy = false;
        int state = 0;
        std::u16string title;
        if (browser::ReadPageState(browser::Scope{b.get(), {}, {}}, busy, state, nullptr, &title))
          events.push_back({BrowserEvent::Kind::kTitleChange, e.targetId, e.frameId, true, Utf16ToUtf8(title)});
      }
      events.push_back(std::move(e));
    }
    // A browser that ended without Quit (closed by hand, or it failed).
    if (!b->IsOpen()) events.push_back({BrowserEvent::Kind::kQuit, {}, {}, true, {}});
    for (const BrowserEvent& e : events) {
      ReleaseAfterwards release{*b, e.hold};
      for (const int32_t id : IdsOf(e.kind)) {
        // The routes as they are now: a handler may have changed them.
        Source source;
        BrowserEventRunner run;
        {
          std::lock_guard<std::mutex> hold(tableLock);
          for (Source& s : sources) {
            if (s.browser != b) continue;
            if (id == 253) {
              if (s.quitDelivered) break;
              s.quitDelivered = true;
            }
            if (id == 113) {
              if (s.title == e.text) break;
              s.title = e.text;
            }
            source = s;
          }
          run = runner;
        }
        const Route* route = nullptr;
        for (const Route& r : source.routes) {
          if (r.id == id) route = &r;
        }
        if (!route || !run) continue;
        std::vector<Value> parameters = ArgumentsOf(source, e, id);
        run(route->context, route->function, parameters, id);
        const bool cancel = Cancelled(parameters, CancelAt(id));
        // Cancel of a new window: the window is closed again; of a held
        // request: it ends, and the page stays as it was.
        if ((id == 251 || id == 273) && cancel) b->CloseOpenedWindow(e.targetId, e.ordinal);
        release.cancel = release.cancel || cancel;
      }
    }
  }
  delivering = false;
}

}  // namespace orba::builtins
