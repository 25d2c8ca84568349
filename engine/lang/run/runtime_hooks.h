// What the values, variables and expressions of the language need from the
// rest of the engine, behind one small interface.
//
// The expression evaluator and the variable store call these hooks for the
// things that belong to other parts of the engine: the call dispatch (user
// functions, built-ins, DLL functions), COM member reads, the special
// variables of the built-ins, the error path, the script's OPTION switches,
// the run state and the checks pass. The engine implements RuntimeHooks;
// tests use a fake. Every default below is what a bare core does without
// that part of the engine.
#pragma once

#include <atomic>

#include <string>
#include <string_view>

#include "engine/lang/load/script_options.h"
#include "engine/lang/data/value.h"

namespace orba::lang {

class THensuFmt;
class VariableStore;
class RuntimeHooks;
struct CallSite;
struct NameRef;

// Everything an evaluation works with: the engine's stores, the hooks and
// the frame of the running function (all on the calling script thread).
struct EvalContext {
  VariableStore& store;
  RuntimeHooks& hooks;
  THensuFmt& frame;
  int threadNumber = 0;  // 0 for the main script, slot + 1 for a THREAD worker
};

struct CallOutcome {
  Value value;
  // The call could not be made (an argument failed, the name is unknown):
  // the expression that made it fails too. A message, if any, has been
  // reported by the dispatch.
  bool failed = false;
};

// LookupNumericName's answer for a name that is not numeric.
inline constexpr double kNotNumericName = -888888.0;

class RuntimeHooks {
 public:
  virtual ~RuntimeHooks() = default;

  // ---- Error path ------------------------------------------------------------
  // Reports a run-time error of the language in `frame`. Counts it on the
  // frame (THensuFmt::reportedErrors), then hands it to OnError, which runs
  // the engine's error path (TRY handlers, the message, the stop flag) and
  // returns.
  void ReportError(THensuFmt& frame, const std::u16string& message);

  // ---- Run state and options -------------------------------------------------
  // True while the run is stopping (stop flag or stop request): reads give
  // the integer 0, writes do nothing, calls are not made.
  virtual bool IsStopping() const { return false; }
  // True while the checks pass runs: names and calls are checked, not used.
  virtual bool CheckMode() const { return false; }
  virtual const ScriptOptions& Options() const;
  // True when the script masked the floating-point overflow and invalid
  // operation errors (SET8087CW): arithmetic then gives infinities and NaN
  // instead of failing.
  virtual bool FloatingPointErrorsMasked() const { return false; }

  // ---- Calls -------------------------------------------------------------------
  // A call token "NAME(args)". The dispatch decides which arguments it
  // evaluates (EvaluateArgument in expression_eval.h) and writes VAR
  // parameters back with VariableStore::PutValue under the argument's text.
  // Default: the name is unknown ("SyntaxError-25").
  virtual CallOutcome CallFunction(const CallSite& call, EvalContext& context);
  // A COM member read "OBJ.MEMBER…" (a dotted name that is no module
  // member). Default: fails.
  virtual CallOutcome GetComMember(std::u16string_view access, EvalContext& context);

  // ---- Names supplied by the built-ins -----------------------------------------
  // Built-in constants and live numeric names (G_MOUSE_X, ...), or
  // kNotNumericName.
  virtual double LookupNumericName(std::u16string_view name) const { return kNotNumericName; }
  // Text names (GET_WIN_DIR, EMPTYPARAM, ...), or "" when the name is none.
  virtual std::u16string LookupTextName(std::u16string_view name) const { return {}; }
  // COM_ERR_FLG of the calling script thread.
  virtual bool ComErrorFlag(const EvalContext& context) const { return false; }

  // ---- The main script thread inside a long call ------------------------------
  // Counted while the main script thread waits inside an object's method
  // (or a page action): the window work of other script threads, which
  // normally runs on the main thread, then does not wait for it.
  void MainThreadWaits(bool waits) { mainThreadWaits_.fetch_add(waits ? 1 : -1); }
  bool MainThreadWaiting() const { return mainThreadWaits_.load() > 0; }

  // ---- Checks pass (CheckMode) -------------------------------------------------
  // A name read in check mode; yields 1 (or a text special's text). Default 1.
  virtual Value CheckName(const NameRef& name, EvalContext& context);
  // A call in check mode; yields 1. Default 1.
  virtual CallOutcome CheckCall(const CallSite& call, EvalContext& context);
  // A COM member read in check mode; yields 1. Default 1.
  virtual Value CheckComMember(std::u16string_view access, EvalContext& context);

 protected:
  // The error path. Default (a core without the engine): throws ScriptError.
  virtual void OnError(THensuFmt& frame, const std::u16string& message);

 private:
  std::atomic<int> mainThreadWaits_{0};
};

}  // namespace orba::lang
