// A debugged run: the interpreter engine with the built-in library, the run
// itself on a thread of its own (so the debugger window answers at once,
// whatever the script does), and the run control the window's buttons
// drive: run, pause, stop, step in, step over, trace and breakpoints.
//
// The engine calls the statement hook before every statement of the main
// script. The hook decides here, on the script's thread, whether the run
// stops at that statement; only when there is something to show (a paused
// line, a traced line, the variables) does it call the window, and it waits
// for the window before the statement runs. Pausing is waiting in the hook.
//
// No window code: the Win32 window implements SessionWindow, and the native
// tests drive the same session with a window of their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/builtins/builtin_registry.h"
#include "engine/lang/run/engine.h"

namespace orba::platform {
struct ThreadHandle;
}

namespace orba::kestrel {

// The run state the buttons show and the hook obeys.
enum RunState : int { kIdle = 0, kRunning = 2, kPaused = 3 };

// How the next statements are taken: freely, or stopping at the next one
// (step in), or at the next one of the same function or a caller (step
// over).
enum class StepMode : int { kNone = 0, kStepIn = 1, kStepOver = 2 };

// A line of the program: the file's index (its tab) and the 0-based line.
struct CodePlace {
  int tab = -1;
  int line = -1;
  friend bool operator==(const CodePlace&, const CodePlace&) = default;
};

// A breakpoint: its 0-based line and, for a conditional one, an expression
// of the language that must not be 0 for the run to stop there. It is
// evaluated in the frame of the statement the run reached.
struct Breakpoint {
  Breakpoint(int at, std::u16string when = {}) : line(at), condition(std::move(when)) {}
  int line;
  std::u16string condition;  // empty: always stops
};

// Per tab, the breakpoints in ascending order of line.
using BreakpointTable = std::vector<std::vector<Breakpoint>>;

// What the session asks of its window.
class SessionWindow {
 public:
  virtual ~SessionWindow() = default;
  // The run stands at `place`: show that line (showLine), refresh the
  // variable views (refresh). `paused` tells that the run now waits for the
  // user. Called on the script's thread, which waits for the call to return
  // before it goes on, so the variables hold still meanwhile.
  virtual void AtStatement(CodePlace place, bool showLine, bool refresh, bool paused) = 0;
  // A PRINT line, from any script thread; must not wait for the window.
  virtual void Print(const std::u16string& line) = 0;
  // The error that ends the run (message, CR, location). Any script thread.
  virtual void ShowError(const std::u16string& text) = 0;
  // A warning the user may continue after; true aborts the run.
  virtual bool AskAbort(const std::u16string& text) = 0;
  // A notice of the engine outside the run (not expected once assembled).
  virtual void ShowNotice(const std::u16string& text) = 0;
  // The run is over (its thread's last call); Join() may follow.
  virtual void RunEnded(lang::RunResult result) = 0;
  // The script asked to be run again once this run has ended (POFF with
  // P_ORBA_REEXEC); comes before RunEnded, on a script thread.
  virtual void RerunRequested() = 0;
  // Around each real key the script presses itself, on the pressing script
  // thread, which waits for the call: a keyboard hook of the run keys
  // stands aside for `key` (suspend) and watches it again (resume).
  virtual void SuspendDebugKey(bool suspend, int key) {}
  // The window itself and its STOP window (handles, 0 without), which the
  // script's window searches leave out.
  virtual uintptr_t MainWindow() const { return 0; }
  virtual uintptr_t StopWindow() const { return 0; }
};

class DebugSession : private lang::EngineHost {
 public:
  // `logPath`: where the run log goes unless a script says otherwise.
  DebugSession(SessionWindow& window, std::u16string logPath);
  ~DebugSession() override;
  DebugSession(const DebugSession&) = delete;
  DebugSession& operator=(const DebugSession&) = delete;

  lang::TUScript& Engine() { return *engine_; }

  // ---- Run control (the window's thread) ----
  // Starts a run of `program` with PARAM_STR = parameters, taking its
  // first statements as `mode` says. False when a run is still active.
  bool Start(lang::AssembledProgram program, std::vector<std::u16string> parameters, StepMode mode);
  // Run, Step In, Step Over while paused: the run goes on.
  void Continue(StepMode mode);
  // The run stops before its next statement (and shows it).
  void Pause();
  // The stop request: the run ends at the next statement boundary, a
  // paused run at once.
  void Stop();
  // True from Start until the run's thread has ended.
  bool Active() const { return active_.load(); }
  // Waits for the ended run's thread (after RunEnded, or after Stop when
  // Active() turned false).
  void Join();

  RunState State() const { return static_cast<RunState>(runState_.load()); }
  StepMode Mode() const { return static_cast<StepMode>(stepMode_.load()); }
  // The last statement the hook saw (-1, -1 before the first).
  CodePlace Place() const;

  // Tracing: every statement shows its line (delayMs >= 0) and waits that
  // long; -1 shows nothing and does not wait; both refresh the variables.
  void SetTrace(bool on, int delayMs);
  // The breakpoints of every tab (replaced as a whole).
  void SetBreakpoints(BreakpointTable table);
  // The window's one-second timer: while a run is on, the engine's periodic
  // duties (a processor-load sample for CPUUSERATE, mouse-button presses
  // noted for GETKEYSTATE). They rest while the main script waits inside
  // an object's method.
  void TimerTick();

 private:
  // ---- EngineHost (script threads) ----
  void PrintLine(const std::u16string& text) override;
  void ShowError(const std::u16string& text) override;
  bool AskAbort(const std::u16string& text) override;
  void ShowNotice(const std::u16string& text) override;
  bool WantsStatementHook() const override { return true; }
  bool StatementHook(size_t header, const std::u16string& position, bool force, bool leaving) override;
  void RequestRerun() override { window_.RerunRequested(); }
  void SuspendDebugKey(bool suspend, int key) override { window_.SuspendDebugKey(suspend, key); }
  uintptr_t DebuggerWindow() const override { return window_.MainWindow(); }
  uintptr_t StopWindow() const override { return window_.StopWindow(); }

  // The running function a statement belongs to, by its depth in the main
  // script's call chain: step over runs deeper statements without stopping
  // (a recursive call of the same function too).
  struct FrameRef {
    int64_t depth = -1;  // -1: none
    bool valid() const { return depth >= 0; }
  };

  bool BreakpointStops(CodePlace place);
  // The condition evaluated where the run stands; a condition that cannot
  // be evaluated stops the run too, and says why in the print-out.
  bool ConditionHolds(const std::u16string& condition, CodePlace place);
  void TraceDelay(int ms);
  void WaitWhilePaused();
  void RunBody(lang::AssembledProgram program, std::vector<std::u16string> parameters);

  SessionWindow& window_;
  std::unique_ptr<lang::TUScript> engine_;
  std::unique_ptr<builtins::BuiltinRegistry> builtins_;
  platform::ThreadHandle* thread_ = nullptr;
  std::atomic<bool> active_{false};
  // The stop request of this run. The engine clears its own when it loads
  // the program, so a Stop pressed before that is kept here and passed on.
  std::atomic<bool> stopWanted_{false};

  std::atomic<int> runState_{kIdle};
  std::atomic<int> stepMode_{0};
  std::atomic<bool> traceOn_{false};
  // Set on the main script's thread while a breakpoint's condition is
  // evaluated: the functions it calls pass the hook untouched.
  bool inCondition_ = false;
  std::atomic<int> traceDelay_{100};

  // Shared between the hook and the buttons.
  mutable std::mutex lock_;
  FrameRef pauseFrame_;    // where the run last stopped (step over's reference)
  FrameRef checkedFrame_;  // the function of the statement now checked
  CodePlace place_;
  BreakpointTable breakpoints_;
};

}  // namespace orba::kestrel
