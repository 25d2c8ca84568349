// CREATEOLEOBJ, GETACTIVEOLEOBJ, GETOLEITEM, OLEEVENT and DROPFILE. A COM
// failure gives -999999, sets the thread's COM_ERR_FLG and reports
// "COM_Error..." unless COM_ERR_IGN is in force.
#include <memory>

#include "engine/automation/foreground.h"
#include "engine/automation/window_search.h"
#include "engine/builtins/arrays/array_reference.h"
#include "engine/builtins/browser/browser_events.h"
#include "engine/builtins/browser/browser_object.h"
#include "engine/builtins/com/com_family.h"
#include "engine/builtins/script_windows.h"
#include "engine/com/collection_array.h"
#include "engine/com/win32/com_thread.h"
#include "engine/com/win32/drop_files.h"
#include "engine/com/win32/object_sources.h"
#include "engine/common/message_language.h"
#include "engine/common/pump.h"
#include "engine/common/string_helpers.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/run/expression_eval.h"
#include "engine/platform/platform.h"

namespace orba::builtins {
namespace {

using lang::Value;

// Thread number 0 gets the kMainScript apartment and any other thread gets kWorker. Every built-in
// in this file except DROPFILE calls this before it touches COM.
void PrepareThread(const BuiltinCall& call) {
  com::PrepareComThread(call.args.ThreadNumber() == 0 ? com::Apartment::kMainScript : com::Apartment::kWorker);
}

// Sets the COM failure value as the result first. A caller that needs a different result
// overwrites it afterwards, as GETOLEITEM does with -1.
void ComFailure(BuiltinCall& call, const std::u16string& message) {
  call.result = com::FailureValue();
  call.engine.ReportComFailure(call.context.frame, message);
}

// CREATEOLEOBJ (progid); the browser ProgIDs give a browser of our own.
void CreateOleObj(ComFamily& family, BuiltinCall& call) {
  PrepareThread(call);
  // A ProgID that IsOwnBrowserProgId accepts starts the engine's own browser object instead of
  // asking COM. An empty result from StartBrowserObject counts as failure, and the text it wrote
  // into error is reported.
  if (IsOwnBrowserProgId(call.args.Text(0))) {
    std::u16string error;
    call.result = StartBrowserObject(&error);
    if (call.result.IsEmpty()) ComFailure(call, error);
    return;
  }
  // The object is created through family.objects(), the registry that EndOfRun releases.
  com::ObjectOutcome outcome = com::CreateObjectByProgId(call.args.Text(0), family.objects());
  if (!outcome.ok) return ComFailure(call, com::ComErrorMessage(outcome.error));
  call.result = std::move(outcome.value);
}

// The caller has already upper-cased the title, so the upper-case suffixes match. The first
// occurrence of each suffix is removed, then blanks are trimmed: "NEWS PAGE - INTERNET EXPLORER"
// becomes "NEWS PAGE".
std::u16string WithoutBrowserSuffixes(std::u16string title) {
  for (const std::u16string_view suffix : {u" - MICROSOFT INTERNET", u" - WINDOWS INTERNET", u" - INTERNET EXPLORER"}) {
    const size_t at = title.find(suffix);
    if (at != std::u16string::npos) title.erase(at, suffix.size());
  }
  return TrimBlanks(title);
}

// The running object of `progId`, after bringing the window titled
// `title` (if any) to the front; once more after the engine's own window
// came to the front.
com::ObjectOutcome RunningAfterActivation(ComFamily& family, BuiltinCall& call, const std::u16string& progId,
                                          const std::u16string& title) {
  automation::AutomationState& windows = family.windows();
  if (!title.empty()) {
    const automation::WindowHandle window = automation::FindTopWindow(windows, call.args.ThreadNumber(), title, u"");
    if (window) {
      automation::ForceForeground(windows, window, false);
      // After activating the window, waits 20 ms and pumps messages before asking for the running
      // object.
      platform::SleepMs(20);
      PumpMessages(20);
    }
  }
  com::ObjectOutcome outcome = com::RunningObject(progId, family.objects());
  if (outcome.ok) return outcome;
  // The second attempt happens only when the registry has script windows and an engine window.
  // Otherwise the first failed outcome is returned as it is.
  if (ScriptWindows* own = family.registry().Windows(); own && own->EngineWindow()) {
    automation::ForceForeground(windows, own->EngineWindow(), true);
    outcome = com::RunningObject(progId, family.objects());
  }
  return outcome;
}

// GETACTIVEOLEOBJ (progid, title, nth)
void GetActiveOleObj(ComFamily& family, BuiltinCall& call) {
  PrepareThread(call);
  // The ProgID is trimmed and upper-cased, so the comparisons below do not depend on case or
  // surrounding blanks.
  const std::u16string progId = UpperCase(TrimBlanks(call.args.Text(0)));
  const std::u16string title = WithoutBrowserSuffixes(UpperCase(call.args.Text(1)));
  const int64_t nth = call.args.Integer(2);
  com::ObjectOutcome outcome;
  if (progId.empty()) {
    outcome = com::FindShellWindow(false, title, nth, family.objects());
  } else if (progId.find(u"INTERNETEXPLORER.APPLICATION") != std::u16string::npos) {
    outcome = com::FindShellWindow(true, title, nth, family.objects());
  } else if (progId == u"MSEDGE.APPLICATION.2") {
    outcome = com::ObjectOutcome{};  // the browser's window search needs a browser this build cannot reach
  } else {
    outcome = RunningAfterActivation(family, call, progId, title);
  }
  // Every failure reports the bare COM error text, not the error carried in outcome.
  if (!outcome.ok) return ComFailure(call, std::u16string(com::kComErrorBare));
  call.result = std::move(outcome.value);
}

// GETOLEITEM (object expression): the items into ALL_OLE_ITEM, the count
// as the result; -1 when the object has none to give.
void GetOleItem(ComFamily&, BuiltinCall& call) {
  PrepareThread(call);
  const std::u16string arrayName = call.ListArray(u"ALL_OLE_ITEM");
  // GETOLEITEM's first argument arrives as source text (it is on kUnevaluatedFirst), so it is
  // evaluated here. If that evaluation fails, the call is marked failed and no COM failure is
  // reported.
  const lang::EvalOutcome object = lang::EvaluateExpression(call.args.Text(0), call.context);
  if (object.failed) {
    call.failed = true;
    return;
  }
  const com::MemberOutcome items =
      com::EnumerateIntoArray(object.value, arrayName, call.context.store, call.context.frame);
  if (!items.ok) {
    ComFailure(call, items.message);
    // -1 replaces the failure value that ComFailure set.
    call.result = Value::Int32(-1);
    return;
  }
  call.result = items.value;
}

// OLEEVENT (object, interface, event, function)
void OleEvent(ComFamily& family, BuiltinCall& call) {
  // Only the main script thread (number 0) may use OLEEVENT. Any other thread gets a script error.
  if (call.args.ThreadNumber() != 0)
    return call.Error(Msg(u"OleEvent: スレッドからの使用はできません", u"OleEvent: Can not be used from the thread"));
  PrepareThread(call);
  const Value& object = call.args.ValueAt(0);
  // A browser of our own tells its events over the browser's protocol.
  const bool ownBrowser = IsBrowserEventSource(object);
  // An interface argument that is blank after trimming disconnects this object's events instead of
  // connecting new ones.
  if (TrimBlanks(call.args.Text(1)).empty()) {
    if (ownBrowser) DisconnectBrowserEvents(&object);
    else family.events().Disconnect(&object);
    return;
  }
  // The handler's name is upper-cased and resolved to a full name and module. A name that cannot
  // be resolved is a script error, not a COM failure.
  const std::u16string function = UpperCase(TrimBlanks(call.args.Text(3)));
  std::u16string fullName, module;
  if (!call.engine.ResolveFunction(function, call.context.frame, fullName, module))
    return call.Error(Msg(u"指定関数がありません:", u"") + function + Msg(u"", u":No specified function"));
  if (ownBrowser) {
    // Browser events are routed to the same RunEventHandler as COM events, so their handlers see
    // EVENT_ID and EVENT_PRM in the same way.
    const auto runner = [&family](const std::u16string& context, const std::u16string& handler,
                                  std::vector<Value>& parameters, int32_t id) {
      family.RunEventHandler(context, handler, parameters, id);
    };
    if (!RouteBrowserEvent(object, call.args.Text(1), call.args.Text(2), fullName, module, runner))
      call.Error(Msg(u"イベントの取得が出来ませんでした", u"Event was not able to be acquired"));
    return;
  }
  std::u16string error;
  switch (family.events().Connect(object, call.args.Text(1), call.args.Text(2), fullName, module, error)) {
    case com::EventSinks::Result::kConnected: return;
    case com::EventSinks::Result::kEventNotFound:
      return call.Error(Msg(u"イベントの取得が出来ませんでした", u"Event was not able to be acquired"));
    case com::EventSinks::Result::kFailed: return ComFailure(call, com::ComErrorMessage(error));
  }
}

// DROPFILE (id, [x, y,] folder, file, file...)
void DropFile(ComFamily& family, BuiltinCall& call) {
  // An ID with no window returns quietly and leaves the result untouched.
  const automation::WindowHandle window = family.windows().ids().WindowOfId(call.args.Integer(0));
  if (!window) return;
  // Every argument after the ID, arrays giving their elements.
  std::vector<Value> values;
  // DROPFILE's arguments from the second on arrive as source text (kUnevaluatedFromSecond). Each
  // one is resolved as an array or a plain value, and arguments that resolve as Unusable are
  // skipped.
  for (size_t i = 1; i < call.site.arguments.size(); ++i) {
    ArrayReference reference;
    switch (ResolveArrayReference(call, call.site.arguments[i].text, reference,
                                  {.wholeTwoDimensional = true, .scalarAllowed = true})) {
      case Resolved::Failed: call.failed = true; return;
      case Resolved::Unusable: continue;
      case Resolved::Ok: break;
    }
    std::vector<Value> elements;
    if (ReadElements(call, reference, elements)) values.insert(values.end(), elements.begin(), elements.end());
  }
  com::DropRequest request;
  request.window = reinterpret_cast<HWND>(window);
  size_t first = 0;
  // Coordinates are assumed only when the first two values are numbers and the first is not a
  // boolean. For example, (id, 100, 200, "dir", "a.txt") drops at 100,200, while (id, "dir",
  // "a.txt") does not use a point.
  if (values.size() >= 2 && values[0].IsNumeric() && values[1].IsNumeric() && !values[0].IsBool()) {
    request.atPoint = true;
    request.x = static_cast<int>(*lang::ToDouble(values[0]));
    request.y = static_cast<int>(*lang::ToDouble(values[1]));
    first = 2;
  }
  // The first remaining value is the folder, trimmed. Each later value that is blank after
  // trimming is skipped, and the others are added as file names without trimming.
  for (size_t i = first; i < values.size(); ++i) {
    const std::u16string text = lang::ValueToText(values[i]);
    if (i == first) request.folder = TrimBlanks(text);
    else if (!TrimBlanks(text).empty()) request.files.push_back(text);
  }
  std::u16string error;
  if (!com::DropFiles(request, error)) call.Error(u"DropFile:" + error);
}

using ComFunction = void (*)(ComFamily& family, BuiltinCall& call);
struct NamedComFunction {
  std::u16string_view name;
  ComFunction function;
};
// Each name is registered under the code that BuiltinCode gives for it.
constexpr NamedComFunction kFunctions[] = {
    {u"CREATEOLEOBJ", CreateOleObj}, {u"GETACTIVEOLEOBJ", GetActiveOleObj}, {u"GETOLEITEM", GetOleItem},
    {u"OLEEVENT", OleEvent},         {u"DROPFILE", DropFile},
};

}  // namespace

void ComFamily::EndOfRun() {
  events_.Disconnect(nullptr);
  objects_->ReleaseAll();
}

void ComFamily::RunEventHandler(const std::u16string& module, const std::u16string& function,
                                std::vector<Value>& parameters, int32_t eventId) {
  // Without an engine no handler runs, and the parameters stay as the event supplied them.
  lang::TUScript* engine = registry_.Engine();
  if (!engine) return;
  // EVENT_PRM starts as an array of the event's parameters. If the handler succeeds and EVENT_PRM
  // is still an array, its elements are copied back into the parameters up to the shorter length.
  // With 3 parameters and a handler that leaves 2 elements, only the first 2 change.
  std::vector<lang::HandlerLocal> locals{{u"EVENT_ID", Value::Int32(eventId)}, {u"EVENT_PRM", Value::ArrayOf(parameters)}};
  if (!engine->RunHandler(function, module, locals)) return;
  const Value& changed = locals[1].value;
  if (!changed.IsArray()) return;
  const std::vector<Value>& elements = changed.ArrayElements();
  for (size_t i = 0; i < parameters.size() && i < elements.size(); ++i) parameters[i] = elements[i];
}

ComFamily& RegisterComFunctions(BuiltinRegistry& registry, AutomationFamily& windows) {
  // The registry takes ownership of the family. The reference it returns is captured by every
  // registered lambda.
  ComFamily& family = registry.AddFamily(std::make_unique<ComFamily>(registry, windows));
  for (const NamedComFunction& f : kFunctions)
    registry.Register(BuiltinCode(f.name), [&family, function = f.function](BuiltinCall& call) { function(family, call); });
  return family;
}

}  // namespace orba::builtins
