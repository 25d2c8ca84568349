#include "engine/builtins/builtin_registry.h"

#include <cmath>

#include "engine/common/message_language.h"
#include "engine/lang/engine.h"
#include "engine/lang/expression_eval.h"
#include "engine/lang/number_text.h"

namespace orba::builtins {

BuiltinRegistry::BuiltinRegistry() = default;

void BuiltinRegistry::Register(int code, Function function) {
  if (code >= 0 && code < kBuiltinCount) functions_[static_cast<size_t>(code)] = std::move(function);
}

int BuiltinRegistry::Find(std::u16string_view upperName) const { return BuiltinCode(upperName); }

bool BuiltinRegistry::PrepareArguments(int code, const lang::CallSite& call, lang::EvalContext& context,
                                       ArgumentFrame& args) {
  args.threadNumber = context.threadNumber;
  for (const lang::CallArgument& argument : call.arguments) {
    if (args.count >= kMaxArguments) {
      context.hooks.ReportError(context.frame, Msg(u"Error: 関数への引数が多すぎます",
                                                   u"Error: There are too many arguments to the Function"));
      return false;
    }
    const int i = args.count++;
    lang::EvalOutcome outcome = lang::EvaluateArgument(argument, context);
    if (outcome.failed || context.hooks.IsStopping()) return false;
    args.texts[static_cast<size_t>(i)] = lang::ValueToText(outcome.value, lang::TextForm::Plain);
    if (i < 2) args.values[static_cast<size_t>(i)] = std::move(outcome.value);
    const std::u16string& text = args.texts[static_cast<size_t>(i)];
    if (lang::IsNumericText(text, false, true)) {
      const double number = lang::TextToNumber(text);
      args.isNumber[static_cast<size_t>(i)] = true;
      args.numbers[static_cast<size_t>(i)] = number;
      args.integers[static_cast<size_t>(i)] = std::isfinite(number) ? static_cast<int64_t>(std::trunc(number)) : 0;
    }
  }
  (void)code;
  return true;
}

lang::CallOutcome BuiltinRegistry::Call(int code, const lang::CallSite& call, lang::EvalContext& context) {
  const Function& function = functions_[static_cast<size_t>(code)];
  if (!function) {
    const std::u16string name(kBuiltinNames[static_cast<size_t>(code)]);
    context.hooks.ReportError(context.frame, Msg(u"組み込み関数 " + name + u" はまだ使えません",
                                                 u"Built-in function not available yet: " + name));
    return lang::CallOutcome{lang::Value::Number(0), true};
  }
  ArgumentFrame args;
  if (!PrepareArguments(code, call, context, args)) return lang::CallOutcome{lang::Value::Number(0), true};
  BuiltinCall builtin{static_cast<lang::TUScript&>(context.hooks), context, call, args};
  function(builtin);
  return lang::CallOutcome{std::move(builtin.result), builtin.failed};
}

void BuiltinRegistry::EndOfRun() {
  for (auto& family : families_) family->EndOfRun();
}

}  // namespace orba::builtins
