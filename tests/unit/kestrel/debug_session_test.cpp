// A debugged run of real scripts with a window double that records what the
// session shows and plays the user: breakpoints, steps, trace, pause and
// stop, errors in an included file.
#include "kestrel/debugger/debug_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "engine/common/utf.h"
#include "tests/unit/common/temp_folder.h"

namespace orba::kestrel {
namespace {

using testing::TempFolder;
using testing::WriteBytes;
using namespace std::chrono_literals;

struct Stop {
  CodePlace place;
  bool show = false, refresh = false, paused = false;
};

class RecordingWindow : public SessionWindow {
 public:
  void AtStatement(CodePlace place, bool showLine, bool refresh, bool paused) override {
    std::lock_guard guard(lock_);
    stops.push_back({place, showLine, refresh, paused});
    changed_.notify_all();
  }
  void Print(const std::u16string& line) override {
    std::lock_guard guard(lock_);
    printed.push_back(line);
    changed_.notify_all();
  }
  void ShowError(const std::u16string& text) override {
    std::lock_guard guard(lock_);
    errors.push_back(text);
  }
  bool AskAbort(const std::u16string&) override { return true; }
  void RerunRequested() override { rerun = true; }
  void ShowNotice(const std::u16string& text) override { ShowError(text); }
  void RunEnded(lang::RunResult r) override {
    std::lock_guard guard(lock_);
    ended = true;
    result = r;
    changed_.notify_all();
  }

  // Waits (at most `limit`) until `done` holds; the lock is held while it
  // is asked, so it may read the records.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, limit, done);
  }
  // The next pause after `count` recorded stops.
  bool WaitForPause(size_t count) {
    return WaitFor([&] { return stops.size() > count && stops.back().paused; });
  }
  Stop Last() {
    std::lock_guard guard(lock_);
    return stops.back();
  }
  size_t Count() {
    std::lock_guard guard(lock_);
    return stops.size();
  }

  std::vector<Stop> stops;
  std::vector<std::u16string> printed, errors;
  bool ended = false;
  std::atomic<bool> rerun{false};
  lang::RunResult result = lang::RunResult::kNotStarted;

 private:
  std::mutex lock_;
  std::condition_variable changed_;
};

class DebugSessionTest : public ::testing::Test {
 protected:
  // main.obx and lib.obx (tab 1), lines numbered from 0 as the editors do.
  void Write(std::string_view mainText, std::string_view libText = "") {
    WriteBytes(folder / u"main.obx", mainText);
    if (!libText.empty()) WriteBytes(folder / u"lib.obx", libText);
  }
  bool Start(StepMode mode = StepMode::kNone, BreakpointTable breakpoints = {}) {
    lang::LoaderHost host;
    lang::AssembledProgram program = lang::AssembleProgram(folder / u"main.obx", false, host);
    if (program.failed) return false;
    session.SetBreakpoints(std::move(breakpoints));
    return session.Start(std::move(program), {}, mode);
  }
  bool Ended() {
    const bool ended = window.WaitFor([&] { return window.ended; });
    session.Join();
    return ended;
  }

  TempFolder folder;
  RecordingWindow window;
  DebugSession session{window, folder / u"KESTREL.LOG"};
};

constexpr std::string_view kMain =
    "CALL lib.obx\r\n"         // 0
    "A = 1\r\n"                // 1
    "B = TWICE(A)\r\n"         // 2
    "PRINT \"B=\" + B\r\n"     // 3
    "PRINT \"done\"\r\n";      // 4
constexpr std::string_view kLib =
    "FUNCTION TWICE(X)\r\n"    // 0
    "  Y = X * 2\r\n"          // 1
    "  RESULT = Y\r\n"         // 2
    "FEND\r\n";                // 3

TEST_F(DebugSessionTest, ARunWithoutBreakpointsPrintsAndNeverStops) {
  Write(kMain, kLib);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Ended());
  EXPECT_EQ(window.result, lang::RunResult::kFinished);
  EXPECT_EQ(window.printed, (std::vector<std::u16string>{u"B=2", u"done"}));
  EXPECT_TRUE(window.stops.empty());
  EXPECT_EQ(session.State(), kIdle);
}

// POFF(P_ORBA_REEXEC) ends the script; with TRUE it asks to be run again.
TEST_F(DebugSessionTest, APowerOffRerunEndsTheScriptAndAsksForAnotherRun) {
#ifndef _WIN32
  GTEST_SKIP() << "POFF exists in the Windows build only";
#endif
  for (const bool again : {true, false}) {
    Write(std::string("PRINT \"once\"\r\nPOFF(P_ORBA_REEXEC, ") + (again ? "TRUE" : "FALSE") + ")\r\nPRINT \"after\"\r\n");
    window.printed.clear();
    window.ended = false;
    window.rerun = false;
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Ended());
    EXPECT_EQ(window.printed, (std::vector<std::u16string>{u"once"}));
    EXPECT_EQ(window.rerun, again) << (window.errors.empty() ? std::string() : Utf16ToUtf8(window.errors[0]));
  }
}

TEST_F(DebugSessionTest, ABreakpointInTheIncludedFileStopsThereUntilRun) {
  Write(kMain, kLib);
  ASSERT_TRUE(Start(StepMode::kNone, {{}, {2}}));
  ASSERT_TRUE(window.WaitForPause(0));
  EXPECT_EQ(window.Last().place, (CodePlace{1, 2}));
  EXPECT_TRUE(window.Last().show);
  EXPECT_TRUE(window.Last().refresh);
  EXPECT_EQ(session.State(), kPaused);
  EXPECT_EQ(session.Place(), (CodePlace{1, 2}));
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(window.printed.empty()) << "a paused run goes on";
  session.Continue(StepMode::kNone);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(window.printed.size(), 2u);
  EXPECT_EQ(window.stops.size(), 1u);
}

TEST_F(DebugSessionTest, StepInEntersTheFunctionAndStepOverDoesNot) {
  Write(kMain, kLib);
  // Step In from the start stops at the first statement.
  ASSERT_TRUE(Start(StepMode::kStepIn));
  ASSERT_TRUE(window.WaitForPause(0));
  EXPECT_EQ(window.Last().place, (CodePlace{0, 0}));
  // CALL lib.obx, A = 1, then the line that calls TWICE.
  for (CodePlace expected : {CodePlace{0, 1}, CodePlace{0, 2}}) {
    const size_t n = window.Count();
    session.Continue(StepMode::kStepOver);
    ASSERT_TRUE(window.WaitForPause(n));
    EXPECT_EQ(window.Last().place, expected);
  }
  size_t n = window.Count();
  session.Continue(StepMode::kStepIn);
  ASSERT_TRUE(window.WaitForPause(n));
  EXPECT_EQ(window.Last().place, (CodePlace{1, 1})) << "Step In enters TWICE";
  // Step over to the end of the function; once it has ended, the caller's
  // next statement stops.
  std::vector<CodePlace> seen;
  for (int i = 0; i < 3; ++i) {
    n = window.Count();
    session.Continue(StepMode::kStepOver);
    ASSERT_TRUE(window.WaitForPause(n));
    seen.push_back(window.Last().place);
  }
  EXPECT_EQ(seen, (std::vector<CodePlace>{{1, 2}, {1, 3}, {0, 3}}));
  session.Continue(StepMode::kNone);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(window.printed.size(), 2u);
}

TEST_F(DebugSessionTest, StepOverRunsACalledFunctionWithoutStopping) {
  Write(kMain, kLib);
  ASSERT_TRUE(Start(StepMode::kNone, {{2}}));
  ASSERT_TRUE(window.WaitForPause(0));
  EXPECT_EQ(window.Last().place, (CodePlace{0, 2}));
  const size_t n = window.Count();
  session.Continue(StepMode::kStepOver);
  ASSERT_TRUE(window.WaitForPause(n));
  EXPECT_EQ(window.Last().place, (CodePlace{0, 3}));
  EXPECT_EQ(window.Count(), n + 1) << "nothing inside TWICE was shown";
  session.Stop();
  ASSERT_TRUE(Ended());
  EXPECT_EQ(window.result, lang::RunResult::kStopped);
  EXPECT_TRUE(window.printed.empty());
}

// Step Over goes by the running function, not by its name: a recursive call
// of the same function runs through without stopping.
TEST_F(DebugSessionTest, StepOverRunsARecursiveCallThrough) {
  Write("PRINT F(2)\r\n"          // 0
        "FUNCTION F(N)\r\n"       // 1
        "  R = 0\r\n"             // 2
        "  IFB N > 0 THEN\r\n"    // 3
        "    R = F(N - 1)\r\n"    // 4
        "  ENDIF\r\n"             // 5
        "  RESULT = R + 1\r\n"    // 6
        "FEND\r\n");              // 7
  ASSERT_TRUE(Start(StepMode::kNone, {{4}}));
  ASSERT_TRUE(window.WaitForPause(0));
  EXPECT_EQ(window.Last().place, (CodePlace{0, 4}));
  session.Continue(StepMode::kStepOver);
  ASSERT_TRUE(window.WaitForPause(1));
  EXPECT_EQ(window.Last().place, (CodePlace{0, 6})) << "the step stays in the outer F(2)";
  session.Continue(StepMode::kNone);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(window.printed, std::vector<std::u16string>{u"3"});
}

TEST_F(DebugSessionTest, TraceShowsEveryLineOrOnlyRefreshes) {
  Write("FOR I = 1 TO 3\r\n  X = I\r\nNEXT\r\nPRINT X\r\n");
  // Trace with a delay advances by itself, showing every statement.
  session.SetTrace(true, 20);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Ended());
  EXPECT_EQ(window.printed, std::vector<std::u16string>{u"3"});
  ASSERT_GE(window.stops.size(), 8u);
  for (const Stop& s : window.stops) {
    EXPECT_TRUE(s.show && s.refresh);
    EXPECT_FALSE(s.paused);
  }
  EXPECT_EQ(window.stops.front().place, (CodePlace{0, 0}));
  EXPECT_EQ(window.stops.back().place, (CodePlace{0, 3}));

  // -1: the views refresh at every statement, no line is shown.
  const size_t traced = window.stops.size();
  window.stops.clear();
  window.ended = false;
  session.SetTrace(true, -1);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Ended());
  EXPECT_EQ(window.stops.size(), traced);
  for (const Stop& s : window.stops) EXPECT_TRUE(!s.show && s.refresh);
}

TEST_F(DebugSessionTest, PauseStopsBeforeTheNextStatementAndStopEndsAnEndlessLoop) {
  Write("N = 0\r\nPRINT \"looping\"\r\nWHILE TRUE\r\n  N = N + 1\r\nWEND\r\n");
  ASSERT_TRUE(Start());
  // Paused once the script is in its loop (a loaded machine may take long
  // to get there; a fixed wait would pause it at its first line).
  ASSERT_TRUE(window.WaitFor([&] { return !window.printed.empty(); }));
  session.Pause();
  ASSERT_TRUE(window.WaitForPause(0));
  EXPECT_EQ(window.Last().place.tab, 0);
  EXPECT_GE(window.Last().place.line, 2);
  EXPECT_EQ(session.State(), kPaused);
  session.Continue(StepMode::kNone);
  std::this_thread::sleep_for(100ms);
  const auto before = std::chrono::steady_clock::now();
  session.Stop();
  ASSERT_TRUE(Ended());
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  EXPECT_EQ(window.result, lang::RunResult::kStopped);
}

TEST_F(DebugSessionTest, AnErrorInTheIncludedFileShowsItsLine) {
  Write("CALL lib.obx\r\nPRINT F(5)\r\n", "FUNCTION F(I)\r\n  DIM A[2]\r\n  A[I] = 1\r\n  RESULT = 1\r\nFEND\r\n");
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Ended());
  EXPECT_EQ(window.result, lang::RunResult::kError);
  ASSERT_EQ(window.stops.size(), 1u);
  EXPECT_EQ(window.stops[0].place, (CodePlace{1, 2}));
  EXPECT_TRUE(window.stops[0].show);
  EXPECT_FALSE(window.stops[0].paused);
  ASSERT_EQ(window.errors.size(), 1u);
  EXPECT_NE(window.errors[0].find(u"A[I] = 1"), std::u16string::npos);
}

TEST_F(DebugSessionTest, ASecondStartWhileRunningIsRefused) {
  Write("WHILE TRUE\r\n  SLEEP(0.01)\r\nWEND\r\n");
  ASSERT_TRUE(Start());
  EXPECT_FALSE(Start());
  session.Stop();
  ASSERT_TRUE(Ended());
  // The session is ready for the next run.
  Write("PRINT 7\r\n");
  window.ended = false;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Ended());
  EXPECT_EQ(window.printed, std::vector<std::u16string>{u"7"});
}

// Conditional breakpoints: evaluated in the frame of the statement reached
// (globals, a function's locals, calls to the script's functions, which do
// not stop at breakpoints of their own meanwhile); a condition that cannot
// be evaluated stops the run and says why, without ending it.
TEST_F(DebugSessionTest, AConditionalBreakpointStopsWhereItsConditionHolds) {
  constexpr std::string_view kLoop =
      "FOR I = 1 TO 5\r\n"        // 0
      "  PRINT I\r\n"             // 1
      "NEXT\r\n"                  // 2
      "PRINT \"end\"\r\n"         // 3
      "FUNCTION BIG(V)\r\n"       // 4
      "  RESULT = V > 3\r\n"      // 5
      "FEND\r\n";                 // 6
  struct Case {
    const char* name;
    std::string_view main;
    BreakpointTable breakpoints;
    std::vector<CodePlace> pauses;
    size_t printedAtFirstPause;  // lines printed when the first pause came
    bool reportsFailure;
  };
  const Case cases[] = {
      {"a global's value", kLoop, {{{1, u"I = 3"}}}, {{0, 1}}, 2, false},
      {"a call to a script function with its own breakpoint", kLoop, {{{1, u"BIG(I)"}, {5}}},
       {{0, 1}, {0, 1}}, 3, false},
      {"a local of the function", kMain, {{}, {{2, u"Y = 2"}}}, {{1, 2}}, 0, false},
      {"a local that never matches", kMain, {{}, {{2, u"Y = 3"}}}, {}, 0, false},
      {"blanks only: always stops", kLoop, {{{3, u"  "}}}, {{0, 3}}, 5, false},
      {"an unknown function", kLoop, {{{3, u"NOSUCH(1)"}}}, {{0, 3}}, 5, true},
      {"a text that is no number", kLoop, {{{3, u"\"abc\""}}}, {{0, 3}}, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.main, kLib);
    window.stops.clear();
    window.printed.clear();
    window.ended = false;
    ASSERT_TRUE(Start(StepMode::kNone, c.breakpoints));
    for (size_t i = 0; i < c.pauses.size(); ++i) {
      ASSERT_TRUE(window.WaitForPause(i));
      EXPECT_EQ(window.Last().place, c.pauses[i]);
      if (i == 0) {
        const std::vector<std::u16string> printed = window.printed;
        const size_t notices = c.reportsFailure ? 1 : 0;
        ASSERT_EQ(printed.size(), c.printedAtFirstPause + notices);
        if (c.reportsFailure) {
          EXPECT_NE(printed.back().find(u"The breakpoint condition at line 4 cannot be evaluated"),
                    std::u16string::npos)
              << std::string(printed.back().begin(), printed.back().end());
        }
      }
      session.Continue(StepMode::kNone);
    }
    ASSERT_TRUE(Ended());
    EXPECT_EQ(window.result, lang::RunResult::kFinished);
    EXPECT_EQ(window.stops.size(), c.pauses.size());
  }
}

}  // namespace
}  // namespace orba::kestrel
