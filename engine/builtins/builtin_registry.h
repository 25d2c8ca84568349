// The built-in library: the name table, the dispatcher and, per code, the
// function that a family registered. A family is one file with one
// Register... function that registers its built-ins here (see families.h).
//
// The dispatcher runs every call the same way: the numeric functions go to
// CallMathBuiltin; every other built-in gets the argument pass (arguments
// cut, evaluated or kept as source text by the row of the built-in,
// their text, number and integer forms, the type check by position), then
// its function. A built-in whose family this build does not have is a
// run-time error that names it. The rules of each built-in are its row
// (builtin_rows.h).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/builtins/builtin_call.h"
#include "engine/builtins/builtin_rows.h"
#include "engine/builtins/math_functions.h"
#include "engine/builtins/script_windows.h"
#include "engine/lang/run/builtin_library.h"

namespace orba::builtins {

// State a family keeps per engine (open files, ...), owned by the registry.
class BuiltinFamily {
 public:
  virtual ~BuiltinFamily() = default;
  // The start of a run, on the thread that runs the main script.
  virtual void StartOfRun() {}
  // A THREAD worker ends (slot + 1), on its own thread.
  virtual void EndOfThread(int threadNumber) {}
  // The end-of-run clean-up (close files, release keys, ...).
  virtual void EndOfRun() {}
  // The debugger window's one-second timer, on the window's thread while a
  // run is on (not while the main script waits inside an object's method):
  // periodic duties such as a processor-load sample or noting mouse-button
  // presses.
  virtual void HostTimerTick() {}
};

class BuiltinRegistry : public lang::BuiltinLibrary {
 public:
  using Function = std::function<void(BuiltinCall&)>;

  BuiltinRegistry();

  // Makes this the engine's built-in library (engine.SetBuiltins) and lets
  // the special variables read the engine (GET_ORBA_NAME).
  void AttachEngine(lang::TUScript& engine);
  // The attached engine, or null before AttachEngine.
  lang::TUScript* Engine() const { return engine_; }

  void Register(int code, Function function);
  // Who makes DEF_DLL calls (the DLL family, builtins/dll/).
  using DllCall = std::function<std::optional<lang::CallOutcome>(
      std::u16string_view declaredName, std::u16string_view declaration, const lang::CallSite& call,
      lang::EvalContext& context)>;
  void SetDllCall(DllCall call) { dllCall_ = std::move(call); }
  // The object layer of member accesses (engine/com), kept for the
  // registry's lifetime.
  void SetMembers(std::unique_ptr<lang::ObjectMembers> members) { members_ = std::move(members); }
  // Keeps a family's state for the registry's lifetime and returns it.
  template <typename Family>
  Family& AddFamily(std::unique_ptr<Family> family) {
    Family& ref = *family;
    families_.push_back(std::move(family));
    return ref;
  }
  bool IsRegistered(int code) const { return static_cast<bool>(functions_[static_cast<size_t>(code)]); }

  // The engine's own windows, where this build has them (set by the family
  // that makes them); null otherwise.
  ScriptWindows* Windows() const { return windows_; }
  void SetWindows(ScriptWindows* windows) { windows_ = windows; }

  // ---- Timing of calls on the main thread ----------------------------------
  // For the wait arguments of the mouse and keyboard functions: the tick
  // (ms) at which the last built-in on the main thread ended (0 before the
  // first), and the milliseconds from then to the start of the running
  // call, held to 0 .. 999. Numeric built-ins and script threads leave both
  // alone.
  uint64_t LastBuiltinEnd() const { return lastBuiltinEnd_.load(std::memory_order_relaxed); }
  int IdleBeforeCall() const { return idleBeforeCall_.load(std::memory_order_relaxed); }
  // Script code that runs outside a built-in call (a hot-key handler) counts
  // as a built-in that has just ended.
  void MarkBuiltinEnd();

  // The floating-point control word of the numeric built-ins (SET8087CW).
  FloatControl& FloatControlWord() { return floatControl_; }
  const FloatControl& FloatControlWord() const { return floatControl_; }

  // ---- lang::BuiltinLibrary ----------------------------------------------------
  int Find(std::u16string_view upperName) const override;
  lang::CallOutcome Call(int code, const lang::CallSite& call, lang::EvalContext& context) override;
  double LookupNumericName(std::u16string_view name) const override;
  std::u16string LookupTextName(std::u16string_view name) const override;
  bool FloatingPointErrorsMasked() const override { return floatControl_.OverflowAndInvalidMasked(); }
  int MinimumArguments(int code) const override;
  void StartOfRun() override;
  void EndOfThread(int threadNumber) override;
  lang::ArgumentPassing PassingOf(int code, int position) const override;
  void EndOfRun() override;
  // The debugger's timer: every family's HostTimerTick.
  void HostTimerTick();
  std::optional<lang::CallOutcome> CallDll(std::u16string_view declaredName, std::u16string_view declaration,
                                           const lang::CallSite& call, lang::EvalContext& context) override {
    if (!dllCall_) return std::nullopt;
    return dllCall_(declaredName, declaration, call, context);
  }
  lang::ObjectMembers* Members() override { return members_.get(); }

 private:
  enum class PassOutcome { kRun, kFailed, kStopped };
  // The argument pass: cuts, evaluates and converts the arguments and
  // checks their types. Anything but kRun means the built-in must not run
  // (a message, if any, has been reported).
  PassOutcome PrepareArguments(int code, const lang::CallSite& call, lang::EvalContext& context,
                               ArgumentFrame& args);
  lang::CallOutcome RunRegistered(int code, const lang::CallSite& call, lang::EvalContext& context);

  std::array<Function, kBuiltinCount> functions_;
  DllCall dllCall_;
  std::unique_ptr<lang::ObjectMembers> members_;
  std::vector<std::unique_ptr<BuiltinFamily>> families_;
  lang::TUScript* engine_ = nullptr;
  ScriptWindows* windows_ = nullptr;
  FloatControl floatControl_;
  std::atomic<uint64_t> lastBuiltinEnd_{0};
  std::atomic<int> idleBeforeCall_{0};
};

}  // namespace orba::builtins
