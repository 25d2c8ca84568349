// The built-in library: the name table and, per code, the function that a
// family registered. A family is one file with one Register... function
// that registers its built-ins here (see families.h); a built-in whose
// family is not there yet is a clear run-time error naming it.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/builtins/builtin_call.h"
#include "engine/builtins/builtin_names.h"
#include "engine/lang/builtin_library.h"

namespace orba::builtins {

// State a family keeps per engine (open files, ...), owned by the registry.
class BuiltinFamily {
 public:
  virtual ~BuiltinFamily() = default;
  // The end-of-run clean-up (close files, release keys, ...).
  virtual void EndOfRun() {}
};

class BuiltinRegistry : public lang::BuiltinLibrary {
 public:
  using Function = std::function<void(BuiltinCall&)>;

  BuiltinRegistry();

  void Register(int code, Function function);
  // Keeps a family's state for the registry's lifetime and returns it.
  template <typename Family>
  Family& AddFamily(std::unique_ptr<Family> family) {
    Family& ref = *family;
    families_.push_back(std::move(family));
    return ref;
  }
  bool IsRegistered(int code) const { return static_cast<bool>(functions_[static_cast<size_t>(code)]); }

  // lang::BuiltinLibrary
  int Find(std::u16string_view upperName) const override;
  lang::CallOutcome Call(int code, const lang::CallSite& call, lang::EvalContext& context) override;
  void EndOfRun() override;

 private:
  // Cuts, evaluates and converts the arguments; false when the call must
  // not run (an argument failed).
  bool PrepareArguments(int code, const lang::CallSite& call, lang::EvalContext& context, ArgumentFrame& args);

  std::array<Function, kBuiltinCount> functions_;
  std::vector<std::unique_ptr<BuiltinFamily>> families_;
};

}  // namespace orba::builtins
