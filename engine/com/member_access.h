// Member accesses as the engine runs them: the text of a chain, a call
// statement or an assignment target cut once (member_syntax.h), with every
// expression it holds (heads and arguments) compiled once; each run
// evaluates those in the running frame and calls the objects
// (member_calls.h). The head of a chain is read as the language reads a
// name: the WITH value for ".Member", a module's variable for "M.X...",
// otherwise the variable (with its indices) or the object function call.
//
// A run never reports a COM failure itself: the outcome carries its
// message, and the caller sets COM_ERR_FLG and reports it unless COM_ERR_IGN
// is in force (TUScript::ReportComFailure).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/com/member_calls.h"
#include "engine/com/member_syntax.h"
#include "engine/lang/compile/expression_parser.h"
#include "engine/lang/run/runtime_hooks.h"

namespace orba::com {

class CompiledMember {
 public:
  enum class Form { kChain, kCall, kAssignment };

  // "OBJ.A.B[1].C" read as a value.
  static CompiledMember Chain(std::u16string_view text);
  // "OBJ.Path.Method(args)" (or without parentheses) called.
  static CompiledMember Call(std::u16string_view text);
  // "OBJ.Path.Prop" or "OBJ.Path.Prop[args]" / "(args)" assigned.
  static CompiledMember Assignment(std::u16string_view target);

  Form form() const { return form_; }
  // Runs the access; `assigned` is the value of an assignment.
  MemberOutcome Run(lang::EvalContext& context, const lang::Value* assigned = nullptr) const;

  // For the checks pass: the message of a malformed access (codes 107 and
  // 108, an unclosed call), and the expressions it holds.
  static std::optional<std::u16string> Check(Form form, std::u16string_view text);
  std::vector<std::u16string> Expressions() const;

 private:
  void CompileExpressions();

  Form form_ = Form::kChain;
  ChainSyntax chain_;
  CallSyntax call_;
  AssignmentSyntax assignment_;
  std::vector<lang::CompiledExpression> expressions_;  // by slot
  size_t slots_ = 0;
};

}  // namespace orba::com
