// Evaluating expressions of the language.
//
// Evaluate runs a compiled expression in the context of the running frame:
// - the frame's byte-text flag is cleared first;
// - operands are evaluated left to right; a failing part (a malformed
//   piece, a type that does not fit, MOD by zero, an overflow) gives 0 (FALSE
//   for comparisons and logical operators) and the evaluation goes on to the
//   end, so calls written after it are still made; the failure message is
//   reported once at the end ("a type isn't correct. or overflow.", in check
//   mode "expression is wrong. or a type isn't correct.") unless the failure
//   was already reported (an undefined name, ...) or the run is stopping;
// - when the frame's statement position moved during the evaluation (an
//   error inside a called function went to a TRY handler), the result is 0
//   and the evaluation fails without a message;
// - with allowShortCircuit (conditions of IFB, ELSEIF, WHILE, UNTIL) and
//   OPTION SHORTCIRCUIT, AND and OR at parenthesis depth 0 stop early, but
//   only where the operands skipped cannot change the value: OR stops when
//   the left side is not 0 and no XOR follows; AND stops its run of ANDs when
//   the left side is 0 (never in an expression holding OR, so such a
//   condition makes all its calls);
// - a double result with a fraction is rounded to 15 significant digits
//   (unless OPTION ROUNDVALUE); a string result has its escapes expanded.
#pragma once

#include <string>
#include <string_view>

#include "engine/lang/compile/expression_parser.h"
#include "engine/lang/run/runtime_hooks.h"
#include "engine/lang/data/value.h"

namespace orba::lang {

struct EvalOutcome {
  Value value;          // the number 0 when failed
  bool failed = false;  // the failure has been reported (or needed no message)
};

EvalOutcome Evaluate(const CompiledExpression& expression, EvalContext& context,
                     bool allowShortCircuit = false);
// Compiles the text and evaluates it (for texts made at run time; keep the
// compiled form, or use an ExpressionCache, for texts evaluated repeatedly).
EvalOutcome EvaluateExpression(std::u16string_view text, EvalContext& context,
                               bool allowShortCircuit = false);
// One argument of a call, in the caller's context (never short-circuited).
inline EvalOutcome EvaluateArgument(const CallArgument& argument, EvalContext& context) {
  return Evaluate(argument.expression, context, false);
}

// The messages of a failed evaluation.
std::u16string ExpressionFailureMessage(bool checkMode);
std::u16string ExpressionTooDeepMessage();

// An assignment statement "target = source", compiled once.
struct CompiledAssignment {
  CompiledPlace target;
  CompiledExpression source;
  // "S = S + ..." whose other operands are string literals and plain
  // names: may extend S's text in place (set by CompileAssignment).
  bool appendForm = false;
};
CompiledAssignment CompileAssignment(std::u16string_view target, std::u16string_view source);
// Evaluates the source; when that does not fail, stores the value under the
// target (VariableStore::PutValue). Returns false when nothing was stored
// (the evaluation failed, or the store refused). "S = S + ..." on a local
// text variable appends in place.
bool ExecuteAssignment(const CompiledAssignment& assignment, EvalContext& context);

}  // namespace orba::lang
