// The object a script holds in a value of the object kind: anything that
// answers member calls by name. The Windows build puts COM's IDispatch
// behind it (win32/dispatch_object.h); other objects of the system (a
// browser page that is no COM server) and the tests' fakes implement it
// directly, and the script cannot tell them apart.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lang/data/value.h"

namespace orba::com {

// How a member is reached: the invoke flags of automation.
enum class InvokeKind : uint16_t {
  kMethod = 1,       // a method only
  kMethodOrGet = 3,  // a method or a property read
  kPut = 4,          // a property write
  kPutRef = 8,       // a property write of a reference (objects, arrays)
};

// One argument of a member call, as the script wrote it.
struct MemberArgument {
  lang::Value value;
  std::u16string name;   // a named argument ("x = 5"); empty for a positional one
  bool byRef = false;    // VAR: the object's change to it comes back in `value`
  bool missing = false;  // a skipped optional argument ("1, , 3")
};

// The end of one operation: success, or the reason of the failure (the
// system's text for the error code, or the object's own description).
struct InvokeOutcome {
  bool ok = true;
  int32_t code = 0;  // an HRESULT, 0 on success
  std::u16string error;

  static InvokeOutcome Success() { return {}; }
  static InvokeOutcome Failure(int32_t code, std::u16string text) { return {false, code, std::move(text)}; }
};

class AutomationObject : public lang::ComObject {
 public:
  // Calls `member`. The arguments come in script order, named ones after
  // the positional ones; by-reference arguments get the object's change
  // written back into their value. For kPut and kPutRef, `putValue` is the
  // value assigned and the arguments are the indices of the property.
  virtual InvokeOutcome Invoke(std::u16string_view member, InvokeKind kind, std::span<MemberArgument> arguments,
                               const lang::Value* putValue, lang::Value& result) = 0;
  // The items of a collection, in the order the object gives them.
  virtual InvokeOutcome Enumerate(std::vector<lang::Value>& items) = 0;
};

// The object a value holds, or null (no object, NOTHING, or an object that
// answers no member calls).
AutomationObject* AsAutomationObject(const lang::Value& value);

}  // namespace orba::com
