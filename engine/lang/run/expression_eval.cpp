/*
 * Evaluates compiled expression trees and assignments against an EvalContext. Evaluate first tries
 * a numeric fast path for programs flagged numericForm, and otherwise walks the tree with
 * Evaluator. A failing step there only sets a flag and puts a placeholder value in place, so the
 * walk goes on. Finish then reports at most one error, rounds non-integer doubles to 15 digits and
 * expands "<#" escapes in text. In check mode, names, members and calls go to the hooks' Check
 * functions instead of being read. ExecuteAssignment tries an in-place append for "S = S + ..."
 * before the general evaluate-then-store path.
 */
#include "engine/lang/run/expression_eval.h"

#include <cmath>

#include "engine/common/message_language.h"
#include "engine/lang/run/expression_ops.h"
#include "engine/lang/compile/expression_tree.h"
#include "engine/lang/data/frame.h"
#include "engine/lang/data/number_text.h"
#include "engine/lang/data/variable_store.h"

namespace orba::lang {

// Picks the wording by mode: in check mode a failure points at the form or the types, and when
// running at a type mismatch or an overflow.
std::u16string ExpressionFailureMessage(bool checkMode) {
  return checkMode ? Msg(u"式がおかしい or 型が合っていない", u"expression is wrong. or a type isn't correct.")
                   : Msg(u"型が合っていない or オーバーフロー", u"a type isn't correct. or overflow.");
}

// Used instead of the general message when a Fail node of kind TooDeep was reached.
std::u16string ExpressionTooDeepMessage() {
  return Msg(u"式の入れ子が深すぎます (最大 200)", u"The expression is nested too deeply (at most 200 levels).");
}

namespace {

// Maps a comparison Op to CompareOperator; any op not listed maps to Equal.
CompareOperator ToCompare(Op op) {
  switch (op) {
    case Op::Gt: return CompareOperator::Greater;
    case Op::Lt: return CompareOperator::Less;
    case Op::Ge: return CompareOperator::GreaterEqual;
    case Op::Le: return CompareOperator::LessEqual;
    case Op::Ne: return CompareOperator::NotEqual;
    default: return CompareOperator::Equal;
  }
}

// Walks one program's tree. A failing step never stops the walk: it sets failed and replaces the
// value with 0 or false, so later operands and their calls still run; Finish turns the flag into a
// single report.
class Evaluator {
 public:
  // Short-circuiting needs three things: the caller allows it, the script options enable it, and
  // the mode is not check mode. So in check mode every operand is visited.
  Evaluator(const ExpressionProgram& program, EvalContext& context, bool shortCircuit)
      : program_(program),
        context_(context),
        options_(context.hooks.Options()),
        checkMode_(context.hooks.CheckMode()),
        shortCircuit_(shortCircuit && options_.shortCircuit && !checkMode_),
        floatErrorsMasked_(context.hooks.FloatingPointErrorsMasked()) {}

  // Set by any failing step and never cleared.
  bool failed = false;
  // Set only by a TooDeep Fail node; it chooses the message in Finish.
  bool tooDeep = false;

  // Writes a node's result into out; unary and chain nodes evaluate their first child into out and
  // then transform it in place.
  void Eval(const Node& node, Value& out) {
    switch (node.kind) {
      case NodeKind::Empty:
        out = Value();
        return;
      case NodeKind::Literal:
        out = program_.literals[static_cast<size_t>(node.ref)];
        return;
      case NodeKind::Name:
        ReadName(*program_.names[static_cast<size_t>(node.ref)], out);
        return;
      case NodeKind::Member:
        ReadMember(*program_.names[static_cast<size_t>(node.ref)], out);
        return;
      case NodeKind::Call:
        MakeCall(*program_.calls[static_cast<size_t>(node.ref)], out);
        return;
      case NodeKind::Group:
        Eval(node.children[0], out);
        // An unclosed parenthesis still yields its inner value, but the expression fails.
        if (node.unclosed) failed = true;
        return;
      case NodeKind::Negate:
        Eval(node.children[0], out);
        // A value that ApplyNegate rejects fails the expression with 0.
        if (!ApplyNegate(out)) Fail(out, Value::Number(0));
        return;
      case NodeKind::Identity:
        Eval(node.children[0], out);
        return;
      case NodeKind::Not:
        Eval(node.children[0], out);
        if (!ApplyNot(out)) Fail(out, Value::Boolean(false));
        return;
      case NodeKind::Index:
        Eval(node.children[0], out);
        // The base is evaluated first; then the index list is applied to it in out.
        ApplyIndexList(program_.indexLists[static_cast<size_t>(node.ref)], out);
        return;
      case NodeKind::SumChain:
        EvalSum(node, out);
        return;
      case NodeKind::ProductChain:
        EvalProduct(node, out);
        return;
      case NodeKind::CompareChain:
        EvalCompare(node, out);
        return;
      case NodeKind::AndChain:
        EvalAnd(node, out);
        return;
      case NodeKind::OrChain:
        EvalOr(node, out);
        return;
      case NodeKind::Fail:
        // The child, if there is one, is still evaluated, so its reads and calls happen before the
        // failure.
        if (!node.children.empty()) Eval(node.children[0], out);
        if (node.fail == FailKind::TooDeep) tooDeep = true;
        Fail(out, Value::Number(0));
        return;
    }
  }

 private:
  void Fail(Value& out, Value replacement) {
    failed = true;
    out = std::move(replacement);
  }

  // A read that reported an error fails the expression (its message stands
  // for the failure).
  void ReadName(const NameRef& name, Value& out) {
    // In check mode CheckName supplies the value and the store is not read.
    if (checkMode_) {
      out = context_.hooks.CheckName(name, context_);
      return;
    }
    // GetValue signals errors by reporting them through the frame, not through its return. A
    // change in reportedErrors therefore means this read failed.
    const uint32_t reported = context_.frame.reportedErrors;
    out = context_.store.GetValue(name, context_);
    if (context_.frame.reportedErrors != reported) failed = true;
  }

  void ReadMember(const NameRef& name, Value& out) {
    // Module members read like names; any other member goes through GetComMember, and its failure
    // fails the expression.
    const bool moduleMember = context_.store.IsModuleMember(name.name, context_.frame);
    if (checkMode_) {
      out = moduleMember ? context_.hooks.CheckName(name, context_)
                         : context_.hooks.CheckComMember(name.text, context_);
      return;
    }
    if (moduleMember) {
      ReadName(name, out);
      return;
    }
    CallOutcome outcome = context_.hooks.GetComMember(name.text, context_);
    out = std::move(outcome.value);
    if (outcome.failed) failed = true;
  }

  void MakeCall(const CallSite& call, Value& out) {
    CallOutcome outcome =
        checkMode_ ? context_.hooks.CheckCall(call, context_) : context_.hooks.CallFunction(call, context_);
    out = std::move(outcome.value);
    if (outcome.failed) failed = true;
  }

  void ApplyIndexList(const std::vector<CompiledExpression>& list, Value& out) {
    if (checkMode_) return;  // only the form counts, and it was read when compiled
    // At most 16 indices fit the fixed array; a longer list fails with 0 before any index is
    // evaluated.
    int64_t indices[16];
    if (list.size() > 16) {
      Fail(out, Value::Number(0));
      return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
      // Each index is its own expression, evaluated without short circuit. A failed index is taken
      // as 0, while a value that IndexToInteger rejects fails the expression.
      const EvalOutcome index = Evaluate(list[i], context_, false);
      const auto position = index.failed ? std::optional<int64_t>(0) : IndexToInteger(index.value);
      if (!position) {
        Fail(out, Value::Number(0));
        return;
      }
      indices[i] = *position;
    }
    // The array check comes after the indices, so their side effects have already happened.
    if (!out.IsArray()) {
      Fail(out, Value::Number(0));
      return;
    }
    const Value* element = nullptr;
    if (FindNestedElement(out, std::span<const int64_t>(indices, list.size()), &element) !=
        ElementLookup::Found) {
      Fail(out, Value::Number(0));
      return;
    }
    // element points into out, so it is copied to a temporary first; assigning it to out directly
    // would overwrite the array it lives in.
    Value copy = *element;
    out = std::move(copy);
  }

  // Folds left to right, with each child's op choosing Add or Sub. For example, 1 - 2 + 3 is (1 -
  // 2) + 3 = 2. Only "+" goes through ApplyPlus, which also joins text and uses byteTextFlag.
  void EvalSum(const Node& node, Value& out) {
    Eval(node.children[0], out);
    Value right;
    for (size_t i = 1; i < node.children.size(); ++i) {
      const Node& operand = node.children[i];
      Eval(operand, right);
      const bool ok = operand.op == Op::Add
                          ? ApplyPlus(out, right, context_.frame.byteTextFlag, floatErrorsMasked_)
                          : ApplyArithmetic(ArithmeticOperator::Subtract, out, right, false, floatErrorsMasked_);
      // After a failure out is 0, and the remaining operands are still evaluated and applied.
      if (!ok) Fail(out, Value::Number(0));
    }
  }

  void EvalProduct(const Node& node, Value& out) {
    Eval(node.children[0], out);
    Value right;
    for (size_t i = 1; i < node.children.size(); ++i) {
      const Node& operand = node.children[i];
      Eval(operand, right);
      // Any op other than Mul or Div counts as Modulo.
      const ArithmeticOperator op = operand.op == Op::Mul   ? ArithmeticOperator::Multiply
                                    : operand.op == Op::Div ? ArithmeticOperator::Divide
                                                            : ArithmeticOperator::Modulo;
      if (!ApplyArithmetic(op, out, right, checkMode_, floatErrorsMasked_)) Fail(out, Value::Number(0));
    }
  }

  void EvalCompare(const Node& node, Value& out) {
    Eval(node.children[0], out);
    // writtenAsEmpty matters only for the first left operand, because after one comparison out
    // holds a Boolean.
    bool leftIsEmptyWord = node.children[0].writtenAsEmpty;
    Value right;
    for (size_t i = 1; i < node.children.size(); ++i) {
      const Node& operand = node.children[i];
      Eval(operand, right);
      // A chain compares pairwise with the running result: in "a < b < c", the Boolean from a < b
      // is compared with c.
      const auto result =
          CompareValues(ToCompare(operand.op), out, leftIsEmptyWord, right, operand.writtenAsEmpty, options_);
      if (result) out = Value::Boolean(*result);
      else Fail(out, Value::Boolean(false));
      leftIsEmptyWord = false;
    }
  }

  // When short-circuiting applies to this node, a left side whose logical reading is 0 ends the
  // whole chain as false, and the later operands are never evaluated.
  void EvalAnd(const Node& node, Value& out) {
    Eval(node.children[0], out);
    Value right;
    for (size_t i = 1; i < node.children.size(); ++i) {
      if (shortCircuit_ && node.shortCircuit) {
        // LogicalOperand is empty when the value has no logical reading; then no shortcut is taken
        // and ApplyLogical decides.
        const auto left = LogicalOperand(out);
        if (left && *left == 0) {
          // 0 AND anything is 0: the rest of this run of ANDs cannot matter.
          out = Value::Boolean(false);
          return;
        }
      }
      Eval(node.children[i], right);
      if (!ApplyLogical(LogicalOperator::And, out, right)) Fail(out, Value::Boolean(false));
    }
  }

  void EvalOr(const Node& node, Value& out) {
    Eval(node.children[0], out);
    Value right;
    for (size_t i = 1; i < node.children.size(); ++i) {
      const Node& operand = node.children[i];
      // A true left side may end the chain only at an OR operand whose index is past node.ref. In
      // "a OR b XOR c OR d", a true a cannot end the chain at b, because XOR c could still make
      // the result false.
      if (shortCircuit_ && node.shortCircuit && operand.op == Op::Or &&
          static_cast<int32_t>(i) > node.ref) {
        const auto left = LogicalOperand(out);
        if (left && *left != 0) {
          // Non-zero OR anything stays non-zero when no XOR follows.
          out = Value::Boolean(true);
          return;
        }
      }
      Eval(operand, right);
      // Any op other than Xor is treated as Or.
      const LogicalOperator op = operand.op == Op::Xor ? LogicalOperator::Xor : LogicalOperator::Or;
      if (!ApplyLogical(op, out, right)) Fail(out, Value::Boolean(false));
    }
  }

  const ExpressionProgram& program_;
  EvalContext& context_;
  // Bound once at construction to the hooks' options; both the compare and sum paths read it.
  const ScriptOptions& options_;
  const bool checkMode_;
  const bool shortCircuit_;
  const bool floatErrorsMasked_;
};

// The last steps of every evaluation: the failure message, the 15-digit
// rounding and the escapes of a string result.
EvalOutcome Finish(Value value, bool failed, bool tooDeep, int position, uint32_t reported,
                   EvalContext& context) {
  THensuFmt& frame = context.frame;
  // If a call moved statementOffset during evaluation, the result is dropped as failed and no
  // message is reported.
  if (frame.statementOffset != position) return EvalOutcome{Value::Number(0), true};
  if (failed) {
    // Reports only when not stopping and nothing was reported since evaluation began, so a read or
    // call that already reported is not reported twice.
    if (!context.hooks.IsStopping() && frame.reportedErrors == reported) {
      context.hooks.ReportError(frame, tooDeep ? ExpressionTooDeepMessage()
                                               : ExpressionFailureMessage(context.hooks.CheckMode()));
    }
    return EvalOutcome{Value::Number(0), true};
  }
  const ScriptOptions& options = context.hooks.Options();
  // Only finite non-integer doubles are rounded, and only while roundValue is off. For example,
  // 0.1 + 0.2 gives 0.30000000000000004, which becomes 0.3.
  if (value.IsDouble() && !options.roundValue) {
    const double d = value.DoubleValue();
    if (std::isfinite(d) && d != std::trunc(d)) value = Value::Number(RoundTo15Digits(d));
  } else if (value.IsString() && !value.StringKnownFreeOfEscapes()) {
    // Text without "<#" is marked free of escapes, so later Finish calls skip the scan.
    if (value.StringText().find(u"<#") == std::u16string::npos) {
      value.MarkStringFreeOfEscapes();
    } else {
      const std::u16string expanded = ExpandEscapes(value.StringText(), options.specialChar);
      // A new value is built only when expansion changed the text, and it keeps the ANSI or
      // Unicode kind.
      if (expanded != value.StringText())
        value = value.IsAnsiString() ? Value::AnsiString(expanded) : Value::String(expanded);
    }
  }
  return EvalOutcome{std::move(value), false};
}

// The numeric form (see ExpressionProgram::numericForm): operands read
// straight from local variables holding doubles, computed in the order the
// general path would. Returns false, having done nothing observable, when
// an operand is something else or a step leaves the finite numbers (the
// general path then decides what that means).
class NumericForm {
 public:
  NumericForm(const ExpressionProgram& program, EvalContext& context) : program_(program), context_(context) {}

  // Literal, Name and Group are handled directly. Every other node is folded over its children
  // using each child's op, with no type checks on literals.
  bool Compute(const Node& node, double& result) const {
    switch (node.kind) {
      case NodeKind::Literal:
        result = program_.literals[static_cast<size_t>(node.ref)].DoubleValue();
        return true;
      case NodeKind::Name: {
        const Value* value =
            context_.store.LocalScalar(*program_.names[static_cast<size_t>(node.ref)], context_.frame);
        // A name that is not a local scalar double makes the form give up.
        if (!value || !value->IsDouble()) return false;
        result = value->DoubleValue();
        return std::isfinite(result);
      }
      case NodeKind::Group:
        return Compute(node.children[0], result);
      default:
        break;
    }
    if (!Compute(node.children[0], result)) return false;
    for (size_t i = 1; i < node.children.size(); ++i) {
      double b = 0;
      if (!Compute(node.children[i], b)) return false;
      switch (node.children[i].op) {
        case Op::Add: result += b; break;
        case Op::Sub: result -= b; break;
        case Op::Mul: result *= b; break;
        // Any other op divides, and a zero divisor yields 0 here; for example, 5 / 0 gives 0.
        default: result = b == 0 ? 0.0 : result / b; break;
      }
      // Leaving the finite range gives up, and the general path recomputes everything from the
      // start.
      if (!std::isfinite(result)) return false;
    }
    return true;
  }

 private:
  const ExpressionProgram& program_;
  EvalContext& context_;
};

bool TryNumericForm(const ExpressionProgram& program, EvalContext& context, EvalOutcome& outcome) {
  // Stopping and check mode always take the general path.
  if (context.hooks.IsStopping() || context.hooks.CheckMode()) return false;
  const NumericForm form(program, context);
  const Node& root = program.root;
  // A comparison root uses only its first two children and the op of the second.
  if (root.kind == NodeKind::CompareChain) {
    double a = 0;
    double b = 0;
    if (!form.Compute(root.children[0], a) || !form.Compute(root.children[1], b)) return false;
    // Only the final result of an expression is rounded: the operands
    // compare as computed.
    bool holds = false;
    switch (root.children[1].op) {
      case Op::Gt: holds = a > b; break;
      case Op::Lt: holds = a < b; break;
      case Op::Ge: holds = a >= b; break;
      case Op::Le: holds = a <= b; break;
      case Op::Ne: holds = a != b; break;
      default: holds = a == b; break;
    }
    outcome = EvalOutcome{Value::Boolean(holds), false};
    return true;
  }
  double result = 0;
  if (!form.Compute(root, result)) return false;
  // Rounding here matches Finish, so 2.5 passes unchanged while a long binary tail is cut to 15
  // digits.
  if (result != std::trunc(result) && !context.hooks.Options().roundValue) result = RoundTo15Digits(result);
  outcome = EvalOutcome{Value::Number(result), false};
  return true;
}

}  // namespace

EvalOutcome Evaluate(const CompiledExpression& expression, EvalContext& context, bool allowShortCircuit) {
  THensuFmt& frame = context.frame;
  // Reset for each evaluation, because ApplyPlus reads and updates this flag while joining text.
  frame.byteTextFlag = false;
  const ExpressionProgram* program = expression.Program();
  if (!program) return EvalOutcome{Value(), false};  // nothing compiled: like an empty text
  if (program->numericForm) {
    EvalOutcome outcome;
    // When the numeric form declines, nothing observable has happened, and the general path
    // evaluates from scratch.
    if (TryNumericForm(*program, context, outcome)) return outcome;
  }
  // Captured before the walk so that Finish can detect a jump and an error that was already
  // reported.
  const int position = frame.statementOffset;
  const uint32_t reported = frame.reportedErrors;
  Evaluator evaluator(*program, context, allowShortCircuit);
  Value out;
  evaluator.Eval(program->root, out);
  return Finish(std::move(out), evaluator.failed, evaluator.tooDeep, position, reported, context);
}

EvalOutcome EvaluateExpression(std::u16string_view text, EvalContext& context, bool allowShortCircuit) {
  // The text is compiled again on every call.
  return Evaluate(CompileExpression(text), context, allowShortCircuit);
}

// ---- Assignments ---------------------------------------------------------------

namespace {

// Holds only for "T = T + x + y ...", where T is a plain name without indices or a dot and the
// first operand is T. Every other operand must be added and be either a Unicode string literal or
// an unindexed name other than T. s = s + "a" + t qualifies; s = s + s and s = s - "a" do not.
bool HasAppendForm(const CompiledAssignment& assignment) {
  const ExpressionProgram* program = assignment.source.Program();
  if (!program || !assignment.target.IsCompiled()) return false;
  const NameRef& target = assignment.target.Name();
  if (target.hasIndices || target.hasDot) return false;
  const Node& root = program->root;
  if (root.kind != NodeKind::SumChain || root.children.size() < 2) return false;
  const Node& first = root.children[0];
  if (first.kind != NodeKind::Name || program->names[static_cast<size_t>(first.ref)]->text != target.text)
    return false;
  for (size_t i = 1; i < root.children.size(); ++i) {
    const Node& operand = root.children[i];
    if (operand.op != Op::Add) return false;
    if (operand.kind == NodeKind::Literal) {
      if (!program->literals[static_cast<size_t>(operand.ref)].IsUnicodeString()) return false;
    } else if (operand.kind == NodeKind::Name) {
      const NameRef& name = *program->names[static_cast<size_t>(operand.ref)];
      if (name.hasIndices || name.text == target.text) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

CompiledAssignment CompileAssignment(std::u16string_view target, std::u16string_view source) {
  CompiledAssignment assignment{CompilePlace(target), CompileExpression(source)};
  // Decided once here; TryAppendInPlace checks the runtime conditions again.
  assignment.appendForm = HasAppendForm(assignment);
  return assignment;
}

namespace {

// "S = S + a + b ..." with S a local variable holding a text and every other
// operand a string literal or a plain name: the other operands are read
// first (they have no side effects, and S cannot fail to read), then the
// text is moved out of S, extended in place and moved back. Returns false
// when the statement does not have this form (nothing has happened then).
bool TryAppendInPlace(const CompiledAssignment& assignment, EvalContext& context, bool& failed) {
  if (!assignment.appendForm) return false;
  const ExpressionProgram* program = assignment.source.Program();
  const NameRef& target = assignment.target.Name();
  const Node& root = program->root;
  // In check mode or while stopping, the general path handles the statement.
  if (context.hooks.CheckMode() || context.hooks.IsStopping()) return false;
  THensuFmt& frame = context.frame;
  {
    // The target must currently be a local Unicode text; otherwise nothing is done and false is
    // returned.
    const Value* current = context.store.LocalScalar(target, frame);
    if (!current || !current->IsUnicodeString()) return false;
  }

  frame.byteTextFlag = false;
  const int position = frame.statementOffset;
  const uint32_t reported = frame.reportedErrors;
  // Up to 8 operands are held on the stack; longer chains use the vector.
  Value parts[8];
  std::vector<Value> moreParts;
  const size_t count = root.children.size() - 1;
  if (count > 8) moreParts.resize(count);
  Value* operands = count > 8 ? moreParts.data() : parts;
  for (size_t i = 0; i < count; ++i) {
    const Node& operand = root.children[i + 1];
    if (operand.kind == NodeKind::Literal) {
      operands[i] = program->literals[static_cast<size_t>(operand.ref)];
    } else {
      operands[i] = context.store.GetValue(*program->names[static_cast<size_t>(operand.ref)], context);
    }
  }
  // Once reads have run, returning true keeps the general path from repeating them. failed is set
  // for a read error or a jump, but not for a stop alone.
  const bool readFailed = frame.reportedErrors != reported;
  if (readFailed || frame.statementOffset != position || context.hooks.IsStopping()) {
    failed = readFailed || frame.statementOffset != position;
    return true;
  }
  // The slot is fetched again after the reads rather than kept from the earlier check.
  Value* slot = context.store.LocalScalar(target, frame);
  if (!slot || !slot->IsUnicodeString()) {
    // Cannot happen without calls; evaluate the ordinary way to be safe.
    return false;
  }
  // Only an array operand can make "+" fail here; then the variable is
  // left as it is and the text is built on a copy.
  bool canFail = false;
  for (size_t i = 0; i < count; ++i) canFail = canFail || operands[i].IsArray();
  Value text;
  // Moving leaves the slot without its text; copying keeps the variable intact in case an array
  // operand makes "+" fail.
  if (canFail) text = *slot;
  else text = std::move(*slot);
  bool ok = true;
  for (size_t i = 0; i < count; ++i) {
    if (!ApplyPlus(text, operands[i], frame.byteTextFlag)) {
      ok = false;
      // The later operands are still applied, now to 0.
      text = Value::Number(0);
    }
  }
  // Finish does the error report and the escape expansion for the joined text.
  EvalOutcome outcome = Finish(std::move(text), !ok, false, position, reported, context);
  if (outcome.failed) {
    failed = true;
    return true;
  }
  *slot = std::move(outcome.value);
  failed = false;
  return true;
}

}  // namespace

// Returns true when the value was stored. Otherwise the source is evaluated without short circuit
// and stored through PutValue, which gives the final result.
bool ExecuteAssignment(const CompiledAssignment& assignment, EvalContext& context) {
  bool failed = false;
  if (TryAppendInPlace(assignment, context, failed)) return !failed;
  EvalOutcome outcome = Evaluate(assignment.source, context, false);
  if (outcome.failed) return false;
  return context.store.PutValue(assignment.target.Name(), std::move(outcome.value), context);
}

}  // namespace orba::lang
