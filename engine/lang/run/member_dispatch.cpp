// Member accesses on objects: the executor, the evaluator, the call dispatch
// and the checks pass hand the access's text to the object layer
// (ObjectMembers) here, and a failure of the object is reported as a COM
// failure of the calling script thread.
#include "engine/common/message_language.h"
#include "engine/lang/run/engine.h"

namespace orba::lang {
namespace {

void ReportUnavailable(TUScript& engine, THensuFmt& frame, std::u16string_view text) {
  engine.ReportError(frame, Msg(u"COMオブジェクトはこの環境では使えません: ", u"COM objects are not available here: ") +
                                std::u16string(text));
}

}  // namespace

CallOutcome TUScript::RunMember(ObjectMembers::Form form, std::u16string_view text, const Value* assigned,
                                EvalContext& context) {
  if (IsStopping()) return CallOutcome{Value::Number(0), true};
  ObjectMembers* members = builtins_ ? builtins_->Members() : nullptr;
  if (!members) {
    ReportUnavailable(*this, context.frame, text);
    return CallOutcome{Value::Number(0), true};
  }
  ObjectMembers::Outcome outcome = members->Run(form, text, assigned, context);
  if (outcome.failure) ReportComFailure(context.frame, *outcome.failure);
  return CallOutcome{std::move(outcome.value), outcome.abandoned};
}

CallOutcome TUScript::GetComMember(std::u16string_view access, EvalContext& context) {
  return RunMember(ObjectMembers::Form::kRead, access, nullptr, context);
}

bool TUScript::CollectionItems(const Value& object, std::vector<Value>& items, EvalContext& context) {
  ObjectMembers* members = builtins_ ? builtins_->Members() : nullptr;
  if (!members) {
    ReportUnavailable(*this, context.frame, u"FOR-IN");
    return false;
  }
  ObjectMembers::Outcome outcome = members->Items(object, items);
  if (outcome.failure) ReportComFailure(context.frame, *outcome.failure);
  return !outcome.failure && !outcome.abandoned;
}

void TUScript::CheckMember(ObjectMembers::Form form, std::u16string_view text, EvalContext& context) {
  ObjectMembers* members = builtins_ ? builtins_->Members() : nullptr;
  if (!members) return;  // the run reports it
  std::vector<std::u16string> expressions;
  if (std::optional<std::u16string> message = members->Check(form, text, expressions)) {
    ReportError(context.frame, *message);
    return;
  }
  for (const std::u16string& expression : expressions) CheckExpressionText(expression, context, false, nullptr);
}

Value TUScript::CheckComMember(std::u16string_view access, EvalContext& context) {
  CheckMember(ObjectMembers::Form::kRead, access, context);
  return Value::Number(1);
}

}  // namespace orba::lang
