#include "engine/com/member_calls.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include "engine/common/message_language.h"

namespace orba::com {
namespace {

using lang::Value;

std::u16string NotAnObjectText(std::u16string_view what) {
  return Msg(u"オブジェクトではありません: ", u"Not an object: ") + std::u16string(what);
}

std::u16string TooManyArgumentsText() {
  return Msg(u"引数が多すぎます（16 個まで、名前付きは 15 個まで）",
             u"Too many arguments (at most 16, of which at most 15 named)");
}

// The arguments of one access, evaluated: the values in script order with
// the syntax each came from (for the VAR write-back).
struct Arguments {
  std::vector<MemberArgument> values;
  std::vector<const ArgumentSyntax*> syntax;
};

// Evaluates the arguments into `out`. When the access cannot go on, the
// outcome to give: abandoned (an argument failed, the run is stopping) or
// too many arguments (reported as `tooMany`).
std::optional<MemberOutcome> PrepareArguments(const std::vector<ArgumentSyntax>& syntax, MemberHost& host,
                                              Arguments& out, const std::u16string& tooMany) {
  size_t named = 0;
  for (const ArgumentSyntax& s : syntax) {
    if (!s.name.empty()) ++named;
  }
  if (syntax.size() > kMaxMemberArguments || named > kMaxNamedArguments) return MemberOutcome::Failure(tooMany);
  // Positional arguments first, named ones after them, each group in the
  // order written.
  for (int pass = 0; pass < 2; ++pass) {
    for (const ArgumentSyntax& s : syntax) {
      if (s.name.empty() != (pass == 0)) continue;
      MemberArgument argument;
      argument.name = s.name;
      argument.byRef = s.byRef;
      if (s.missing) {
        argument.missing = true;
      } else {
        Value v;
        if (!host.ArgumentValue(s, v) || host.StopRequested()) return MemberOutcome::Abandoned();
        if (IsSkippedArgument(v)) argument.missing = true;
        else argument.value = ConvertArgument(v);
      }
      out.values.push_back(std::move(argument));
      out.syntax.push_back(&s);
    }
  }
  return std::nullopt;
}

std::u16string TooManyArgumentsMessage() { return ComErrorMessage(TooManyArgumentsText()); }

// Tells the host for how long an object's member runs (a member may take
// long: the main script thread then counts as waiting).
class MemberRunning {
 public:
  explicit MemberRunning(MemberHost& host) : host_(host) { host_.MethodRunning(true); }
  ~MemberRunning() { host_.MethodRunning(false); }
  MemberRunning(const MemberRunning&) = delete;
  MemberRunning& operator=(const MemberRunning&) = delete;

 private:
  MemberHost& host_;
};

// Reads one component (flag 3): the step's member with its arguments.
MemberOutcome ReadStep(AutomationObject& object, const StepSyntax& step, MemberHost& host) {
  Arguments arguments;
  if (auto stop = PrepareArguments(step.arguments, host, arguments, TooManyArgumentsMessage())) return *stop;
  Value result;
  MemberRunning running(host);
  const InvokeOutcome outcome = object.Invoke(step.name, InvokeKind::kMethodOrGet, arguments.values, nullptr, result);
  if (!outcome.ok) return MemberOutcome::Failure(ComErrorMessage(outcome.error));
  return MemberOutcome::Success(std::move(result));
}

std::u16string Described(const ChainSyntax& chain) {
  return chain.headKind == HeadKind::kWithObject ? std::u16string(u"WITH") : chain.headText;
}

bool IsReferenceKind(const Value& v) { return v.IsObjectKind() || v.IsArray(); }

// An indexed put: `member` of `object` with `indices`, assigned `value`.
// Objects and arrays go by reference first.
InvokeOutcome PutIndexed(AutomationObject& object, const std::u16string& member, std::vector<MemberArgument>& indices,
                         const Value& value) {
  Value ignored;
  if (IsReferenceKind(value)) {
    const InvokeOutcome byRef = object.Invoke(member, InvokeKind::kPutRef, indices, &value, ignored);
    if (byRef.ok) return byRef;
  }
  return object.Invoke(member, InvokeKind::kPut, indices, &value, ignored);
}

// A plain put; a Boolean goes as the integer -1 or 0 first.
InvokeOutcome PutPlain(AutomationObject& object, const std::u16string& member, const Value& value) {
  Value ignored;
  if (value.IsBool()) {
    const Value word = Value::Int32(value.BooleanValue() ? -1 : 0);
    const InvokeOutcome asInteger = object.Invoke(member, InvokeKind::kPut, {}, &word, ignored);
    if (asInteger.ok) return asInteger;
  }
  return object.Invoke(member, InvokeKind::kPut, {}, &value, ignored);
}

}  // namespace

std::u16string ComErrorMessage(std::u16string_view text) { return u"COM_Error:" + std::u16string(text); }

bool IsSkippedArgument(const Value& value) {
  return value.IsString() && value.StringText() == u"__EMPTYPARAM__";
}

Value ConvertArgument(const Value& value) {
  if (value.IsDouble()) {
    const double d = value.DoubleValue();
    if (std::isfinite(d) && d == std::trunc(d) && d >= std::numeric_limits<int32_t>::min() &&
        d <= std::numeric_limits<int32_t>::max())
      return Value::Int32(static_cast<int32_t>(d));
    return value;
  }
  if (value.IsAnsiString()) return Value::String(value.StringText());
  return value;
}

MemberOutcome EvaluateChain(const ChainSyntax& chain, MemberHost& host) {
  Value current;
  size_t consumed = 0;
  if (!host.HeadValue(chain, current, consumed)) return MemberOutcome::Abandoned();
  // Both branches as views: a mixed conditional would make a temporary string.
  std::u16string_view before =
      chain.headKind == HeadKind::kWithObject ? std::u16string_view(u"WITH") : std::u16string_view(chain.headText);
  for (size_t i = consumed; i < chain.components.size(); ++i) {
    const ComponentSyntax& component = chain.components[i];
    AutomationObject* object = AsAutomationObject(current);
    if (!object) return MemberOutcome::Failure(ComErrorMessage(NotAnObjectText(before)));
    // Hold the object while its member runs: `current` is replaced below.
    const lang::Value holder = current;
    MemberOutcome step;
    if (!component.retryOnly) step = ReadStep(*object, component.step, host);
    if (!step.ok && !step.abandoned && component.retry) step = ReadStep(*object, *component.retry, host);
    if (!step.ok) return step;
    current = std::move(step.value);
    before = component.text;
  }
  return MemberOutcome::Success(std::move(current));
}

MemberOutcome CallMember(const CallSyntax& call, MemberHost& host) {
  // A call ".Member()" in WITH has a target without components: the WITH
  // value itself.
  MemberOutcome target = EvaluateChain(call.target, host);
  if (!target.ok) return target;
  AutomationObject* object = AsAutomationObject(target.value);
  if (!object) {
    const std::u16string what = call.target.components.empty() ? Described(call.target)
                                                               : call.target.components.back().text;
    return MemberOutcome::Failure(ComErrorMessage(NotAnObjectText(what)));
  }
  Arguments arguments;
  if (auto stop = PrepareArguments(call.arguments, host, arguments, TooManyArgumentsMessage())) return *stop;
  Value result;
  InvokeOutcome outcome = InvokeOutcome::Failure(0, {});
  {
    MemberRunning running(host);
    if (call.parentheses && arguments.values.empty())
      outcome = object->Invoke(call.member, InvokeKind::kMethod, arguments.values, nullptr, result);
    if (!outcome.ok)
      outcome = object->Invoke(call.member, InvokeKind::kMethodOrGet, arguments.values, nullptr, result);
  }
  if (!outcome.ok) return MemberOutcome::Failure(ComErrorMessage(outcome.error));
  for (size_t i = 0; i < arguments.values.size(); ++i) {
    if (arguments.syntax[i]->byRef) host.StoreByRef(*arguments.syntax[i], arguments.values[i].value);
  }
  return MemberOutcome::Success(std::move(result));
}

MemberOutcome AssignMember(const AssignmentSyntax& assignment, const Value& assigned, MemberHost& host) {
  const Value value = ConvertArgument(assigned);
  const MemberOutcome failed = MemberOutcome::Failure(std::u16string(kComErrorBare));
  // The object before the last "." and the indices, evaluated once.
  MemberOutcome owner = EvaluateChain(assignment.object, host);
  if (owner.abandoned) return owner;
  AutomationObject* ownerObject = owner.ok ? AsAutomationObject(owner.value) : nullptr;
  Arguments indices;
  if (auto stop = PrepareArguments(assignment.indices, host, indices, failed.message)) return *stop;

  MemberRunning running(host);
  // The object whose property is put plainly.
  Value plainTarget = owner.value;
  if (assignment.indexed) {
    if (ownerObject && PutIndexed(*ownerObject, assignment.member, indices.values, value).ok)
      return MemberOutcome::Success(Value());
    // obj.Prop[i] as a value, and its Prop put plainly.
    MemberOutcome whole = EvaluateChain(assignment.whole, host);
    if (whole.abandoned) return whole;
    plainTarget = whole.ok ? whole.value : Value();
  }
  if (AutomationObject* object = AsAutomationObject(plainTarget)) {
    if (PutPlain(*object, assignment.member, value).ok) return MemberOutcome::Success(Value());
  }
  // Once more as a put of the whole target, an object or array by
  // reference first (an indexed target has had that try already).
  if (!assignment.indexed && ownerObject && PutIndexed(*ownerObject, assignment.member, indices.values, value).ok)
    return MemberOutcome::Success(Value());
  return failed;
}

MemberOutcome EnumerateItems(const Value& value, std::vector<Value>& items) {
  items.clear();
  AutomationObject* object = AsAutomationObject(value);
  if (!object) return MemberOutcome::Failure(ComErrorMessage(NotAnObjectText(lang::ValueToText(value))));
  const InvokeOutcome outcome = object->Enumerate(items);
  if (!outcome.ok) {
    items.clear();
    return MemberOutcome::Failure(ComErrorMessage(outcome.error));
  }
  return MemberOutcome::Success(Value::Int32(static_cast<int32_t>(items.size())));
}

}  // namespace orba::com
