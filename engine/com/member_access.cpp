/*
 * Compiles a member access once and runs it against the running evaluation context. Each factory
 * parses the text into syntax that numbers every expression with a slot, then compiles each slot's
 * text into expressions_, indexed by slot. Run wraps the context in ContextHost, which supplies
 * head values, argument values, VAR write-backs, stop checks and main-thread wait notices, and
 * then dispatches by form to EvaluateChain, CallMember or AssignMember. Check and Expressions
 * serve the checks pass without running anything.
 */
#include "engine/com/member_access.h"

#include "engine/lang/run/expression_eval.h"
#include "engine/lang/data/frame.h"
#include "engine/lang/data/variable_store.h"

namespace orba::com {
namespace {

using lang::Value;

// Calls `visit(slot, text)` for every expression of a chain.
template <typename Visit>
void VisitChain(const ChainSyntax& chain, Visit visit) {
  // A WITH head has no expression of its own: HeadValue reads the frame's WITH value instead.
  if (chain.headKind != HeadKind::kWithObject) visit(chain.headSlot, chain.headText);
  for (const ComponentSyntax& c : chain.components) {
    for (const ArgumentSyntax& a : c.step.arguments) visit(a.slot, a.valueText);
    // A component's retry form gets its own argument slots, so both forms are compiled.
    if (c.retry)
      for (const ArgumentSyntax& a : c.retry->arguments) visit(a.slot, a.valueText);
  }
}

template <typename Visit>
void VisitArguments(const std::vector<ArgumentSyntax>& arguments, Visit visit) {
  // Skipped arguments ("1, , 3") have no text to compile or evaluate.
  for (const ArgumentSyntax& a : arguments)
    if (!a.missing) visit(a.slot, a.valueText);
}

// The language around a running access: the frame's variables, WITH and
// the compiled expressions.
class ContextHost : public MemberHost {
 public:
  // Holds references only, so it must not outlive the context or the CompiledMember whose
  // expressions it reads.
  ContextHost(lang::EvalContext& context, const std::vector<lang::CompiledExpression>& expressions)
      : context_(context), expressions_(expressions) {}

  bool HeadValue(const ChainSyntax& chain, Value& value, size_t& consumed) override {
    switch (chain.headKind) {
      case HeadKind::kWithObject: {
        const Value& with = context_.frame.withPrefix;
        // A WITH over a text (a variable's name, say) reads ".X" as if that
        // text were written in front of it.
        if (with.IsString() && !with.StringText().empty()) return NamedHead(with.StringText(), chain, value, consumed);
        value = with;
        return true;
      }
      case HeadKind::kObjectCall:
        return Evaluate(chain.headSlot, value);
      case HeadKind::kValue:
        return NamedHead(chain.headText, chain, value, consumed, &chain.headSlot);
    }
    return false;
  }
  bool ArgumentValue(const ArgumentSyntax& argument, Value& value) override { return Evaluate(argument.slot, value); }
  void StoreByRef(const ArgumentSyntax& argument, const Value& value) override {
    context_.store.PutValue(argument.valueText, value, context_);
  }
  bool StopRequested() const override { return context_.hooks.IsStopping(); }
  void MethodRunning(bool running) override {
    // Only thread 0, the main script thread, reports waiting while an object's member runs.
    if (context_.threadNumber == 0) context_.hooks.MainThreadWaits(running);
  }

 private:
  // The head written as `text`: "M.X..." with M a module (or THIS inside
  // one) is M's variable X, "GLOBAL.X..." is X of the global frame; any
  // other head is an expression, compiled in `slot` when there is one.
  bool NamedHead(const std::u16string& text, const ChainSyntax& chain, Value& value, size_t& consumed,
                 const size_t* slot = nullptr) {
    // A module head needs at least one component to name the variable. For "M.X.Y", the head reads
    // M.X, consumed becomes 1, and the chain goes on from "Y".
    if (!chain.components.empty()) {
      const std::u16string& first = chain.components[0].text;
      if (text == u"GLOBAL" || context_.store.IsModuleMember(text + u"." + chain.components[0].step.name, context_.frame)) {
        // GetValue reports its failures instead of returning them, so a rise in the frame's error
        // count is what marks this read as failed.
        const size_t errors = context_.frame.reportedErrors;
        value = context_.store.GetValue(text == u"GLOBAL" ? first : text + u"." + first, context_);
        consumed = 1;
        return context_.frame.reportedErrors == errors;
      }
    }
    // Without a compiled slot (a WITH text), the head is parsed and evaluated from its text.
    if (slot) return Evaluate(*slot, value);
    lang::EvalOutcome outcome = lang::EvaluateExpression(text, context_);
    if (outcome.failed) return false;
    value = std::move(outcome.value);
    return true;
  }

  bool Evaluate(size_t slot, Value& value) {
    // A slot with no compiled expression, or one out of range, counts as a failed evaluation.
    if (slot >= expressions_.size() || !expressions_[slot].IsCompiled()) return false;
    lang::EvalOutcome outcome = lang::Evaluate(expressions_[slot], context_);
    if (outcome.failed) return false;
    value = std::move(outcome.value);
    return true;
  }

  lang::EvalContext& context_;
  const std::vector<lang::CompiledExpression>& expressions_;
};

}  // namespace

CompiledMember CompiledMember::Chain(std::u16string_view text) {
  CompiledMember m;
  m.form_ = Form::kChain;
  m.chain_ = ParseChain(text, m.slots_);
  m.CompileExpressions();
  return m;
}

CompiledMember CompiledMember::Call(std::u16string_view text) {
  CompiledMember m;
  m.form_ = Form::kCall;
  m.call_ = ParseCall(text, m.slots_);
  m.CompileExpressions();
  return m;
}

CompiledMember CompiledMember::Assignment(std::u16string_view target) {
  CompiledMember m;
  m.form_ = Form::kAssignment;
  m.assignment_ = ParseAssignmentTarget(target, m.slots_);
  m.CompileExpressions();
  return m;
}

void CompiledMember::CompileExpressions() {
  // There is one empty entry per slot, and only slots with non-empty text get compiled.
  expressions_.assign(slots_, lang::CompiledExpression());
  auto compile = [this](size_t slot, const std::u16string& text) {
    if (slot < expressions_.size() && !text.empty()) expressions_[slot] = lang::CompileExpression(text);
  };
  switch (form_) {
    case Form::kChain:
      VisitChain(chain_, compile);
      break;
    case Form::kCall:
      VisitChain(call_.target, compile);
      VisitArguments(call_.arguments, compile);
      break;
    case Form::kAssignment:
      VisitChain(assignment_.object, compile);
      VisitArguments(assignment_.indices, compile);
      VisitChain(assignment_.whole, compile);
      break;
  }
}

MemberOutcome CompiledMember::Run(lang::EvalContext& context, const Value* assigned) const {
  ContextHost host(context, expressions_);
  switch (form_) {
    case Form::kChain: return EvaluateChain(chain_, host);
    case Form::kCall: return CallMember(call_, host);
    // An assignment run without a value assigns an empty Value.
    case Form::kAssignment: return AssignMember(assignment_, assigned ? *assigned : Value(), host);
  }
  // Reached only if form_ holds a value outside the enum.
  return MemberOutcome::Abandoned();
}

std::optional<std::u16string> CompiledMember::Check(Form form, std::u16string_view text) {
  switch (form) {
    // An assignment target is checked with the same rules as a chain.
    case Form::kChain: case Form::kAssignment: return CheckChain(text);
    case Form::kCall: return CheckCall(text);
  }
  return std::nullopt;
}

std::vector<std::u16string> CompiledMember::Expressions() const {
  switch (form_) {
    case Form::kChain: return ExpressionsOf(chain_);
    case Form::kCall: return ExpressionsOf(call_);
    case Form::kAssignment: {
      std::vector<std::u16string> out = ExpressionsOf(assignment_.object);
      // Missing indices and indices with empty text contribute no expression.
      for (const ArgumentSyntax& a : assignment_.indices)
        if (!a.missing && !a.valueText.empty()) out.push_back(a.valueText);
      return out;
    }
  }
  return {};
}

}  // namespace orba::com
