/*
 * Dispatches built-in calls. Call sends numeric built-ins to CallMathBuiltin and every other code
 * to RunRegistered. RunRegistered records main-thread timing, runs PrepareArguments into an
 * ArgumentFrame, then calls the registered function through a BuiltinCall. Exceptions a built-in
 * raises become reported errors, and the refusal paths return the number 0 with the failed flag
 * set. The start-of-run, end-of-thread, timer and end-of-run notices are forwarded to every family
 * in the order the families were added.
 */
#include "engine/builtins/builtin_registry.h"

#include <cmath>
#include <new>
#include <string>

#include "engine/builtins/builtin_errors.h"
#include "engine/builtins/special_variables.h"
#include "engine/common/message_language.h"
#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/run/expression_eval.h"
#include "engine/lang/data/number_text.h"
#include "engine/platform/platform.h"

namespace orba::builtins {
namespace {

#ifdef _WIN32
// This chooses the message for a built-in that has no function. Off Windows, a family outside the
// portable set is reported as unavailable on this platform rather than as not yet available.
constexpr bool kWindowsBuild = true;
#else
constexpr bool kWindowsBuild = false;
#endif

// The two arguments whose text form is not the value's: the first of
// XLCLOSE keeps its source text for an object, and the first of VARTYPE has
// none (VARTYPE reads the value itself).
bool SpecialText(int code, int position, const lang::Value& value, const std::u16string& source,
                 std::u16string& text) {
  static const int kXlClose = BuiltinCode(u"XLCLOSE");
  static const int kVarType = BuiltinCode(u"VARTYPE");
  if (position != 0) return false;
  // When XLCLOSE is given an object, its first argument keeps the text as written in the call, not
  // the object's identity number.
  if (code == kXlClose && value.IsObjectKind()) {
    text = source;
    return true;
  }
  // Marking VARTYPE's text as known and empty stops ArgumentFrame from ever building a text form
  // for its first argument.
  if (code == kVarType) {
    text.clear();
    return true;
  }
  return false;
}

lang::CallOutcome Refused() { return lang::CallOutcome{lang::Value::Number(0), true}; }

}  // namespace

// Registers STOPFORM, LOCKHARD and LOCKHARDEX as functions that do nothing, so they return the
// empty text BuiltinCall starts with. A later Register for the same code replaces them.
BuiltinRegistry::BuiltinRegistry() {
  // Accepted and without effect in this program: they return the empty text.
  for (const char16_t* name : {u"STOPFORM", u"LOCKHARD", u"LOCKHARDEX"}) Register(BuiltinCode(name), [](BuiltinCall&) {});
}

void BuiltinRegistry::AttachEngine(lang::TUScript& engine) {
  engine_ = &engine;
  engine.SetBuiltins(this);
}

void BuiltinRegistry::Register(int code, Function function) {
  // Codes outside 0 .. kBuiltinCount-1, such as the -1 of an unknown name, are dropped without
  // notice. Registering a code twice keeps the last function.
  if (code >= 0 && code < kBuiltinCount) functions_[static_cast<size_t>(code)] = std::move(function);
}

int BuiltinRegistry::Find(std::u16string_view upperName) const { return BuiltinCode(upperName); }

int BuiltinRegistry::MinimumArguments(int code) const {
  if (code < 0 || code >= kBuiltinCount) return -1;
  return kBuiltinRows[static_cast<size_t>(code)].minimumArguments;
}

lang::ArgumentPassing BuiltinRegistry::PassingOf(int code, int position) const {
  if (code < 0 || code >= kBuiltinCount || position < 0) return lang::ArgumentPassing::kValue;
  return kBuiltinRows[static_cast<size_t>(code)].PassingAt(position);
}

double BuiltinRegistry::LookupNumericName(std::u16string_view name) const { return LookupNumericSpecial(name); }

std::u16string BuiltinRegistry::LookupTextName(std::u16string_view name) const {
  return LookupTextSpecial(name, engine_);
}

BuiltinRegistry::PassOutcome BuiltinRegistry::PrepareArguments(int code, const lang::CallSite& call,
                                                               lang::EvalContext& context, ArgumentFrame& args) {
  const BuiltinRow& row = kBuiltinRows[static_cast<size_t>(code)];
  args.threadNumber_ = context.threadNumber;

  // The text after the last comma is no argument when it is blank: "F(a,)"
  // has one argument, "F(a,,)" two.
  size_t given = call.arguments.size();
  if (given > 0 && call.arguments[given - 1].text.empty()) --given;
  // The kMaxArguments (36) check comes after the trailing blank is cut, so 36 arguments followed
  // by a trailing comma still pass.
  if (given > static_cast<size_t>(kMaxArguments)) {
    context.hooks.ReportError(context.frame, Msg(u"Error: 関数への引数が多すぎます",
                                                 u"Error: There are too many arguments to the Function"));
    return PassOutcome::kFailed;
  }

  for (size_t i = 0; i < given; ++i) {
    const int position = static_cast<int>(i);
    const lang::CallArgument& argument = call.arguments[i];
    ArgumentFrame::Entry& entry = args.Add();
    const lang::ArgumentPassing passing = row.PassingAt(position);
    // Arguments passed as a name, a written name or source text are never evaluated. Their text is
    // stored as written, and ValueAt gives EMPTY for them.
    const bool asWritten = passing == lang::ArgumentPassing::kName ||
                           passing == lang::ArgumentPassing::kWrittenName ||
                           passing == lang::ArgumentPassing::kSource;
    if (asWritten || argument.text.empty()) {
      // A variable's name, or an omitted argument (the empty text).
      entry.text = argument.text;
      entry.textKnown = true;
    } else {
      lang::EvalOutcome outcome;
      // Only a one-character key text is rewritten: SCKEY(id, A) evaluates VK_A, while a longer
      // text such as VK_RETURN is evaluated as it stands.
      if (passing == lang::ArgumentPassing::kKey && argument.text.size() == 1) {
        // A key named by its character: A stands for VK_A.
        outcome = lang::EvaluateExpression(u"VK_" + argument.text, context);
      } else {
        outcome = lang::EvaluateArgument(argument, context);
      }
      // An evaluation error stops the pass at this argument, and the arguments after it are not
      // evaluated.
      if (outcome.failed) return PassOutcome::kFailed;
      entry.value = std::move(outcome.value);
      // For any other argument the text stays unknown here. It is built from the value only if the
      // type check or the built-in asks for it.
      entry.textKnown = SpecialText(code, position, entry.value, argument.text, entry.text);
    }
    const TextRule accepts = row.TextRuleAt(position);
    // The type check by letter: 'n' needs a number, 'e' takes a number or the empty text, and any
    // other letter accepts any text. For example, "abc" at an 'n' position reports "Definition is
    // wrong: abc" and the built-in does not run.
    if (accepts != TextRule::kText && !args.IsNumber(position) &&
        (accepts == TextRule::kNumber || !args.Text(position).empty())) {
      const std::u16string& text = args.Text(position);
      context.hooks.ReportError(context.frame, Msg(text + u": 定義が間違っています", u"Definition is wrong: " + text));
      return PassOutcome::kFailed;
    }
    // A stop request is checked after each argument, so a long argument list ends early without
    // running the built-in.
    if (context.hooks.IsStopping()) return PassOutcome::kStopped;
  }
  return PassOutcome::kRun;
}

lang::CallOutcome BuiltinRegistry::Call(int code, const lang::CallSite& call, lang::EvalContext& context) {
  if (code < 0 || code >= kBuiltinCount) return Refused();
  // A BuiltinException is how a family raises its error; any other
  // exception is a defect and goes on to the engine's internal-error report.
  try {
    // Numeric built-ins skip the registered functions, the argument pass and the timing, and use
    // this registry's floating-point control word.
    if (IsMathBuiltin(code)) return CallMathBuiltin(code, call, context, floatControl_);
    return RunRegistered(code, call, context);
  } catch (const BuiltinException& e) {
    // Only BuiltinException and bad_alloc are caught here; any other exception propagates to the
    // caller.
    context.hooks.ReportError(context.frame, std::u16string(kBuiltinExceptionPrefix) + e.message);
  } catch (const std::bad_alloc&) {
    context.hooks.ReportError(context.frame, std::u16string(kBuiltinExceptionPrefix) +
                                                 Msg(u"メモリが足りません", u"Out of memory"));
  }
  return Refused();
}

lang::CallOutcome BuiltinRegistry::RunRegistered(int code, const lang::CallSite& call, lang::EvalContext& context) {
  const Function& function = functions_[static_cast<size_t>(code)];
  if (!function) {
    const BuiltinRow& row = kBuiltinRows[static_cast<size_t>(code)];
    const std::u16string name(row.name);
    if (!kWindowsBuild && !IsPortableFamily(row.family)) {
      context.hooks.ReportError(context.frame, Msg(name + u": この環境では使えません (Windows 専用の関数です)",
                                                   name + u": not available on this platform"));
    } else {
      context.hooks.ReportError(context.frame, Msg(u"組み込み関数 " + name + u" はまだ使えません",
                                                   u"Built-in function not available yet: " + name));
    }
    return Refused();
  }

  // Calls on the main thread keep the time between built-ins for the wait
  // arguments of the mouse and keyboard functions.
  const bool mainThread = context.threadNumber == 0;
  if (mainThread) {
    // Example: the last built-in ended at tick 10000 and this call starts at 10250, so the idle
    // time is 250. A gap of 3000 is held to 999, and a negative gap gives 0.
    const int64_t idle = static_cast<int64_t>(platform::TickCountMs()) - static_cast<int64_t>(LastBuiltinEnd());
    idleBeforeCall_.store(static_cast<int>(idle < 0 ? 0 : idle >= 1000 ? 999 : idle), std::memory_order_relaxed);
  }
  // The destructor stamps the end tick on every way out of this function, including a failed pass,
  // a stop and an exception from the built-in.
  struct EndStamp {
    std::atomic<uint64_t>* end;
    ~EndStamp() {
      if (end) end->store(platform::TickCountMs(), std::memory_order_relaxed);
    }
  } endStamp{mainThread ? &lastBuiltinEnd_ : nullptr};

  ArgumentFrame args;
  switch (PrepareArguments(code, call, context, args)) {
    case PassOutcome::kRun: break;
    case PassOutcome::kFailed: return Refused();
    // A stopped pass reports failure with the empty text instead of the number 0.
    case PassOutcome::kStopped: return lang::CallOutcome{lang::Value::String(std::u16string()), true};
  }
  // When no engine is attached, the context's hooks object is taken as the engine.
  lang::TUScript& engine = engine_ ? *engine_ : static_cast<lang::TUScript&>(context.hooks);
  BuiltinCall builtin{engine, context, call, args};
  function(builtin);
  return lang::CallOutcome{std::move(builtin.result), builtin.failed};
}

void BuiltinRegistry::MarkBuiltinEnd() { lastBuiltinEnd_.store(platform::TickCountMs(), std::memory_order_relaxed); }

void BuiltinRegistry::StartOfRun() {
  for (auto& family : families_) family->StartOfRun();
}

void BuiltinRegistry::EndOfThread(int threadNumber) {
  for (auto& family : families_) family->EndOfThread(threadNumber);
}

void BuiltinRegistry::HostTimerTick() {
  for (auto& family : families_) family->HostTimerTick();
}

void BuiltinRegistry::EndOfRun() {
  for (auto& family : families_) family->EndOfRun();
  // Every run starts with the same floating-point control word.
  floatControl_.Set(0);
}

}  // namespace orba::builtins
