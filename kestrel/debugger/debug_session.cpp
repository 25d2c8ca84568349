/*
 * Runs a script under debugger control. The engine and the built-in library share the session, and
 * each run executes on its own large-stack thread. The window's thread drives runState_ and
 * stepMode_ through Start, Continue, Pause and Stop. On the script's thread, StatementHook decides
 * before each statement whether to stop, tells the window, and spins in WaitWhilePaused until the
 * state changes. lock_ guards the frame references, the current place and the breakpoint table
 * shared by the two threads. Join must reap a finished thread before the next Start, which Start
 * does itself.
 */
#include "kestrel/debugger/debug_session.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/builtins/families.h"
#include "engine/common/message_language.h"
#include "engine/common/string_helpers.h"
#include "engine/lang/run/activation.h"
#include "engine/lang/run/expression_eval.h"
#include "engine/lang/run/script_error.h"
#include "engine/lang/data/variable_store.h"
#include "engine/platform/platform.h"
#include "engine/platform/process.h"

namespace orba::kestrel {
namespace {

// Deep recursion in scripts runs on the native stack, as in ORBA.exe.
constexpr size_t kScriptStackBytes = size_t{1} << 30;
// How often a waiting run looks at the buttons (and pumps its own windows).
constexpr int kWaitSliceMs = 10;

// "<file>,<line>" of the engine's position list; false when empty.
bool ParsePlace(const std::u16string& position, CodePlace& place) {
  const size_t comma = position.find(u',');
  if (comma == std::u16string::npos || comma == 0) return false;
  // Blanks anywhere among the digits are skipped. Any other non-digit, a value above 1e9, or no
  // digits at all makes the parse fail.
  auto number = [](std::u16string_view digits, int& out) {
    long long value = 0;
    bool any = false;
    for (char16_t c : digits) {
      if (c == u' ') continue;
      if (c < u'0' || c > u'9') return false;
      value = value * 10 + (c - u'0');
      if (value > 1'000'000'000) return false;
      any = true;
    }
    out = static_cast<int>(value);
    return any;
  };
  int file = 0, line = 0;
  if (!number(std::u16string_view(position).substr(0, comma), file) ||
      !number(std::u16string_view(position).substr(comma + 1), line))
    return false;
  place = {file, line - 1};
  return true;
}

}  // namespace

DebugSession::DebugSession(SessionWindow& window, std::u16string logPath)
    : window_(window),
      engine_(std::make_unique<lang::TUScript>(static_cast<lang::EngineHost&>(*this))),
      builtins_(std::make_unique<builtins::BuiltinRegistry>()) {
  builtins::RegisterAllFamilies(*builtins_);
  builtins_->AttachEngine(*engine_);
  engine_->SetDefaultLogPath(std::move(logPath));
}

DebugSession::~DebugSession() {
  // The stop request releases a paused or running script, so the Join that follows does not wait
  // forever.
  Stop();
  Join();
}

bool DebugSession::Start(lang::AssembledProgram program, std::vector<std::u16string> parameters, StepMode mode) {
  if (active_.load()) return false;
  // Reaps the thread of a run that has already ended before a new one reuses thread_.
  Join();
  {
    std::lock_guard guard(lock_);
    pauseFrame_ = {};
    checkedFrame_ = {};
    place_ = {};
  }
  runState_ = kRunning;
  stepMode_ = static_cast<int>(mode);
  stopWanted_ = false;
  // active_ is set before the thread starts, so a second Start in between is refused.
  active_ = true;
  thread_ = platform::StartThread(
      [this, program = std::move(program), parameters = std::move(parameters)]() mutable {
        RunBody(std::move(program), std::move(parameters));
      },
      kScriptStackBytes);
  // If the thread cannot be created, the state goes back to idle so the window does not wait for a
  // RunEnded that will never come.
  if (!thread_) {
    active_ = false;
    runState_ = kIdle;
    return false;
  }
  return true;
}

void DebugSession::RunBody(lang::AssembledProgram program, std::vector<std::u16string> parameters) {
  lang::RunResult result = lang::RunResult::kNotStarted;
  if (engine_->Load(std::move(program))) {
    // Loading clears the engine's own stop flag, so a Stop pressed before this point is applied
    // again here.
    if (stopWanted_.load()) engine_->RequestStop();
    result = engine_->Run(parameters);
  }
  // The state is reset before RunEnded, and active_ turns false only after it, so Active() stays
  // true until the window has been told the run is over.
  runState_ = kIdle;
  stepMode_ = 0;
  window_.RunEnded(result);
  active_ = false;
}

void DebugSession::Join() {
  if (!thread_) return;
  platform::JoinThread(thread_);
  thread_ = nullptr;
}

void DebugSession::TimerTick() {
  // Skipped while the main script waits inside an object's method, and when no run is on.
  if (!active_.load() || engine_->MainThreadWaiting()) return;
  builtins_->HostTimerTick();
}

void DebugSession::Continue(StepMode mode) {
  stepMode_ = static_cast<int>(mode);
  // The step mode is always replaced, but only a paused run is released. A running one simply
  // takes the new mode at its next statement.
  if (runState_.load() == kPaused) runState_ = kRunning;
}

void DebugSession::Pause() {
  if (!active_.load()) return;
  stepMode_ = 0;
  {
    std::lock_guard guard(lock_);
    // The function now being checked becomes step over's reference, so a later Step Over stops in
    // this function or its caller.
    pauseFrame_ = checkedFrame_;
  }
  runState_ = kPaused;
}

void DebugSession::Stop() {
  stopWanted_ = true;
  if (active_.load()) engine_->RequestStop();
  // Leaving the paused state lets WaitWhilePaused return, and the engine's stop request ends the
  // run at the next statement.
  runState_ = kIdle;
  stepMode_ = 0;
  std::lock_guard guard(lock_);
  pauseFrame_ = {};
}

CodePlace DebugSession::Place() const {
  std::lock_guard guard(lock_);
  return place_;
}

void DebugSession::SetTrace(bool on, int delayMs) {
  traceDelay_ = delayMs;
  traceOn_ = on;
}

void DebugSession::SetBreakpoints(BreakpointTable table) {
  std::lock_guard guard(lock_);
  breakpoints_ = std::move(table);
}

// ---- The engine's side (script threads) --------------------------------------

void DebugSession::PrintLine(const std::u16string& text) { window_.Print(text); }
void DebugSession::ShowError(const std::u16string& text) { window_.ShowError(text); }
bool DebugSession::AskAbort(const std::u16string& text) { return window_.AskAbort(text); }
void DebugSession::ShowNotice(const std::u16string& text) { window_.ShowNotice(text); }

bool DebugSession::BreakpointStops(CodePlace place) {
  std::u16string condition;
  {
    std::lock_guard guard(lock_);
    // A tab outside the table has no breakpoints.
    if (place.tab < 0 || static_cast<size_t>(place.tab) >= breakpoints_.size()) return false;
    const std::vector<Breakpoint>& marks = breakpoints_[static_cast<size_t>(place.tab)];
    // Binary search, which relies on each tab's breakpoints being sorted by ascending line.
    const auto found = std::lower_bound(marks.begin(), marks.end(), place.line,
                                        [](const Breakpoint& b, int line) { return b.line < line; });
    if (found == marks.end() || found->line != place.line) return false;
    // The condition is copied so that it is evaluated without holding lock_, leaving the buttons
    // free meanwhile.
    condition = found->condition;
  }
  return TrimBlanksView(condition).empty() || ConditionHolds(condition, place);
}

bool DebugSession::ConditionHolds(const std::u16string& condition, CodePlace place) {
  // The run waits in the hook, so the innermost frame holds still; the
  // evaluation sees what the statement would see.
  const std::vector<lang::Activation*>& running = engine_->MainActivations();
  // Uses the innermost activation's variables, or the globals when no function is running.
  lang::THensuFmt& frame = running.empty() ? engine_->Store().Globals() : running.back()->frame;
  lang::EvalContext context{engine_->Store(), *engine_, frame, 0};
  std::u16string failure;
  std::optional<bool> zero;
  // While this flag is set, statements of functions the condition calls pass through the hook
  // without stopping.
  inCondition_ = true;
  try {
    const lang::EvalOutcome outcome = lang::EvaluateExpression(condition, context);
    if (!outcome.failed) zero = lang::IsZero(outcome.value);
    // A failed evaluation leaves zero empty, and so does a non-numeric value, so both are reported
    // as a failure.
    if (!zero) failure = Msg(u"条件式の値が数値ではありません", u"The condition is not a number");
  } catch (const lang::ScriptError& error) {
    // The error stays here: it is the condition's, not the script's.
    failure = TrimBlanks(error.message);
  }
  inCondition_ = false;
  // A stop requested during the evaluation means the run does not stop here.
  if (engine_->StopRequested()) return false;
  if (failure.empty()) return !*zero;
  const std::string line = std::to_string(place.line + 1);
  window_.Print(Msg(u"ブレークポイントの条件 (" + std::u16string(line.begin(), line.end()) + u"行目) を評価できません: ",
                    u"The breakpoint condition at line " + std::u16string(line.begin(), line.end()) +
                        u" cannot be evaluated: ") +
                condition + u" : " + failure);
  // A condition that cannot be evaluated stops the run, after its error has been printed.
  return true;
}

bool DebugSession::StatementHook(size_t /*header*/, const std::u16string& position, bool force, bool leaving) {
  if (inCondition_ && !force) return false;
  // The depth is the number of active main-script activations, so a call made by the current line
  // runs one deeper.
  const FrameRef frame{static_cast<int64_t>(engine_->MainActivations().size())};
  const auto mode = static_cast<StepMode>(stepMode_.load());
  {
    std::lock_guard guard(lock_);
    checkedFrame_ = frame;
    // Step over: the statements of the functions the stepped line calls
    // run without stopping; the function's own next statement (or, once it
    // ended, its caller's) stops.
    if (mode == StepMode::kStepOver && pauseFrame_.valid()) {
      // Example: paused at depth 1, Step Over on a line that calls a function. Its statements run
      // at depth 2 and are passed over. The next statement at depth 1 or less clears the reference
      // and stops.
      if (frame.depth > pauseFrame_.depth) return false;
      pauseFrame_ = {};
    }
  }
  CodePlace place;
  // A position that cannot be parsed is never stopped at or shown.
  if (!ParsePlace(position, place)) return false;
  {
    std::lock_guard guard(lock_);
    place_ = place;
  }

  // An error's line (force) is shown; the run ends after its message.
  bool stops = force;
  if (!force) {
    if (mode != StepMode::kNone) {
      runState_ = kPaused;
      stops = true;
    } else if (runState_.load() == kPaused) {
      // Pause was pressed while the previous statement ran: the run waits
      // before this one, and this is the line to show.
      stops = true;
    } else if (BreakpointStops(place)) {
      stepMode_ = 0;
      runState_ = kPaused;
      stops = true;
    }
  }
  if (stops) {
    std::lock_guard guard(lock_);
    // A statement reached while leaving its function does not become step over's reference, so the
    // next step stops wherever the run goes next.
    pauseFrame_ = leaving ? FrameRef{} : frame;
  }

  bool show = stops;
  bool refresh = stops;
  int delay = 0;
  if (traceOn_.load()) {
    const int v = traceDelay_.load();
    // With tracing on and a delay of -1, only stopped lines are shown, but the variables are
    // refreshed on every statement. A delay of 100 shows every line and waits 100 ms at each one
    // that did not stop.
    show = v >= 0 || stops;
    if (v >= 0 && !stops) delay = v;
    refresh = true;
  }
  if (show || refresh) window_.AtStatement(place, show, refresh, runState_.load() == kPaused);
  if (delay > 0) TraceDelay(delay);
  // Returns at once unless the run is paused. The hook always returns false.
  WaitWhilePaused();
  return false;
}

void DebugSession::TraceDelay(int ms) {
  // The wait is split into sleeps of at most kWaitSliceMs, with messages pumped in between.
  // Example: 25 ms becomes 10, 10 and 5. A stop request or Pause ends the wait early.
  const uint64_t end = platform::TickCountMs() + static_cast<uint64_t>(ms);
  for (;;) {
    if (engine_->StopRequested() || runState_.load() == kPaused) return;
    const uint64_t now = platform::TickCountMs();
    if (now >= end) return;
    platform::SleepMs(static_cast<int>(std::min<uint64_t>(end - now, kWaitSliceMs)));
    platform::ProcessPendingMessages();
  }
}

void DebugSession::WaitWhilePaused() {
  // Loops until the buttons change runState_ away from paused, or a stop request arrives.
  while (runState_.load() == kPaused && !engine_->StopRequested()) {
    platform::SleepMs(kWaitSliceMs);
    platform::ProcessPendingMessages();
  }
}

}  // namespace orba::kestrel
