/*
 * Serves the language's member accesses from a cache of compiled members. `Run` fetches or
 * compiles the `CompiledMember` for a form and text, runs it in the caller's context and turns its
 * `MemberOutcome` into an `ObjectMembers::Outcome`. `Check` validates the text before anything is
 * compiled, so text it rejects never reaches the cache. The cache is shared between threads under
 * `lock_` and is emptied all at once when a form's table fills.
 */
#include "engine/com/member_runner.h"

namespace orba::com {
namespace {

using lang::ObjectMembers;

// Maps the language's form to the compiler's; a read is compiled as a chain, and a value outside
// the switch falls back to a chain.
CompiledMember::Form CompiledForm(ObjectMembers::Form form) {
  switch (form) {
    case ObjectMembers::Form::kRead: return CompiledMember::Form::kChain;
    case ObjectMembers::Form::kCall: return CompiledMember::Form::kCall;
    case ObjectMembers::Form::kAssignment: return CompiledMember::Form::kAssignment;
  }
  return CompiledMember::Form::kChain;
}

// A failure message is passed on only for a run that failed without being abandoned; an abandoned
// run carries the flag but no failure text.
ObjectMembers::Outcome FromMember(MemberOutcome m) {
  ObjectMembers::Outcome out;
  out.value = std::move(m.value);
  out.abandoned = m.abandoned;
  if (!m.ok && !m.abandoned) out.failure = std::move(m.message);
  return out;
}

}  // namespace

std::shared_ptr<const CompiledMember> MemberRunner::Compiled(Form form, std::u16string_view text) {
  // One table per form, indexed by the form's numeric value, so the same text read and called is
  // compiled twice.
  auto& table = compiled_[static_cast<size_t>(form)];
  std::u16string key(text);
  {
    std::lock_guard guard(lock_);
    auto it = table.find(key);
    if (it != table.end()) return it->second;
  }
  // Compiled outside the lock: two threads meeting a new text at once both
  // compile it, and the first one kept wins.
  std::shared_ptr<const CompiledMember> made;
  switch (form) {
    case Form::kRead: made = std::make_shared<CompiledMember>(CompiledMember::Chain(text)); break;
    case Form::kCall: made = std::make_shared<CompiledMember>(CompiledMember::Call(text)); break;
    case Form::kAssignment: made = std::make_shared<CompiledMember>(CompiledMember::Assignment(text)); break;
  }
  std::lock_guard guard(lock_);
  // No single entry is evicted: at 20000 entries the next new text empties the table, which then
  // holds just that one.
  if (table.size() >= kMaxKept) table.clear();
  return table.emplace(std::move(key), std::move(made)).first->second;
}

ObjectMembers::Outcome MemberRunner::Run(Form form, std::u16string_view text, const lang::Value* assigned,
                                         lang::EvalContext& context) {
  // The shared pointer keeps this compiled member alive for the run even if another thread empties
  // the table meanwhile.
  const std::shared_ptr<const CompiledMember> member = Compiled(form, text);
  return FromMember(member->Run(context, assigned));
}

ObjectMembers::Outcome MemberRunner::Items(const lang::Value& object, std::vector<lang::Value>& items) {
  return FromMember(EnumerateItems(object, items));
}

std::optional<std::u16string> MemberRunner::Check(Form form, std::u16string_view text,
                                                  std::vector<std::u16string>& expressions) {
  // Malformed text returns its message here, before it is compiled or kept.
  if (std::optional<std::u16string> message = CompiledMember::Check(CompiledForm(form), text)) return message;
  expressions = Compiled(form, text)->Expressions();
  return std::nullopt;
}

}  // namespace orba::com
