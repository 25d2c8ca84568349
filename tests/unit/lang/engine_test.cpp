// The engine through its C++ API: one engine serves many runs, a stop
// request ends a running script, recursion is bounded.
#include "tests/unit/lang/capturing_host.h"
#include "engine/lang/run/engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/families.h"
#include "engine/common/message_language.h"
#include "engine/common/text_file.h"
#include "engine/common/utf.h"
#include "engine/lang/run/debug_variables.h"
#include "engine/platform/platform.h"
#include "engine/platform/process.h"

namespace orba::lang {
namespace {

// Each test gets one host and one engine with every built-in family registered. Scripts are
// written as UTF-8 files in the temp folder and removed by TearDown.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the message language so English texts are expected, even after a test that switched
    // to Japanese.
    SetMessagesInJapanese(false);
    builtins::RegisterAllFamilies(registry_);
    // The registry is passed by address before any run.
    engine_.SetBuiltins(&registry_);
  }

  // Writes the lines under the given file name and records the path so TearDown deletes it; as the
  // EXPECT_FALSE shows, WriteTextFile returns false when the write succeeds.
  std::u16string Script(const char* name, const std::vector<std::u16string>& lines) {
    const std::u16string path = platform::TempFolder() + platform::PathSeparator() + U16(name);
    EXPECT_FALSE(WriteTextFile(path, lines, kEncodingUtf8));
    files_.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const auto& f : files_) platform::RemoveFile(f);
  }

  RunResult RunOnLargeStack(const std::u16string& path) {
    RunResult result = RunResult::kNotStarted;
    // RunWithLargeStack is given 1 << 30 = 1073741824 bytes, room for the deep script recursion
    // below. The result stays kNotStarted if the lambda never runs.
    platform::RunWithLargeStack([&] { result = engine_.RunFile(path, {}); }, size_t{1} << 30);
    return result;
  }

  CapturingHost host_;
  TUScript engine_{host_};
  builtins::BuiltinRegistry registry_;
  std::vector<std::u16string> files_;
};

TEST_F(EngineTest, TheSameScriptTwiceGivesTheSameResult) {
  // Globals, constants, hash tables and a failing TRY must not leak from
  // one run into the next.
  const auto path = Script("orba_engine_twice.OBX",
                           {u"PUBLIC COUNT", u"CONST K = 2", u"HASHTBL H", u"COUNT = COUNT + K",
                            u"H[\"a\"] = COUNT", u"DIM A[0]", u"TRY", u"A[3] = 1", u"EXCEPT",
                            u"PRINT \"caught\"", u"ENDTRY", u"PRINT COUNT + \" \" + H[\"a\"]"});
  // ASSERT, because the comparison below needs a finished first run.
  ASSERT_EQ(engine_.RunFile(path, {}), RunResult::kFinished);
  // The first run's output is copied before clearing, so the second run starts from an empty
  // printed list.
  const auto first = host_.printed;
  host_.printed.clear();
  ASSERT_EQ(engine_.RunFile(path, {}), RunResult::kFinished);
  EXPECT_EQ(host_.printed, first);
  // COUNT + K prints as 2 on both runs, so nothing of COUNT carries over. A[3] on a one-element
  // array is caught, and the hash entry prints 2.
  EXPECT_EQ(first, (std::vector<std::u16string>{u"caught", u"2 2"}));
  EXPECT_TRUE(host_.errors.empty());
}

TEST_F(EngineTest, AnErrorDoesNotChangeTheNextRun) {
  const auto bad = Script("orba_engine_bad.OBX", {u"DIM A[0]", u"PRINT \"x\"", u"A[2] = 1"});
  const auto good = Script("orba_engine_good.OBX", {u"PRINT \"fine\""});
  EXPECT_EQ(engine_.RunFile(bad, {}), RunResult::kError);
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_EQ(host_.errors[0], u"It exceeded array: A\rat line 3: A[2] = 1");
  // Clears the output of the failed run so that only the good run's lines are compared.
  host_.printed.clear();
  EXPECT_EQ(engine_.RunFile(good, {}), RunResult::kFinished);
  EXPECT_EQ(host_.printed, (std::vector<std::u16string>{u"fine"}));
}

TEST_F(EngineTest, StopRequestEndsAnEndlessLoop) {
  const auto path = Script("orba_engine_endless.OBX", {u"WHILE TRUE", u"WEND"});
  // A second thread asks the engine to stop after 100 ms while RunFile is held in the endless
  // loop; the run must return kStopped.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    engine_.RequestStop();
  });
  EXPECT_EQ(engine_.RunFile(path, {}), RunResult::kStopped);
  // Joined after RunFile returns, so the thread ends before engine_ goes away.
  stopper.join();
}

TEST_F(EngineTest, DeepRecursionWorks) {
  const auto deep = Script("orba_engine_deep.OBX", {u"PRINT DEPTH(10000)", u"FUNCTION DEPTH(N)",
                                                    u"IFB N = 0 THEN", u"RESULT = 0", u"ELSE",
                                                    u"RESULT = DEPTH(N - 1) + 1", u"ENDIF", u"FEND"});
  // DEPTH(10000) nests 10,000 script calls and needs the large stack.
  ASSERT_EQ(RunOnLargeStack(deep), RunResult::kFinished);
  EXPECT_EQ(host_.printed, (std::vector<std::u16string>{u"10000"}));
}

TEST_F(EngineTest, EndlessRecursionIsAnError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot unwind an exception through 20,000 script frames on one thread";
#endif
  // P calls itself without end; the run must end with an error that names P.
  const auto endless = Script("orba_engine_endless_recursion.OBX", {u"P()", u"PROCEDURE P()", u"P()", u"FEND"});
  EXPECT_EQ(RunOnLargeStack(endless), RunResult::kError);
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_NE(host_.errors[0].find(u"nested too deeply: P"), std::u16string::npos);
}

TEST_F(EngineTest, LogOptionsChooseTheFileAndTheLineForm) {
  // The script's own OPTION line picks this log file. The file is removed first and listed in
  // files_ for TearDown.
  const std::u16string log = platform::TempFolder() + platform::PathSeparator() + u"orba_engine_test.LOG";
  platform::RemoveFile(log);
  files_.push_back(log);
  const auto path = Script("orba_engine_log.OBX", {u"OPTION LOGFILE=2, LOGPATH=\"" + log + u"\"",
                                                   u"PRINT \"first\"", u"DIM A[0]", u"A[1] = 0"});
  EXPECT_EQ(engine_.RunFile(path, {}), RunResult::kError);
  TextLines lines;
  int encoding = 0;
  ASSERT_FALSE(ReadTextFile(log, lines, encoding));
  // With LOGFILE=2 the log gets the printed line and the error. The error's line break is written
  // as two blanks, where ShowError got a CR.
  EXPECT_EQ(lines, (TextLines{u"first", u"It exceeded array: A  at line 4: A[1] = 0"}));
}

// The error that ends a run shows its line in the debugger: the hook is
// called with force set for the failing statement (file 0 is the main
// file), for a run-time error as for an error of the checks.
TEST_F(EngineTest, TheFailingLineIsShownInTheDebugger) {
  // Turns the hook on, so StatementHook is called for every statement.
  host_.wantsHook = true;
  const auto runtime = Script("orba_engine_hook.OBX", {u"PRINT 1", u"F()", u"PROCEDURE F()", u"  DIM A[0]",
                                                         u"  A[2] = 1", u"FEND"});
  EXPECT_EQ(engine_.RunFile(runtime, {}), RunResult::kError);
  EXPECT_EQ(host_.forcedPositions, std::vector<std::u16string>{u"0,5"});
  host_.forcedPositions.clear();
  const auto checks = Script("orba_engine_hook_check.OBX", {u"PRINT 1", u"BREAK"});
  EXPECT_EQ(engine_.RunFile(checks, {}), RunResult::kNotStarted);
  EXPECT_EQ(host_.forcedPositions, std::vector<std::u16string>{u"0,2"});
}

// What the debugger sees and changes while the run waits in the hook: the
// globals, the locals of the running function, and a local changed there is
// what the script goes on with.
TEST_F(EngineTest, TheDebuggerListsAndChangesVariablesOfThePausedRun) {
  host_.wantsHook = true;
  const auto path = Script("orba_engine_variables.OBX", {u"PUBLIC G = 5", u"PRINT F(2)", u"FUNCTION F(N)",
                                                          u"  DIM L = N * 3", u"  PRINT L", u"  RESULT = L",
                                                          u"FEND"});
  // Returns the index of the row whose first column is name, or -1.
  auto find = [](const std::vector<VariableGridRow>& rows, const std::u16string& name) {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i][0] == name) return static_cast<int>(i);
    return -1;
  };
  std::vector<VariableGridRow> globals, locals;
  bool changed = false, refused = true;
  host_.onStatement = [&](const std::u16string& position) {
    if (position != u"0,5" || changed) return;
    globals = ListVariables(engine_, VariableScope::Globals);
    locals = ListVariables(engine_, VariableScope::Locals);
    const int row = find(locals, u"L");
    if (row < 0) return;
    // Sets L to 7 before PRINT L runs, so both PRINT L and PRINT F(2) show 7.
    changed = SetVariable(engine_, VariableScope::Locals, row, Value::Number(7));
    // A row index equal to the row count is one past the end and must be refused.
    refused = !SetVariable(engine_, VariableScope::Locals, static_cast<int>(locals.size()), Value::Number(1));
  };
  ASSERT_EQ(engine_.RunFile(path, {}), RunResult::kFinished);
  const int g = find(globals, u"G");
  ASSERT_GE(g, 0);
  // Column 1 holds the value as text.
  EXPECT_EQ(globals[static_cast<size_t>(g)][1], u"5");
  const int n = find(locals, u"N");
  ASSERT_GE(n, 0);
  EXPECT_EQ(locals[static_cast<size_t>(n)][1], u"2");
  // The locals list holds no globals.
  EXPECT_EQ(find(locals, u"G"), -1);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(refused);
  EXPECT_EQ(host_.printed, (std::vector<std::u16string>{u"7", u"7"}));
  // Outside a paused run there is no running function.
  EXPECT_TRUE(ListVariables(engine_, VariableScope::Locals).empty());
}

// A warning built-ins raise (here GETTIME's wrong date) asks whether to
// abort; "no" lets the script go on with the next statement.
TEST_F(EngineTest, AskAbortGoesOnWhenTheUserSaysNo) {
  // 2001/02/29 is not a date, because 2001 is not a leap year, so GETTIME asks whether to abort.
  const auto path = Script("orba_engine_ask.OBX", {u"T = GETTIME(0, \"2001/02/29\")", u"PRINT \"went on\""});
  host_.abortAnswer = false;
  EXPECT_EQ(engine_.RunFile(path, {}), RunResult::kFinished);
  // The question is the warning text, a CR, then the abort question in the message language.
  EXPECT_EQ(host_.asked, (std::vector<std::u16string>{u"It is wrong date:2001/02/29\rDo you want to abort?"}));
  EXPECT_EQ(host_.printed, (std::vector<std::u16string>{u"went on"}));
  EXPECT_TRUE(host_.errors.empty());

  host_.abortAnswer = true;
  host_.asked.clear();
  host_.printed.clear();
  SetMessagesInJapanese(true);
  // With a yes answer the run ends with an error, and its location line takes the Japanese form.
  EXPECT_EQ(engine_.RunFile(path, {}), RunResult::kError);
  SetMessagesInJapanese(false);
  EXPECT_EQ(host_.asked, (std::vector<std::u16string>{u"It is wrong date:2001/02/29\r中断しますか？"}));
  EXPECT_TRUE(host_.printed.empty());
  EXPECT_EQ(host_.errors, (std::vector<std::u16string>{u"It is wrong date:2001/02/29\r1行目: T = GETTIME(0, \"2001/02/29\")"}));
}

// Inside a TRY nobody is asked: EXCEPT (here in the caller) takes the
// warning; a FINALLY of the failing function runs and the run ends.
TEST_F(EngineTest, AskAbortInsideTryIsAnError) {
  // No would let the script go on if anyone were asked; inside a TRY the warning must reach EXCEPT
  // instead.
  host_.abortAnswer = false;
  const auto caught = Script("orba_engine_ask_except.OBX",
                             {u"TRY", u"  F()", u"EXCEPT", u"  PRINT TRY_ERRMSG", u"ENDTRY", u"PROCEDURE F()",
                              u"  T = GETTIME(0, \"2001/13/01\")", u"  PRINT \"not reached\"", u"FEND"});
  EXPECT_EQ(engine_.RunFile(caught, {}), RunResult::kFinished);
  // F stops at the GETTIME line, and the caller's EXCEPT prints TRY_ERRMSG, which is the warning
  // without the abort question.
  EXPECT_EQ(host_.printed, (std::vector<std::u16string>{u"It is wrong date:2001/13/01"}));

  host_.printed.clear();
  const auto finally = Script("orba_engine_ask_finally.OBX",
                              {u"TRY", u"  T = GETTIME(0, \"x\")", u"  PRINT \"not reached\"", u"FINALLY",
                               u"  PRINT \"finally\"", u"ENDTRY", u"PRINT \"not reached\""});
  // With FINALLY and no EXCEPT the warning is still an error: FINALLY prints, and the run ends
  // before the last PRINT.
  EXPECT_EQ(engine_.RunFile(finally, {}), RunResult::kError);
  // Nobody is asked inside a TRY, even though abortAnswer is no.
  EXPECT_TRUE(host_.asked.empty());
  EXPECT_EQ(host_.printed, (std::vector<std::u16string>{u"finally"}));
  EXPECT_EQ(host_.errors, (std::vector<std::u16string>{u"It is wrong date:x\rat line 2: T = GETTIME(0, \"x\")"}));
}

}  // namespace
}  // namespace orba::lang
