// A scriptable object for the member-call tests: each member is a lambda;
// every invoke is recorded (member, kind, the arguments as they arrived).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/com/automation_object.h"
#include "engine/com/member_calls.h"

namespace orba::com {

// A scriptable object: each member is a handler in `members`, every Invoke is appended to `calls`
// before the name is looked up, so even a call to an unknown name leaves a record.
class FakeObject : public AutomationObject {
 public:
  // One recorded invoke. `arguments` is copied before the handler runs, so it keeps the values as
  // they arrived even when the handler changes them; `putValue` is a default Value when no put
  // value was passed.
  struct Call {
    std::u16string member;
    InvokeKind kind;
    std::vector<MemberArgument> arguments;
    lang::Value putValue;
  };
  using Handler = std::function<InvokeOutcome(Call& call, std::vector<MemberArgument>& arguments, lang::Value& result)>;

  // The object's address is its identity, so two Values holding the same FakeObject report the
  // same identity.
  uintptr_t Identity() const override { return reinterpret_cast<uintptr_t>(this); }

  InvokeOutcome Invoke(std::u16string_view member, InvokeKind kind, std::span<MemberArgument> arguments,
                       const lang::Value* putValue, lang::Value& result) override {
    Call call{std::u16string(member), kind, {arguments.begin(), arguments.end()}, putValue ? *putValue : lang::Value()};
    calls.push_back(call);
    const auto it = members.find(std::u16string(member));
    // An unknown member fails with the object's own text, which callers surface after their
    // failure prefix.
    if (it == members.end()) return InvokeOutcome::Failure(-2147352570, u"Unknown name.");
    // The handler works on a copy, which is then written back element by element into the caller's
    // span; this is how by-reference (VAR) results travel back to the caller.
    std::vector<MemberArgument> in(arguments.begin(), arguments.end());
    const InvokeOutcome outcome = it->second(call, in, result);
    for (size_t i = 0; i < in.size(); ++i) arguments[i] = in[i];
    return outcome;
  }
  InvokeOutcome Enumerate(std::vector<lang::Value>& out) override {
    // Enumeration fails unless `enumerable` is set; otherwise `items` is copied whole into `out`.
    if (!enumerable) return InvokeOutcome::Failure(-2147352573, u"Member not found.");
    out = items;
    return InvokeOutcome::Success();
  }

  std::map<std::u16string, Handler> members;
  std::vector<Call> calls;
  std::vector<lang::Value> items;
  bool enumerable = false;
};

// A member that answers `value` to every kind it accepts.
inline FakeObject::Handler Answer(lang::Value value, std::vector<InvokeKind> accepted = {InvokeKind::kMethodOrGet}) {
  // `value` and `accepted` are captured by copy. With the default `accepted`, a pure kMethod try
  // fails, and the method-first tests rely on that.
  return [value, accepted](FakeObject::Call& call, std::vector<MemberArgument>&, lang::Value& result) {
    for (InvokeKind k : accepted) {
      if (k == call.kind) {
        result = value;
        return InvokeOutcome::Success();
      }
    }
    return InvokeOutcome::Failure(-2147352573, u"Member not found.");
  };
}

}  // namespace orba::com
