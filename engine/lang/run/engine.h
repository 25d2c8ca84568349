// TUScript: the interpreter engine. It owns everything a script run needs:
// the compiled program, the precompiler's tables, the variable store, the
// run log, the options and the run state; it loads a script (assembly,
// statement lists, definitions, block matching, checks), runs it, and takes
// every run-time error through one error path.
//
// One engine serves many runs: every run starts from emptied stores.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/lang/run/activation.h"
#include "engine/lang/run/builtin_library.h"
#include "engine/lang/compile/compiled_statement.h"
#include "engine/lang/load/definitions.h"
#include "engine/lang/run/engine_host.h"
#include "engine/lang/compile/expression_cache.h"
#include "engine/lang/load/program.h"
#include "engine/lang/run/run_log.h"
#include "engine/lang/run/runtime_hooks.h"
#include "engine/lang/run/script_error.h"
#include "engine/lang/data/variable_store.h"

namespace orba::lang {

class CreThread;

// The THREAD statement's slot table: workers 0 to 63.
inline constexpr int kMaxScriptThreads = 64;

// CTRLTRD's word for a worker: what the worker does before its next
// statement (thread_control.cpp).
enum ThreadControl : int { kThreadRuns = 0, kThreadSuspended = 1, kThreadQuit = 2 };

// What one script thread keeps: its copy of the statement kinds (plain
// statements are classified on their first run), its compiled statements
// and expressions, and its share of the error and COM state.
struct ThreadState {
  int threadNumber = 0;  // 0: the main script; slot + 1 for a THREAD worker
  std::vector<int> kinds;
  std::vector<std::unique_ptr<CompiledStatement>> compiled;
  ExpressionCache expressions;
  int exceptHandlers = 0;  // EXCEPT handlers active in all frames of this thread
  int callDepth = 0;       // user functions running on this thread
  int maxCallDepth = 20000;  // deeper nesting is an error, not a stack overflow
  // FINALLY parts running under OPTION OPTFINALLY while a stop is pending:
  // this thread's statements still run.
  int stopHeld = 0;
  std::vector<Activation*> activations;  // the running functions, innermost last
  bool comErrorsIgnored = false;
  bool comErrorFlag = false;
  uint64_t lastPump = 0;   // tick of the last message round
  uint32_t statementsSincePump = 0;
  // A ThreadControl: written by CTRLTRD on another thread, read by this
  // one before each statement. Always kThreadRuns on the main script.
  std::atomic<int> control{kThreadRuns};

  // The storage of ended calls' frames, for the next calls (a bounded
  // number: deep recursion does not keep its memory).
  FrameStorage TakeFrameStorage() {
    if (frameStorage.empty()) return FrameStorage{};
    FrameStorage storage = std::move(frameStorage.back());
    frameStorage.pop_back();
    return storage;
  }
  // Called where a call ends, also while an error passes: keeping the
  // storage is only a saving, so a failure to keep it is no error.
  void KeepFrameStorage(FrameStorage storage) noexcept {
    if (frameStorage.size() >= kKeptFrameStorage) return;
    try {
      frameStorage.push_back(std::move(storage));
    } catch (const std::bad_alloc&) {
    }
  }
  static constexpr size_t kKeptFrameStorage = 64;
  std::vector<FrameStorage> frameStorage;
  // The same for the argument lists of calls (texts and values).
  std::vector<std::vector<std::u16string>> spareTextLists;
  std::vector<std::vector<Value>> spareValueLists;
};

// A local variable a handler (hot key, COM event) runs with, and its value
// when the handler has ended.
struct HandlerLocal {
  std::u16string name;
  Value value;
};

// The outcome of Load and Run.
enum class RunResult {
  kFinished,    // the script ended normally
  kError,       // an error ended the run (shown through the host)
  kStopped,     // a stop request or EXITEXIT ended it
  kNotStarted,  // loading or the checks refused the script
};

class TUScript : public RuntimeHooks {
 public:
  explicit TUScript(EngineHost& host);
  ~TUScript() override;
  TUScript(const TUScript&) = delete;
  TUScript& operator=(const TUScript&) = delete;

  void SetBuiltins(BuiltinLibrary* library) { builtins_ = library; }
  BuiltinLibrary* Builtins() const { return builtins_; }

  // Assembles, cuts, precompiles and checks the script. False when the
  // script cannot run (the message has been shown).
  bool Load(const std::u16string& mainPath);
  // The same for a program the caller assembled (the debugger assembles it
  // from its editors' unsaved texts).
  bool Load(AssembledProgram assembled);
  // Runs the loaded script's __MAIN__ with PARAM_STR = parameters.
  RunResult Run(const std::vector<std::u16string>& parameters);
  // Load and Run.
  RunResult RunFile(const std::u16string& mainPath, const std::vector<std::u16string>& parameters);

  // ---- Run state (shared with the debugger and signal handlers) -------------
  void RequestStop() { stopRequest_.store(true, std::memory_order_relaxed); }
  bool StopRequested() const { return stopRequest_.load(std::memory_order_relaxed); }
  bool Stopped() const { return stopFlag_.load(std::memory_order_relaxed); }
  bool ExitCodeRequested() const { return exitCodeRequested_.load(); }
  int ExitCode() const { return exitCode_.load(); }

  // ---- Pieces other parts use ---------------------------------------------------
  VariableStore& Store() { return store_; }
  const Program& CompiledProgram() const { return program_; }
  const Definitions& Tables() const { return definitions_; }
  RunLog& Log() { return log_; }
  // Where the log goes unless a script's OPTION LOGPATH says otherwise.
  void SetDefaultLogPath(std::u16string path) { defaultLogPath_ = std::move(path); }
  EngineHost& Host() { return host_; }
  // "<prefix>at line <n>: <source>" of a statement.
  std::u16string LocationText(size_t statementIndex) const;
  // The text PRINT writes (and the log).
  void PrintLine(const std::u16string& text);
  // Runs the procedure of a file the program includes (EVAL's "CALL
  // <file>"), with an empty PARAM_STR, in the caller's thread. False when
  // the program has no such procedure.
  bool CallIncludedFile(std::u16string_view procedureName, EvalContext& context);
  // ReportErrorAskAbort: true when the run goes on (the user said No).
  bool ReportErrorAskAbort(THensuFmt& frame, const std::u16string& message);

  // ---- Debugger ------------------------------------------------------------------------
  // The running functions of the main script, innermost last. Read it only
  // while the main script waits in the statement hook.
  const std::vector<Activation*>& MainActivations() const;

  // ---- Script threads and handlers (thread_control.cpp) -------------------------
  // CTRLTRD: command 1 suspends worker `slot` before its next statement,
  // 2 makes it end its function there, 3 lets it go on; 10 to 15 set its
  // priority (idle to highest). Slots without a running worker and other
  // commands are ignored.
  void ControlThread(int64_t slot, int64_t command);
  // Engine hook, called by the executor before a worker's statement while
  // its control word says suspended: waits until it is resumed, asked to
  // quit, or the run stops.
  void WaitWhileSuspended(ThreadState& thread);
  // Whether script thread `threadNumber` (0 the main script, slot + 1 a
  // worker) must end: the run stops, or CTRLTRD asked the worker to quit.
  // For work done on its behalf on another thread (a worker's dialog).
  bool ThreadMustEnd(int threadNumber);
  // The user function `name` as a call from `frame` finds it: its full
  // name ("MODULE.F" or "F") and the module it runs in. False when none.
  bool ResolveFunction(std::u16string_view name, const THensuFmt& frame, std::u16string& fullName,
                       std::u16string& module) const;
  // Engine entry for the message pump: runs user function `fullName` (of
  // ResolveFunction) on the calling thread, nested in whatever that thread's
  // script is doing, with `locals` declared in its frame; afterwards they
  // hold the variables' last values. An error no TRY of the handler takes
  // ends the run. False when no run is active on this thread, the run is
  // stopping or the function does not exist.
  bool RunHandler(const std::u16string& fullName, const std::u16string& module, std::vector<HandlerLocal>& locals);

  // ---- COM failures --------------------------------------------------------------------
  // A failed COM operation of the calling script thread: its COM_ERR_FLG
  // becomes TRUE and, unless COM_ERR_IGN is in force, `message` goes
  // through the error path.
  void ReportComFailure(THensuFmt& frame, const std::u16string& message);

  // ---- Member accesses on objects (member_dispatch.cpp) ------------------------------
  // Hands the access to the object layer (BuiltinLibrary::Members) and
  // reports its failure as a COM failure. `assigned` is the value of an
  // assignment's target.
  CallOutcome RunMember(ObjectMembers::Form form, std::u16string_view text, const Value* assigned,
                        EvalContext& context);
  // The items of a collection object (FOR-IN); false when it failed.
  bool CollectionItems(const Value& object, std::vector<Value>& items, EvalContext& context);
  // Checks pass: the form's own check, then its expressions.
  void CheckMember(ObjectMembers::Form form, std::u16string_view text, EvalContext& context);

  // ---- RuntimeHooks ----------------------------------------------------------------
  bool IsStopping() const override { return stopFlag_.load(std::memory_order_relaxed) || StopPendingHere(); }
  bool CheckMode() const override { return checkMode_; }
  const ScriptOptions& Options() const override { return definitions_.options; }
  CallOutcome CallFunction(const CallSite& call, EvalContext& context) override;
  CallOutcome GetComMember(std::u16string_view access, EvalContext& context) override;
  Value CheckName(const NameRef& name, EvalContext& context) override;
  CallOutcome CheckCall(const CallSite& call, EvalContext& context) override;
  Value CheckComMember(std::u16string_view access, EvalContext& context) override;
  double LookupNumericName(std::u16string_view name) const override;
  std::u16string LookupTextName(std::u16string_view name) const override;
  bool FloatingPointErrorsMasked() const override { return builtins_ && builtins_->FloatingPointErrorsMasked(); }
  bool ComErrorFlag(const EvalContext& context) const override;

 protected:
  void OnError(THensuFmt& frame, const std::u16string& message) override;

 private:
  friend class Executor;
  friend class CreThread;
  class Precompiler;

  // Marks the calling system thread as running `thread` of this engine, for
  // as long as the scope lasts.
  class ThreadScope {
   public:
    ThreadScope(const TUScript& engine, ThreadState& thread) : engine_(currentEngine_), thread_(currentThread_) {
      currentEngine_ = &engine;
      currentThread_ = &thread;
    }
    ~ThreadScope() {
      currentEngine_ = engine_;
      currentThread_ = thread_;
    }
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

   private:
    const TUScript* engine_;
    ThreadState* thread_;
  };
  static thread_local const TUScript* currentEngine_;
  static thread_local ThreadState* currentThread_;

  // A stop request that the calling script thread must obey now (not
  // while it runs FINALLY parts under OPTION OPTFINALLY).
  bool StopPendingHere() const;

  void ResetForRun();
  void ApplyLogOptions();
  bool Precompile(const std::vector<std::u16string>& programText);
  // The checks pass (checks_pass.cpp).
  struct CheckState;
  enum class CallMode { kExpression, kThread, kCallStatement };
  bool CheckProgram();
  bool CheckFunction(const FunctionEntry& function);
  void CheckStatement(size_t index, THensuFmt& frame, EvalContext& context, CheckState& state);
  void CheckPlainStatement(const std::u16string& text, THensuFmt& frame, EvalContext& context, CheckState& state);
  void CheckTarget(std::u16string_view target, std::u16string_view source, THensuFmt& frame, EvalContext& context);
  void CheckExpressionText(std::u16string_view text, EvalContext& context, bool mustBeNumber, const char16_t* code);
  void CheckCallText(std::u16string_view text, CallMode mode, EvalContext& context);
  bool IsOwnModuleName(std::u16string_view qualified, const THensuFmt& frame) const;
  void ShowFatal(const ScriptError& error);
  // A defect of the engine ends the run: shown like an error, with its
  // location, and written to the log.
  void ShowInternalError(const InternalError& error);
  // A precompile or checks error; `statement` (with its function's header)
  // is the failing statement where there is one.
  void ShowPrecompileError(const std::u16string& message, const std::u16string& location,
                           size_t header = ScriptError::kNowhere, size_t statement = ScriptError::kNowhere);

  // Calls.
  size_t FendOf(size_t header) const;
  // Runs a user function (or a file's procedure) with the arguments given.
  // `module` is the module the callee runs in ("" for none).
  Value InvokeUserFunction(const FunctionEntry& function, const std::u16string& module, Activation* caller,
                           EvalContext* callerContext, const std::vector<std::u16string>& argumentTexts,
                           std::vector<Value>&& argumentValues, bool paramStrMode, ThreadState& thread,
                           std::vector<HandlerLocal>* handlerLocals = nullptr);
  const struct ParameterList& ParametersOf(size_t header) const;
  const FunctionEntry* FindFunction(std::u16string_view name, const THensuFmt& frame, std::u16string& module) const;
  // The caller's arguments: texts, and the values of those whose parameter
  // is no array. False when an argument failed (nothing may be called).
  bool PrepareArguments(const CallSite& call, size_t header, EvalContext& context, std::vector<std::u16string>& texts,
                        std::vector<Value>& values);
  // Parameter binding of a call into the activation's frame (marks for
  // the write-back in `marks`). Errors go through the error path.
  enum class ArgumentMark { kValue, kArray, kHashCopy, kTemporary };
  bool BindParameters(Activation& a, const FunctionEntry& function, EvalContext* callerContext,
                      const std::vector<std::u16string>& texts, std::vector<Value>& values, bool paramStrMode,
                      ThreadState& thread, std::vector<ArgumentMark>& marks);
  ThreadState& CurrentThread();
  const ThreadState* CurrentThreadIfAny() const;

  // Script threads (script_threads.cpp).
  // "F(args)" of THREAD: binds the call on this thread, starts a worker in
  // the first free slot and waits until it runs. The slot number, or -1.
  Value StartThread(std::u16string_view callText, EvalContext& context, ThreadState& creator);
  // The worker's body: runs the prepared activation on the worker thread.
  void RunWorker(CreThread& worker);
  // End of a run: waits until every worker has ended, then frees them.
  void WaitForThreads();

  EngineHost& host_;
  BuiltinLibrary* builtins_ = nullptr;
  Program program_;
  Definitions definitions_;
  VariableStore store_;
  RunLog log_;
  std::u16string defaultLogPath_;
  std::vector<size_t> fends_;  // per statement: for a header, its FEND
  std::unique_ptr<ThreadState> mainThread_;
  // Per statement: for a function header, its parameters, parsed once when
  // the script is loaded and read by every script thread without a lock.
  std::vector<std::unique_ptr<const struct ParameterList>> parameters_;
  // Per statement: for a function header, the key of its calls' first names
  // (THensuFmt::SetCallLayout), new for each load.
  std::vector<uint64_t> callLayouts_;
  std::mutex dllLock_;  // DEF_DLL met at run time adds to the declarations
  mutable std::recursive_mutex outputLock_;  // PRINT and messages of all script threads, one at a time
  std::mutex threadSlotLock_;
  std::array<std::shared_ptr<CreThread>, kMaxScriptThreads> threadSlots_;

  std::atomic<bool> stopFlag_{false};
  std::atomic<bool> stopRequest_{false};
  std::atomic<bool> exitCodeRequested_{false};
  std::atomic<int> exitCode_{0};
  bool checkMode_ = false;
  bool errorShown_ = false;
  bool loaded_ = false;
};

}  // namespace orba::lang
