// IEGETDATA, IESETDATA, IELINK, IEGETSRC, IESETSRC and IEGETFRAME: the
// browser functions on a browser object (browser_object.h). They never
// raise a script error: not found, disabled or a browser that has gone
// give empty or FALSE.
#include <map>
#include <memory>
#include <mutex>

#include "browser/os/program.h"
#include "engine/builtins/browser/browser_functions.h"
#include "engine/builtins/browser/browser_object.h"
#include "engine/builtins/builtin_registry.h"
#include "engine/common/pump.h"
#include "engine/lang/run/engine.h"

namespace orba::builtins {

using lang::Value;

namespace {

// The value FOM_GETVALUE gives: no value filter, list boxes by option value.
constexpr char16_t kFomGetValue[] = u"-59999999";

// The per-thread contexts of the browser functions; the browsers a run
// started end with it.
class BrowserFamily : public BuiltinFamily {
 public:
  explicit BrowserFamily(BuiltinRegistry& registry) : registry_(registry) {}

  browser::BrowserContext& Context(int threadNumber) {
    std::lock_guard<std::mutex> hold(lock_);
    browser::BrowserContext& c = contexts_[threadNumber];
    if (!c.pump) {
      c.pump = [] { PumpMessages(10); };
      c.moveCursor = [](int x, int y) { browser::os::MoveCursor(x, y); };
      c.stopRequested = [this] {
        const lang::TUScript* engine = registry_.Engine();
        return engine != nullptr && engine->IsStopping();
      };
    }
    return c;
  }

  // A page action of the main script waits on the browser, often without
  // processing messages: the window work of script threads meanwhile does
  // not wait for it (it is done on their own threads).
  void Run(void (*function)(BrowserFamily&, BuiltinCall&), BuiltinCall& call) {
    lang::TUScript* engine = call.args.ThreadNumber() == 0 ? registry_.Engine() : nullptr;
    struct Waiting {
      lang::TUScript* engine;
      explicit Waiting(lang::TUScript* e) : engine(e) {
        if (engine) engine->MainThreadWaits(true);
      }
      ~Waiting() {
        if (engine) engine->MainThreadWaits(false);
      }
    } waiting(engine);
    function(*this, call);
  }

  void EndOfRun() override {
    EndRunBrowsers();
    std::lock_guard<std::mutex> hold(lock_);
    contexts_.clear();
  }

 private:
  BuiltinRegistry& registry_;
  std::mutex lock_;
  std::map<int, browser::BrowserContext> contexts_;
};

browser::ElementQuery Query(const ArgumentFrame& a, int first) {
  browser::ElementQuery q;
  q.name = a.Text(first);
  q.value = a.Text(first + 1);
  q.fomGetValue = q.value == kFomGetValue;
  q.nth = static_cast<int>(a.Integer(first + 2));
  q.column = static_cast<int>(a.Integer(first + 3));
  return q;
}

// IESETDATA's data: Booleans and numbers are switches, everything else text.
browser::WriteData Data(const ArgumentFrame& a, int i) {
  browser::WriteData d;
  const Value& v = a.ValueAt(i);
  d.text = a.Text(i);
  if (v.IsBool()) {
    d.kind = browser::WriteData::Kind::kBool;
    d.flag = v.BooleanValue();
  } else if (v.IsIntegerKind() || v.Type() == lang::vt::kR8 || v.Type() == lang::vt::kR4) {
    d.kind = browser::WriteData::Kind::kNumber;
    d.number = a.Number(i);
  }
  return d;
}

void IeGetData(BrowserFamily& family, BuiltinCall& call) {
  const std::optional<browser::Scope> b = ScopeOf(call.args.ValueAt(0));
  if (!b) return;
  const browser::ElementData d =
      browser::GetElementData(*b, Query(call.args, 1), family.Context(call.args.ThreadNumber()));
  if (d.kind == browser::ElementData::Kind::kBool) call.result = Value::Boolean(d.flag);
  else call.result = Value::String(d.text);
}

void IeSetData(BrowserFamily& family, BuiltinCall& call) {
  call.result = Value::Boolean(false);
  const std::optional<browser::Scope> b = ScopeOf(call.args.ValueAt(0));
  if (!b) return;
  call.result = Value::Boolean(browser::SetElementData(*b, Data(call.args, 1), Query(call.args, 2),
                                                       static_cast<int>(call.args.Integer(6)),
                                                       family.Context(call.args.ThreadNumber())));
}

void IeLink(BrowserFamily& family, BuiltinCall& call) {
  call.result = Value::Boolean(false);
  const std::optional<browser::Scope> b = ScopeOf(call.args.ValueAt(0));
  if (!b) return;
  call.result = Value::Boolean(browser::ClickLink(*b, call.args.Text(1), static_cast<int>(call.args.Integer(2)),
                                                  call.args.Integer(3) != 0, family.Context(call.args.ThreadNumber())));
}

void IeGetSrc(BrowserFamily& family, BuiltinCall& call) {
  const std::optional<browser::Scope> b = ScopeOf(call.args.ValueAt(0));
  if (!b) return;
  call.result = Value::String(browser::GetElementSource(*b, call.args.Text(1), static_cast<int>(call.args.Integer(2)),
                                                        family.Context(call.args.ThreadNumber())));
}

void IeSetSrc(BrowserFamily& family, BuiltinCall& call) {
  call.result = Value::Boolean(false);
  const std::optional<browser::Scope> b = ScopeOf(call.args.ValueAt(0));
  if (!b) return;
  call.result = Value::Boolean(browser::SetElementSource(*b, call.args.Text(1), call.args.Text(2),
                                                         static_cast<int>(call.args.Integer(3)),
                                                         family.Context(call.args.ThreadNumber())));
}

void IeGetFrame(BrowserFamily& family, BuiltinCall& call) {
  const std::optional<browser::Scope> b = ScopeOf(call.args.ValueAt(0));
  if (!b) return;
  const browser::FrameAnswer a = browser::GetFrame(*b, call.args.Text(1), family.Context(call.args.ThreadNumber()));
  if (!a.found) return;
  if (a.count >= 0) {
    call.result = Value::Int32(a.count);
    return;
  }
  // The frame's window shares the browser of the object it came from.
  const lang::Value& source = call.args.ValueAt(0);
  std::shared_ptr<browser::Browser> owner;
  if (const auto* o = dynamic_cast<const BrowserObject*>(source.ObjectPointer())) owner = o->Browser();
  if (const auto* o = dynamic_cast<const DomObject*>(source.ObjectPointer())) owner = o->Owner();
  if (owner) call.result = FrameWindowValue(owner, a.frame);
}

}  // namespace

void RegisterBrowserFunctions(BuiltinRegistry& registry) {
  BrowserFamily& family = registry.AddFamily(std::make_unique<BrowserFamily>(registry));
  const struct {
    std::u16string_view name;
    void (*function)(BrowserFamily&, BuiltinCall&);
  } functions[] = {
      {u"IEGETDATA", IeGetData}, {u"IESETDATA", IeSetData},   {u"IELINK", IeLink},
      {u"IEGETSRC", IeGetSrc},   {u"IESETSRC", IeSetSrc},     {u"IEGETFRAME", IeGetFrame},
  };
  for (const auto& f : functions) {
    registry.Register(BuiltinCode(f.name), [&family, function = f.function](BuiltinCall& call) { family.Run(function, call); });
  }
}

}  // namespace orba::builtins
