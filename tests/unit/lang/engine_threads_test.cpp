// THREAD: workers share the globals with the main script, print, end with
// the run's clean-up, obey a stop and end the whole run with their errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/families.h"
#include "engine/common/message_language.h"
#include "engine/common/text_file.h"
#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/data/value.h"
#include "engine/platform/platform.h"
#include "engine/platform/process.h"
#include "tests/unit/lang/capturing_host.h"

namespace orba::lang {
namespace {

using Lines = std::vector<std::u16string>;

// Runs small scripts through a TUScript engine wired to a capturing host and the full builtin
// registry, then checks the run's result, its printed lines and its reported errors. Each test
// writes its script as UTF-8 to a file of its own, runs it on a large stack, and TearDown deletes
// the file. RunAndStop pairs a run with a second thread that waits for the printed line "ready"
// and then requests a stop, so a script must print that line only once the state under test
// exists. HandlerTest registers its own TRIM, which runs a named script procedure the way a hot
// key does.
class ThreadTest : public ::testing::Test {
 protected:
  // English messages are chosen so the expected error texts below match. The registry is filled
  // before the engine is given a pointer to it.
  void SetUp() override {
    SetMessagesInJapanese(false);
    builtins::RegisterAllFamilies(registry_);
    engine_.SetBuiltins(&registry_);
  }
  // Runs whether the test passed or failed, so no script file is left in the temporary folder.
  void TearDown() override { platform::RemoveFile(path_); }

  // A true result from WriteTextFile fails the test, but the run still goes ahead. The 2^28-byte
  // stack leaves room for the deep script recursion tested below.
  RunResult Run(const Lines& lines) {
    EXPECT_FALSE(WriteTextFile(path_, lines, kEncodingUtf8));
    // Stays kNotStarted only if the lambda never ran.
    RunResult result = RunResult::kNotStarted;
    platform::RunWithLargeStack([&] { result = engine_.RunFile(path_, {}); }, size_t{1} << 28);
    return result;
  }
  // Runs the script and asks the engine to stop once it has printed
  // "ready".
  RunResult RunAndStop(const Lines& lines) {
    // The stopper polls every 5 ms. The script must print "ready", or this loop keeps polling and
    // the join below never returns.
    std::thread stopper([&] {
      while (!host_.HasPrinted(u"ready")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      engine_.RequestStop();
    });
    // Blocks this thread until the engine returns. The stop request arrives from the stopper in
    // the meantime.
    const RunResult result = Run(lines);
    // Joined before returning, because the stopper captures the fixture by reference.
    stopper.join();
    return result;
  }
  // Lines from workers and from the main script arrive in no fixed order, so tests compare a
  // sorted copy.
  Lines Printed() {
    Lines printed = host_.printed;
    std::sort(printed.begin(), printed.end());
    return printed;
  }

  // A file of this test's own: ctest runs tests side by side, and other
  // test runs on the machine share the temporary folder.
  const std::u16string path_ = platform::TempFolder() + platform::PathSeparator() + u"orba_threads_" +
                               Utf8ToUtf16(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                               u"_" + Utf8ToUtf16(std::to_string(std::random_device{}())) + u".OBX";
  CapturingHost host_;
  // Members are built in declaration order, so host_ exists before the engine is given it.
  TUScript engine_{host_};
  // Handed to the engine only in SetUp, after both members exist.
  builtins::BuiltinRegistry registry_;
};

// The main script polls LENGTH(FIN) until all eight workers have stored their sum, so the print
// follows every worker's last write.
TEST_F(ThreadTest, WorkersShareGlobalsAndHashTables) {
  // Eight workers update their own element of a global array and their
  // own key of a global hash table, call a user function and a module
  // function; nothing is lost or torn.
  ASSERT_EQ(Run({u"PUBLIC A[7]",
                 u"PUBLIC HASHTBL H, FIN",
                 u"FOR I = 0 TO 7",
                 u"  A[I] = 0",
                 u"  THREAD WORK(I, 300)",
                 u"NEXT",
                 u"REPEAT",
                 u"  SLEEP(0.01)",
                 u"UNTIL LENGTH(FIN) = 8",
                 u"TOTAL = 0",
                 u"FOR I = 0 TO 7",
                 u"  TOTAL = TOTAL + FIN[I]",
                 u"NEXT",
                 u"PRINT TOTAL + \" \" + M.CALLS",
                 u"PROCEDURE WORK(N, TIMES)",
                 u"  FOR K = 1 TO TIMES",
                 u"    A[N] = A[N] + 1",
                 u"    H[N] = TWICE(K)",
                 u"    M.COUNT()",
                 u"  NEXT",
                 u"  FIN[N] = A[N] + H[N]",
                 u"FEND",
                 u"FUNCTION TWICE(X)",
                 u"  RESULT = X * 2",
                 u"FEND",
                 u"MODULE M",
                 u"  PUBLIC CALLS = 0",
                 u"  PROCEDURE COUNT()",
                 u"    CALLS = 1",
                 u"  FEND",
                 u"ENDMODULE"}),
            RunResult::kFinished);
  // On failure, shows the first reported error, if there is one.
  EXPECT_TRUE(host_.errors.empty()) << Utf16ToUtf8(host_.errors.empty() ? u"" : host_.errors[0]);
  // M.CALLS prints 1 because COUNT assigns 1 rather than adding to it.
  EXPECT_EQ(host_.printed, Lines{u"7200 1"});  // 8 × (300 + 600)
}

TEST_F(ThreadTest, TheRunEndsWhenItsWorkersHaveEnded) {
  // The main script is done first (the worker waits for its last
  // statement); the clean-up waits for the worker.
  ASSERT_EQ(Run({u"PUBLIC GO = 0", u"X = THREAD LATE(\"worker end\")", u"PRINT \"main end \" + X", u"GO = 1",
                 u"PROCEDURE LATE(TEXT)", u"  REPEAT", u"    SLEEP(0.01)", u"  UNTIL GO", u"  SLEEP(0.05)",
                 u"  PRINT TEXT", u"FEND"}),
            RunResult::kFinished);
  // X got 0 from THREAD. "main end 0" comes first because the worker waits for GO and then 0.05 s
  // more. Run returns only after the worker has printed.
  EXPECT_EQ(host_.printed, (Lines{u"main end 0", u"worker end"}));
}

// Both workers spin in a loop that never sleeps. kStopped shows the stop reached them, and the run
// did not go on waiting for them.
TEST_F(ThreadTest, StopRequestReachesWorkers) {
  EXPECT_EQ(RunAndStop({u"THREAD SPIN()", u"THREAD SPIN()", u"PRINT \"ready\"", u"PROCEDURE SPIN()", u"  WHILE TRUE",
                        u"  WEND", u"FEND"}),
            RunResult::kStopped);
}

// The main script waits for INSIDE, so the worker is inside its TRY before "ready" triggers the
// stop. With OPTION OPTFINALLY both FINALLY blocks then print, in no fixed order, hence Printed().
TEST_F(ThreadTest, OptFinallyRunsEveryThreadsFinallyOnStop) {
  EXPECT_EQ(RunAndStop({u"OPTION OPTFINALLY",
                        u"PUBLIC INSIDE = 0",
                        u"THREAD SPIN()",
                        u"REPEAT",
                        u"  SLEEP(0.01)",
                        u"UNTIL INSIDE",
                        u"PRINT \"ready\"",
                        u"TRY",
                        u"  WHILE TRUE",
                        u"    SLEEP(0.01)",
                        u"  WEND",
                        u"FINALLY",
                        u"  PRINT \"main finally\"",
                        u"ENDTRY",
                        u"PROCEDURE SPIN()",
                        u"  TRY",
                        u"    INSIDE = 1",
                        u"    WHILE TRUE",
                        u"    WEND",
                        u"  FINALLY",
                        u"    PRINT \"worker finally\"",
                        u"  ENDTRY",
                        u"FEND"}),
            RunResult::kStopped);
  EXPECT_EQ(Printed(), (Lines{u"main finally", u"ready", u"worker finally"}));
}

// The worker is suspended only after it has counted at least once. The stop must still end the run
// as kStopped rather than wait on the suspended worker.
TEST_F(ThreadTest, AStopEndsASuspendedWorkerAndTheRun) {
  EXPECT_EQ(RunAndStop({u"PUBLIC N = 0", u"ID = THREAD SPIN()", u"REPEAT", u"  SLEEP(0.01)", u"UNTIL N > 0",
                        u"CTRLTRD(ID, TRD_SUSPEND)", u"PRINT \"ready\"", u"PROCEDURE SPIN()", u"  WHILE TRUE",
                        u"    N = N + 1", u"  WEND", u"FEND"}),
            RunResult::kStopped);
}

// A stand-in for the message pump: TRIM(name) runs a handler function the
// way a hot key does, with HOTKEY_VK = 120 and HOTKEY_MOD = 2, and returns
// what RunHandler said and the locals' values afterwards.
class HandlerTest : public ThreadTest {
 protected:
  // TRIM is registered after the base SetUp has filled the registry.
  void SetUp() override {
    ThreadTest::SetUp();
    registry_.Register(builtins::BuiltinCode(u"TRIM"), [](builtins::BuiltinCall& call) {
      std::u16string fullName;
      std::u16string module;
      // locals[0] is HOTKEY_VK and locals[1] is HOTKEY_MOD. Values the handler assigns come back
      // in this vector, as "ran changed" below shows.
      std::vector<HandlerLocal> locals = {{u"HOTKEY_VK", Value::Number(120)}, {u"HOTKEY_MOD", Value::Number(2)}};
      // The name is resolved from the calling frame, so "KEY" called inside module M finds M's
      // KEY. The lookup also fills fullName and module for RunHandler.
      const bool found = call.engine.ResolveFunction(call.args.Text(0), call.context.frame, fullName, module);
      // A name that does not resolve skips RunHandler, giving "not run" with both locals
      // unchanged.
      const bool ran = found && call.engine.RunHandler(fullName, module, locals);
      call.result = Value::String(std::u16string(ran ? u"ran " : u"not run ") + ValueToText(locals[0].value, TextForm::Plain) +
                                  u" " + ValueToText(locals[1].value, TextForm::Plain));
    });
  }
};

// ONKEY appends "120/2;" to SEEN and sets HOTKEY_VK to "changed". SEEN is read after TRIM returns,
// so line one already holds one entry and line two holds two. In M.ASK, KEY sets GOT to 2 and
// changes no local, giving "ran 120 2" + " 2".
TEST_F(HandlerTest, AHandlerRunsNestedWithItsLocals) {
  ASSERT_EQ(Run({u"PUBLIC SEEN = \"\"",
                 u"FOR I = 1 TO 2",
                 u"  PRINT TRIM(\"ONKEY\") + \" \" + SEEN",
                 u"NEXT",
                 u"PRINT TRIM(\"NOSUCH\")",
                 u"PRINT M.ASK()",
                 u"PROCEDURE ONKEY()",
                 u"  SEEN = SEEN + HOTKEY_VK + \"/\" + HOTKEY_MOD + \";\"",
                 u"  HOTKEY_VK = \"changed\"",
                 u"FEND",
                 u"MODULE M",
                 u"  PUBLIC GOT = 0",
                 u"  FUNCTION ASK()",
                 u"    RESULT = TRIM(\"KEY\") + \" \" + GOT",
                 u"  FEND",
                 u"  PROCEDURE KEY()",
                 u"    GOT = HOTKEY_MOD",
                 u"  FEND",
                 u"ENDMODULE"}),
            RunResult::kFinished);
  EXPECT_TRUE(host_.errors.empty()) << Utf16ToUtf8(host_.errors.empty() ? u"" : host_.errors[0]);
  EXPECT_EQ(host_.printed, (Lines{u"ran changed 2 120/2;", u"ran changed 2 120/2;120/2;", u"not run 120 2",
                                  u"ran 120 2 2"}));
}

// The array error inside BAD, reached through RunHandler, ends the whole run with kError. The
// PRINT after TRIM never runs.
TEST_F(HandlerTest, AnErrorInAHandlerEndsTheRun) {
  EXPECT_EQ(Run({u"TRIM(\"BAD\")", u"PRINT \"not reached\"", u"PROCEDURE BAD()", u"  DIM B[0]", u"  B[3] = 1",
                 u"FEND"}),
            RunResult::kError);
  EXPECT_TRUE(host_.printed.empty());
  // DIM B[0] leaves only index 0, so B[3] is out of range. The message and its script line are
  // joined by a carriage return.
  EXPECT_EQ(host_.errors, Lines{u"It exceeded array: B\rat line 5: B[3] = 1"});
}

// The main script loops forever, so only the worker's error can end the run. It is reported once,
// with the worker's script line.
TEST_F(ThreadTest, AWorkersErrorEndsTheWholeRun) {
  EXPECT_EQ(Run({u"THREAD FAIL()", u"WHILE TRUE", u"  SLEEP(0.01)", u"WEND", u"PROCEDURE FAIL()", u"  DIM B[0]",
                 u"  B[2] = 1", u"FEND"}),
            RunResult::kError);
  EXPECT_EQ(host_.errors, Lines{u"It exceeded array: B\rat line 7: B[2] = 1"});
}

TEST_F(ThreadTest, AWorkersTryTakesItsOwnErrors) {
  // The worker gets copies of its array and hash-table arguments; VAR is
  // not written back to a creator that has moved on.
  ASSERT_EQ(Run({u"DIM A[1] = 1, 2",
                 u"HASHTBL H",
                 u"H[\"k\"] = \"v\"",
                 u"PUBLIC DONE = 0",
                 u"X = 5",
                 u"THREAD CHANGE(A, H, X)",
                 u"REPEAT",
                 u"  SLEEP(0.01)",
                 u"UNTIL DONE",
                 u"PRINT A[0] + \" \" + H[\"k\"] + \" \" + X",
                 u"PROCEDURE CHANGE(ARR[], TBL[], VAR V)",
                 u"  ARR[0] = 9",
                 u"  TBL[\"k\"] = \"w\"",
                 u"  V = 6",
                 u"  TRY",
                 u"    ARR[5] = 0",
                 u"  EXCEPT",
                 u"    PRINT \"worker caught: \" + TRY_ERRMSG",
                 u"  ENDTRY",
                 u"  DONE = TRUE",
                 u"FEND"}),
            RunResult::kFinished);
  // The worker's own TRY catches the bad index, so nothing reaches host_.errors, and TRY_ERRMSG
  // holds no line part. The main script still sees A[0] = 1, H["k"] = "v" and X = 5.
  EXPECT_EQ(host_.printed, (Lines{u"worker caught: It exceeded array: ARR", u"1 v 5"}));
  EXPECT_TRUE(host_.errors.empty());
}

TEST_F(ThreadTest, EndlessRecursionInAWorkerIsAnError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot unwind an exception through thousands of script frames";
#endif
  // P calls itself with no end. The engine's nesting limit turns this into a single error naming
  // P.
  EXPECT_EQ(Run({u"THREAD P()", u"PROCEDURE P()", u"  P()", u"FEND"}), RunResult::kError);
  ASSERT_EQ(host_.errors.size(), 1u);
  // Only the part naming P is checked, not the whole message.
  EXPECT_NE(host_.errors[0].find(u"nested too deeply: P"), std::u16string::npos);
}

TEST_F(ThreadTest, SlotsAreReusedAfterTheRun) {
  // Every run starts with 64 free slots: a second run can start 64 again.
  const Lines script = {u"PUBLIC GO = 0", u"FOR I = 0 TO 63", u"  THREAD HOLD()", u"NEXT", u"GO = 1",
                        u"PROCEDURE HOLD()", u"  WHILE GO = 0", u"    SLEEP(0.005)", u"  WEND", u"FEND"};
  // All 64 workers stay in their loop until GO = 1, so every slot is taken at once. The run
  // finishes only after all of them end.
  EXPECT_EQ(Run(script), RunResult::kFinished);
  // Same engine, second run: starting 64 workers again needs the slots freed by the first run.
  EXPECT_EQ(Run(script), RunResult::kFinished);
  EXPECT_TRUE(host_.errors.empty());
}

}  // namespace
}  // namespace orba::lang
