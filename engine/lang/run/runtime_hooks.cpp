/*
 * Default runtime hooks: a reported error is counted on the frame and then thrown as a
 * ScriptError, a call reports "SyntaxError-25" and abandons, a member read abandons with 0, and
 * the checks accept everything with 1.
 */
#include "engine/lang/run/runtime_hooks.h"

#include "engine/lang/data/frame.h"
#include "engine/lang/run/script_error.h"

namespace orba::lang {

void RuntimeHooks::ReportError(THensuFmt& frame, const std::u16string& message) {
  // Counted before OnError so the count holds even when OnError throws.
  ++frame.reportedErrors;
  OnError(frame, message);
}

const ScriptOptions& RuntimeHooks::Options() const {
  // One shared default options object, built on first use.
  static const ScriptOptions defaults;
  return defaults;
}

CallOutcome RuntimeHooks::CallFunction(const CallSite&, EvalContext& context) {
  ReportError(context.frame, u"SyntaxError-25");
  return CallOutcome{Value::Number(0), true};
}

CallOutcome RuntimeHooks::GetComMember(std::u16string_view, EvalContext&) {
  return CallOutcome{Value::Number(0), true};
}

Value RuntimeHooks::CheckName(const NameRef&, EvalContext&) { return Value::Number(1); }

CallOutcome RuntimeHooks::CheckCall(const CallSite&, EvalContext&) {
  return CallOutcome{Value::Number(1), false};
}

Value RuntimeHooks::CheckComMember(std::u16string_view, EvalContext&) { return Value::Number(1); }

void RuntimeHooks::OnError(THensuFmt&, const std::u16string& message) { throw ScriptError(message); }

}  // namespace orba::lang
