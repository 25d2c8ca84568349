// Member accesses on objects, as the language hands them over: a chain read
// in an expression ("OBJ.A.B[1].C"), a member call ("OBJ.Path.M(args)") as a
// statement or inside an expression, a member assignment ("OBJ.P[i] = v"),
// the items of a collection for FOR-IN, and the checks pass's look at each
// form. The object layer (engine/com) implements it; the engine only hands
// over the text and reports what comes back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lang/run/runtime_hooks.h"

namespace orba::lang {

class ObjectMembers {
 public:
  enum class Form { kRead, kCall, kAssignment };

  struct Outcome {
    Value value;  // -999999 when the access failed
    // The language failed before any object was called (a head or an
    // argument): its message has been reported already.
    bool abandoned = false;
    // A failure of the object: the message the engine reports as a COM
    // failure (COM_ERR_FLG, then the error path unless COM_ERR_IGN).
    std::optional<std::u16string> failure;
  };

  virtual ~ObjectMembers() = default;
  // Runs `text` (for an assignment: the target, with `assigned` the value)
  // in the running frame. Safe to call from several script threads at once.
  virtual Outcome Run(Form form, std::u16string_view text, const Value* assigned, EvalContext& context) = 0;
  // The items of the collection `object` holds (FOR-IN).
  virtual Outcome Items(const Value& object, std::vector<Value>& items) = 0;
  // Checks pass: the message of a malformed access, if any, and the
  // expressions the access holds (each checked as an expression).
  virtual std::optional<std::u16string> Check(Form form, std::u16string_view text,
                                              std::vector<std::u16string>& expressions) = 0;
};

}  // namespace orba::lang
