// How the engine reaches the built-in functions, constants and special
// variables: one interface that the built-in library implements. The core
// itself knows no built-in.
#pragma once

#include <optional>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/lang/run/object_members.h"
#include "engine/lang/run/runtime_hooks.h"

namespace orba::lang {

// How a built-in takes one of its arguments.
enum class ArgumentPassing : uint8_t {
  kValue,        // evaluated
  kName,         // a variable's name, as written: the built-in reads or changes that variable
  kWrittenName,  // a variable the built-in writes (no constant, no reserved word), as written
  kSource,       // as written: the built-in evaluates the text itself
  kKey,          // evaluated; a single character c stands for the key name VK_c
};

class BuiltinLibrary {
 public:
  virtual ~BuiltinLibrary() = default;
  // The built-in's code for an upper-case name, or -1.
  virtual int Find(std::u16string_view upperName) const = 0;
  // Runs built-in `code` for the call (its arguments still unevaluated).
  virtual CallOutcome Call(int code, const CallSite& call, EvalContext& context) = 0;
  // Constants and numeric special variables, or kNotNumericName.
  virtual double LookupNumericName(std::u16string_view name) const { return kNotNumericName; }
  // Text special variables, or "".
  virtual std::u16string LookupTextName(std::u16string_view name) const { return {}; }
  // Whether the script masked the floating-point overflow and invalid
  // operation errors (SET8087CW); see RuntimeHooks.
  virtual bool FloatingPointErrorsMasked() const { return false; }
  // Checks pass: the minimum number of arguments of built-in `code` (-1
  // when it is not counted).
  virtual int MinimumArguments(int code) const { return -1; }
  // Engine hook at the start of every run, on the thread that runs the main
  // script (the families make the windows that thread owns).
  virtual void StartOfRun() {}
  // Engine hook as a THREAD worker ends, on its own thread (its balloon is
  // hidden, ...). `threadNumber` is slot + 1.
  virtual void EndOfThread(int threadNumber) {}
  // How built-in `code` takes its argument at `position` (0-based); the
  // dispatcher and the checks pass both go by this.
  virtual ArgumentPassing PassingOf(int code, int position) const { return ArgumentPassing::kValue; }
  // The end-of-run clean-up of the families (files, keys, hooks).
  virtual void EndOfRun() {}
  // A call of a function declared with DEF_DLL. `declaredName` is the name
  // the declaration registered ("MODULE.NAME" inside a module) and
  // `declaration` its stored text. The library evaluates the arguments
  // itself (an array parameter takes the array's name), calls the function
  // and writes VAR arguments back. No value: this library has no DLL calls.
  virtual std::optional<CallOutcome> CallDll(std::u16string_view declaredName, std::u16string_view declaration,
                                             const CallSite& call, EvalContext& context) {
    return std::nullopt;
  }
  // The object layer that runs member accesses; null: this library has none.
  virtual ObjectMembers* Members() { return nullptr; }
};

}  // namespace orba::lang
