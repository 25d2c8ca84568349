// Running the member accesses of member_syntax.h on objects: reading a
// chain, calling a method, assigning a property, enumerating a collection.
// The language around them (the variable store, the expression evaluator,
// WITH) is reached through MemberHost; the objects through
// AutomationObject. Nothing here reports an error itself: a failure comes
// back as an outcome holding the message, which the caller reports (or
// not, under COM_ERR_IGN) after setting COM_ERR_FLG.
//
// The rules:
// - a chain component is read as method-or-property (flag 3); a component
//   written with parentheses is tried again with brackets;
// - a call written with empty parentheses is tried as a pure method first,
//   then as method-or-property; any other call is method-or-property;
// - arguments: a double without fraction goes as a 32-bit integer, the text
//   of EMPTYPARAM as a skipped argument, every text as a string; named
//   arguments go after the positional ones; VAR arguments are stored back;
// - a property assignment sends a Boolean first as the integer -1 or 0 and
//   only when that fails as a Boolean; an indexed assignment (or a failed
//   plain one) puts an object or array by reference first;
// - at most 16 arguments, at most 15 of them named;
// - every failure gives the integer -999999.
#pragma once

#include <string>
#include <vector>

#include "engine/com/automation_object.h"
#include "engine/com/member_syntax.h"
#include "engine/lang/data/value.h"

namespace orba::com {

inline constexpr size_t kMaxMemberArguments = 16;
inline constexpr size_t kMaxNamedArguments = 15;
inline constexpr int32_t kComFailure = -999999;

// The value of every failed COM operation.
inline lang::Value FailureValue() { return lang::Value::Int32(kComFailure); }

class MemberHost {
 public:
  virtual ~MemberHost() = default;
  // The value a chain starts from: the innermost WITH value (kWithObject),
  // a variable, or the result of an object function. A host that reads a
  // module's variable "M.X" as the head sets `consumed` to 1 (the first
  // component belongs to the head). False when the head failed; its message
  // has been reported.
  virtual bool HeadValue(const ChainSyntax& chain, lang::Value& value, size_t& consumed) = 0;
  // An argument's value. False when its evaluation failed (reported).
  virtual bool ArgumentValue(const ArgumentSyntax& argument, lang::Value& value) = 0;
  // Stores what the object left in a VAR argument into the variable named
  // by its text.
  virtual void StoreByRef(const ArgumentSyntax& argument, const lang::Value& value) = 0;
  // A stop of the run is requested: a call is abandoned.
  virtual bool StopRequested() const { return false; }
  // An object's member starts running (true) or has returned (false).
  virtual void MethodRunning(bool running) {}
};

struct MemberOutcome {
  lang::Value value = FailureValue();
  bool ok = false;
  // The language failed before any object was called (the head or an
  // argument failed, or the run is stopping): its message, if any, has
  // been reported. Otherwise a failure carries the message to report.
  bool abandoned = false;
  std::u16string message;

  static MemberOutcome Success(lang::Value value) { return {std::move(value), true, false, {}}; }
  static MemberOutcome Abandoned() { return {FailureValue(), false, true, {}}; }
  static MemberOutcome Failure(std::u16string message) { return {FailureValue(), false, false, std::move(message)}; }
};

MemberOutcome EvaluateChain(const ChainSyntax& chain, MemberHost& host);
MemberOutcome CallMember(const CallSyntax& call, MemberHost& host);
MemberOutcome AssignMember(const AssignmentSyntax& assignment, const lang::Value& value, MemberHost& host);
// The items of the collection `object` holds (its value is their count).
MemberOutcome EnumerateItems(const lang::Value& object, std::vector<lang::Value>& items);

// The argument conversion: a double without fraction that fits becomes a
// 32-bit integer, an ANSI string a string; everything else stays.
lang::Value ConvertArgument(const lang::Value& value);
// Whether an argument's value is the text EMPTYPARAM gives.
bool IsSkippedArgument(const lang::Value& value);

// "COM_Error:" followed by a text; "COM_Error" alone for a failed property
// assignment.
std::u16string ComErrorMessage(std::u16string_view text);
inline constexpr std::u16string_view kComErrorBare = u"COM_Error";

}  // namespace orba::com
