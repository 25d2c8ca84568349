#include "engine/builtins/builtin_registry.h"

#include <cmath>
#include <exception>
#include <new>
#include <string>

#include "engine/builtins/builtin_errors.h"
#include "engine/builtins/builtin_rules.h"
#include "engine/builtins/special_variables.h"
#include "engine/common/message_language.h"
#include "engine/common/utf.h"
#include "engine/lang/engine.h"
#include "engine/lang/expression_eval.h"
#include "engine/lang/number_text.h"
#include "engine/platform/platform.h"

namespace orba::builtins {
namespace {

#ifdef _WIN32
constexpr bool kWindowsBuild = true;
#else
constexpr bool kWindowsBuild = false;
#endif

std::u16string Decimal(int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The text form of an evaluated argument, by the kind of its value.
std::u16string ArgumentText(int code, int position, const lang::Value& value, const std::u16string& source) {
  static const int kXlClose = BuiltinCode(u"XLCLOSE");
  static const int kVarType = BuiltinCode(u"VARTYPE");
  // A Boolean gives its stored word: TRUE "1", a COM server's true "-1".
  if (value.IsBool()) return Decimal(value.BooleanWordValue());
  if (value.IsNull()) return std::u16string(1, u'\0');
  if (value.IsObjectKind()) {
    if (code == kXlClose && position == 0) return source;
    const lang::ComObject* object = value.ObjectPointer();
    return Decimal(object ? static_cast<int64_t>(object->Identity()) : 0);
  }
  if (value.IsError()) return u"ERROR";
  // VARTYPE reads the value itself; its text would only cost time.
  if (code == kVarType && position == 0) return {};
  return lang::ValueToText(value, lang::TextForm::Plain);
}


lang::CallOutcome Refused() { return lang::CallOutcome{lang::Value::Number(0), true}; }

}  // namespace

BuiltinRegistry::BuiltinRegistry() {
  // Accepted and without effect in this program: they return the empty text.
  for (const char16_t* name : {u"STOPFORM", u"LOCKHARD", u"LOCKHARDEX"}) Register(BuiltinCode(name), [](BuiltinCall&) {});
}

void BuiltinRegistry::AttachEngine(lang::TUScript& engine) {
  engine_ = &engine;
  engine.SetBuiltins(this);
}

void BuiltinRegistry::Register(int code, Function function) {
  if (code >= 0 && code < kBuiltinCount) functions_[static_cast<size_t>(code)] = std::move(function);
}

int BuiltinRegistry::Find(std::u16string_view upperName) const { return BuiltinCode(upperName); }

int BuiltinRegistry::MinimumArguments(int code) const {
  if (code < 0 || code >= kBuiltinCount) return -1;
  return RuleOf(code).minimumArguments;
}

double BuiltinRegistry::LookupNumericName(std::u16string_view name) const { return LookupNumericSpecial(name); }

std::u16string BuiltinRegistry::LookupTextName(std::u16string_view name) const {
  return LookupTextSpecial(name, engine_);
}

void BuiltinRegistry::FillNumberForms(ArgumentFrame& args, size_t i) {
  const std::u16string& text = args.texts_[i];
  if (!lang::IsNumericText(text, false, true)) return;
  args.isNumber_[i] = true;
  const std::optional<double> number = lang::ParseNumberText(text);
  if (!number) return;  // a failed conversion leaves the slot at 0
  args.numbers_[i] = *number;
  if (const std::optional<int64_t> whole = lang::TruncateToInt64(*number)) args.integers_[i] = *whole;
}

BuiltinRegistry::PassOutcome BuiltinRegistry::PrepareArguments(int code, const lang::CallSite& call,
                                                               lang::EvalContext& context, ArgumentFrame& args) {
  static const int kScKey = BuiltinCode(u"SCKEY");
  const BuiltinRule& rule = RuleOf(code);
  args.threadNumber_ = context.threadNumber;

  // The text after the last comma is no argument when it is blank: "F(a,)"
  // has one argument, "F(a,,)" two.
  size_t given = call.arguments.size();
  if (given > 0 && call.arguments[given - 1].text.empty()) --given;
  if (given > static_cast<size_t>(kMaxArguments)) {
    context.hooks.ReportError(context.frame, Msg(u"Error: 関数への引数が多すぎます",
                                                 u"Error: There are too many arguments to the Function"));
    return PassOutcome::kFailed;
  }

  for (size_t i = 0; i < given; ++i) {
    const int position = static_cast<int>(i);
    const lang::CallArgument& argument = call.arguments[i];
    args.count_ = position + 1;
    if (rule.IsUnevaluated(position) || argument.text.empty()) {
      // A variable's name, or an omitted argument (the empty text).
      args.texts_[i] = argument.text;
    } else {
      lang::EvalOutcome outcome;
      try {
        if (code == kScKey && i >= 1 && argument.text.size() == 1) {
          // SCKEY names a key by its character: A stands for VK_A.
          outcome = lang::EvaluateExpression(u"VK_" + argument.text, context);
        } else {
          outcome = lang::EvaluateArgument(argument, context);
        }
      } catch (const std::exception&) {
        context.hooks.ReportError(context.frame, u"SyntaxError-20");
        return PassOutcome::kFailed;
      }
      if (outcome.failed) return PassOutcome::kFailed;
      args.texts_[i] = ArgumentText(code, position, outcome.value, argument.text);
      args.values_[i] = std::move(outcome.value);
    }
    FillNumberForms(args, i);
    if (!args.isNumber_[i]) {
      const TextRule accepts = rule.TextRuleAt(position);
      if (accepts == TextRule::kNumber || (accepts == TextRule::kEmptyOnly && !args.texts_[i].empty())) {
        context.hooks.ReportError(context.frame, Msg(args.texts_[i] + u": 定義が間違っています",
                                                     u"Definition is wrong: " + args.texts_[i]));
        return PassOutcome::kFailed;
      }
    }
    if (context.hooks.IsStopping()) return PassOutcome::kStopped;
  }
  return PassOutcome::kRun;
}

lang::CallOutcome BuiltinRegistry::Call(int code, const lang::CallSite& call, lang::EvalContext& context) {
  if (code < 0 || code >= kBuiltinCount) return Refused();
  try {
    if (IsMathBuiltin(code)) return CallMathBuiltin(code, call, context, floatControl_);
    return RunRegistered(code, call, context);
  } catch (const BuiltinException& e) {
    context.hooks.ReportError(context.frame, std::u16string(kBuiltinExceptionPrefix) + e.message);
  } catch (const std::bad_alloc&) {
    context.hooks.ReportError(context.frame, std::u16string(kBuiltinExceptionPrefix) +
                                                 Msg(u"メモリが足りません", u"Out of memory"));
  } catch (const std::exception& e) {
    context.hooks.ReportError(context.frame, std::u16string(kBuiltinExceptionPrefix) + Utf8ToUtf16(e.what()));
  }
  return Refused();
}

lang::CallOutcome BuiltinRegistry::RunRegistered(int code, const lang::CallSite& call, lang::EvalContext& context) {
  const Function& function = functions_[static_cast<size_t>(code)];
  if (!function) {
    const std::u16string name(kBuiltinNames[static_cast<size_t>(code)]);
    if (!kWindowsBuild && !IsPortableFamily(RuleOf(code).family)) {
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
    const int64_t idle = static_cast<int64_t>(platform::TickCountMs()) - static_cast<int64_t>(LastBuiltinEnd());
    idleBeforeCall_.store(static_cast<int>(idle < 0 ? 0 : idle >= 1000 ? 999 : idle), std::memory_order_relaxed);
  }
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
    case PassOutcome::kStopped: return lang::CallOutcome{lang::Value::String(std::u16string()), true};
  }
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

void BuiltinRegistry::EndOfRun() {
  for (auto& family : families_) family->EndOfRun();
  // Every run starts with the same floating-point control word.
  floatControl_.Set(0);
}

}  // namespace orba::builtins
