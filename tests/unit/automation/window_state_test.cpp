// CTRLWIN and ACW on real windows of ControlZoo, checked through STATUS and
// through what ControlZoo logged about itself.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/automation/getid.h"
#include "engine/automation/window_commands.h"
#include "engine/automation/window_list.h"
#include "engine/automation/window_status.h"
#include "tests/unit/automation/zoo_process.h"

namespace orba::automation {
namespace {

using testing::Field;
using testing::TestHost;
using testing::WaitUntil;
using testing::Zoo;

// Whole milliseconds since a steady_clock point. The steady clock keeps changes to the wall clock
// out of the time limits below.
int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// Item reads a numeric STATUS item as script thread 0. Command passes the WindowCommand as the
// plain integer that CTRLWIN takes.
class WindowStateTest : public ::testing::Test {
 protected:
  TestHost host;
  AutomationState state{host};

  int64_t Item(int64_t id, int64_t item) { return Status(state, 0, id, item).number; }
  CtrlWinResult Command(int64_t id, WindowCommand command) {
    return CtrlWin(state, 0, id, static_cast<int64_t>(command));
  }
};

TEST_F(WindowStateTest, ShowStates) {
  Zoo zoo(L"/title=\"Zoo States\" /nosecond");
  const WindowHandle main = zoo.WaitWindow("Main");
  ASSERT_NE(main, 0u);
  const int64_t id = HndToId(state, main);
  struct Step {
    WindowCommand command;
    std::string logged;  // the line ControlZoo writes about it
    int64_t icon, maximized, visible;
  };
  const Step steps[] = {
      {WindowCommand::Min, "msg=WM_SIZE type=SIZE_MINIMIZED", 1, 0, 1},
      {WindowCommand::Max, "msg=WM_SIZE type=SIZE_MAXIMIZED", 0, 1, 1},
      {WindowCommand::Normal, "msg=WM_SIZE type=SIZE_RESTORED", 0, 0, 1},
      {WindowCommand::Hide, "msg=WM_SHOWWINDOW show=0", 0, 0, 0},
      {WindowCommand::Show, "msg=WM_SHOWWINDOW show=1", 0, 0, 1},
  };
  // from is taken before the command so that WaitFor only searches lines logged after it, not an
  // identical line from an earlier step.
  for (const Step& s : steps) {
    const size_t from = zoo.log().Count();
    EXPECT_EQ(Command(id, s.command), CtrlWinResult::Done);
    EXPECT_FALSE(zoo.log().WaitFor({"WINDOW win=Main " + s.logged}, from).empty()) << s.logged;
    EXPECT_EQ(Item(id, ST_ICON), s.icon) << s.logged;
    EXPECT_EQ(Item(id, ST_MAXIMIZED), s.maximized) << s.logged;
    EXPECT_EQ(Item(id, ST_VISIBLE), s.visible) << s.logged;
  }
}

// Wine ignores a change of the top-most band asked for by another process,
// so this runs on a window of a thread of our own.
TEST_F(WindowStateTest, TheTopMostBand) {
  // The window belongs to a thread of this process, which the comment above requires for the
  // top-most change to take effect.
  testing::HostedWindow hosted(L"Hosted Topmost");
  ASSERT_NE(hosted.window(), 0u);
  const int64_t id = HndToId(state, hosted.window());
  // Reads WS_EX_TOPMOST straight from the extended style, independent of STATUS.
  auto topmost = [&] { return (GetWindowLongPtrW(reinterpret_cast<HWND>(hosted.window()), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
  Command(id, WindowCommand::Topmost);
  EXPECT_TRUE(topmost());
  Command(id, WindowCommand::NoTopmost);
  EXPECT_FALSE(topmost());
  // TopNoActivate puts the window back into the top-most band, just as Topmost does.
  Command(id, WindowCommand::TopNoActivate);
  EXPECT_TRUE(topmost());
}

TEST_F(WindowStateTest, ActivateMovesTheForegroundBetweenWindows) {
  Zoo zoo(L"/title=\"Zoo Activate\"");
  const WindowHandle main = zoo.WaitWindow("Main"), second = zoo.WaitWindow("Second");
  ASSERT_NE(second, 0u);
  const int64_t mainId = HndToId(state, main), secondId = HndToId(state, second);
  // Two rounds show that activation moves both ways repeatedly, not only the first time.
  for (int round = 0; round < 2; ++round) {
    size_t from = zoo.log().Count();
    Command(mainId, WindowCommand::Activate);
    EXPECT_EQ(Item(mainId, ST_ACTIVE), 1);
    EXPECT_EQ(Item(secondId, ST_ACTIVE), 0);
    EXPECT_FALSE(zoo.log().WaitFor({"WINDOW win=Main msg=WM_ACTIVATE state=1"}, from).empty());
    from = zoo.log().Count();
    Command(secondId, WindowCommand::Activate);
    EXPECT_EQ(Item(secondId, ST_ACTIVE), 1);
    EXPECT_EQ(Item(mainId, ST_ACTIVE), 0);
    EXPECT_FALSE(zoo.log().WaitFor({"WINDOW win=Second msg=WM_ACTIVATE state=1"}, from).empty());
  }
  // Second was activated last in the loop, so it is the foreground window.
  EXPECT_EQ(IdToHnd(state, 0), second) << "ID 0 is the foreground window";

  // An MDI child cannot be the foreground window itself: its frame comes
  // to the front.
  Command(mainId, WindowCommand::Activate);
  // This is an ASSERT so that the check on the MDI child starts with Second inactive.
  ASSERT_EQ(Item(secondId, ST_ACTIVE), 0);
  Command(HndToId(state, zoo.WaitWindow("Child")), WindowCommand::Activate);
  EXPECT_EQ(Item(secondId, ST_ACTIVE), 1);
}

TEST_F(WindowStateTest, CloseAndClose2EndTheProgramTheirWay) {
  {
    Zoo zoo(L"/title=\"Zoo Close\" /nosecond /exitcode=3");
    const int64_t id = HndToId(state, zoo.WaitWindow("Main"));
    ASSERT_GE(id, 1);
    // The flag is cleared first so that the check after Close shows that Close set it.
    state.setActionHappened(false);
    Command(id, WindowCommand::Close);
    EXPECT_TRUE(state.actionHappened());
    // Close ends the program through the normal path: the exit code from /exitcode, a
    // WM_SYSCOMMAND with SC_CLOSE (0xF060) and a WM_CLOSE are all logged.
    EXPECT_FALSE(zoo.log().WaitFor({"QUIT code=3"}).empty());
    const std::string system = zoo.log().Find({"msg=WM_SYSCOMMAND cmd=0xF060"});
    EXPECT_FALSE(system.empty());
    EXPECT_FALSE(zoo.log().Find({"msg=WM_CLOSE"}).empty());
    EXPECT_TRUE(zoo.guard().Exited(5000));
    // Once the program has exited, the ID names no window.
    EXPECT_EQ(Item(id, ST_ISID), 0);
  }
  {
    Zoo zoo(L"/title=\"Zoo Close2\" /nosecond /exitcode=3");
    const int64_t id = HndToId(state, zoo.WaitWindow("Main"));
    Command(id, WindowCommand::Close2);
    // Close2 ends the message loop by a quit message, so the exit code is 0 rather than 3, and no
    // WM_CLOSE is seen.
    EXPECT_FALSE(zoo.log().WaitFor({"QUIT code=0"}).empty()) << "the quit message ends the loop at once";
    EXPECT_TRUE(zoo.log().Find({"msg=WM_CLOSE"}).empty());
    EXPECT_TRUE(zoo.guard().Exited(5000));
  }
}

TEST_F(WindowStateTest, OtherNumbersArePostedAsMessages) {
  Zoo zoo(L"/title=\"Zoo Post\" /nosecond");
  const int64_t id = HndToId(state, zoo.WaitWindow("Main"));
  ASSERT_GE(id, 1);
  // wParam 0xFFFFFFFF arrives zero-extended. lParam INT32_MIN arrives sign-extended to 64 bits, as
  // the logged 0xFFFFFFFF80000000 shows.
  EXPECT_EQ(CtrlWin(state, 0, id, 0x8123, 0xFFFFFFFF, INT32_MIN), CtrlWinResult::Done);
  std::string line = zoo.log().WaitFor({"MESSAGE win=Main msg=0x8123"});
  EXPECT_EQ(Field(line, "wParam"), "0xFFFFFFFF");
  EXPECT_EQ(Field(line, "lParam"), "0xFFFFFFFF80000000");

  const size_t from = zoo.log().Count();
  struct Bad {
    int64_t message, wParam, lParam;
  };
  for (Bad bad : {Bad{0x8124, int64_t{1} << 32, 0}, Bad{0x8124, -1, 0}, Bad{0x8124, 0, int64_t{INT32_MAX} + 1},
                  Bad{0x8124, 0, int64_t{INT32_MIN} - 1}, Bad{int64_t{1} << 32, 0, 0}}) {
    EXPECT_EQ(CtrlWin(state, 0, id, bad.message, bad.wParam, bad.lParam), CtrlWinResult::RangeError);
  }
  // WM_CLOSE (16) as a plain message.
  EXPECT_EQ(CtrlWin(state, 0, id, 16), CtrlWinResult::Done);
  // WM_CLOSE posted as a plain number closes the window, so the program exits.
  EXPECT_FALSE(zoo.log().WaitFor({"WINDOW win=Main msg=WM_CLOSE"}, from).empty());
  EXPECT_TRUE(zoo.log().Find({"msg=0x8124"}).empty());
  EXPECT_TRUE(zoo.guard().Exited(5000));
}

// IDs that name no window make CTRLWIN report Done and ACW return without waiting. Five rounds of
// all three calls must finish within 3 seconds.
TEST_F(WindowStateTest, IdsThatNameNoWindowDoNothingAtOnce) {
  int64_t closedId = -1;
  {
    Zoo zoo(L"/title=\"Zoo Gone\" /nosecond");
    closedId = HndToId(state, zoo.WaitWindow("Main"));
  }
  const auto start = std::chrono::steady_clock::now();
  for (int64_t id : {int64_t{-1}, int64_t{-77}, closedId, closedId + 100, int64_t{1} << 40}) {
    EXPECT_EQ(Command(id, WindowCommand::Min), CtrlWinResult::Done) << id;
    EXPECT_EQ(CtrlWin(state, 0, id, 0x8000, int64_t{1} << 40, 0), CtrlWinResult::Done) << id;
    Acw(state, 0, {id, 10, 10, 100, 100, 0});
  }
  EXPECT_LT(ElapsedMs(start), 3000);
}

TEST_F(WindowStateTest, TheDebuggerWindowIsNotClosedButEndsTheScript) {
  Zoo zoo(L"/title=\"Zoo Debugger\" /nosecond");
  const WindowHandle main = zoo.WaitWindow("Main");
  const int64_t id = HndToId(state, main);
  // With the window set as the debugger, Min leaves it as it is, and each Close or Close2 becomes
  // an exit request to the host. The window stays alive, as ST_ISID shows.
  host.debugger = main;
  Command(id, WindowCommand::Min);
  EXPECT_EQ(Item(id, ST_ICON), 0);
  Command(id, WindowCommand::Close);
  Command(id, WindowCommand::Close2);
  EXPECT_EQ(host.exitRequests, 2);
  EXPECT_EQ(Item(id, ST_ISID), 1);
}

TEST_F(WindowStateTest, AcwMovesResizesAndActivates) {
  Zoo zoo(L"/title=\"Zoo Acw\"");
  const WindowHandle main = zoo.WaitWindow("Main"), second = zoo.WaitWindow("Second");
  ASSERT_NE(second, 0u);
  const int64_t id = HndToId(state, main);
  // Second is activated first so that ST_ACTIVE afterwards proves that ACW activated the main
  // window.
  Command(HndToId(state, second), WindowCommand::Activate);

  // The arguments are ID, x, y, width, height and wait. The report's rect has right = x + width
  // and bottom = y + height, so 100,120,600,520.
  Acw(state, 0, {id, 100, 120, 500, 400, 0});
  EXPECT_EQ(Item(id, ST_X), 100);
  EXPECT_EQ(Item(id, ST_Y), 120);
  EXPECT_EQ(Item(id, ST_WIDTH), 500);
  EXPECT_EQ(Item(id, ST_HEIGHT), 400);
  EXPECT_EQ(Item(id, ST_ACTIVE), 1);
  EXPECT_EQ(Field(zoo.Report(main), "rect"), "100,120,600,520");
  // ACW also sets thread 0's mouse origin offset to the new window position.
  EXPECT_EQ(state.thread(0).mouseOriginOffsetX, 100);
  EXPECT_EQ(state.thread(0).mouseOriginOffsetY, 120);

  // Only the ID: activated, not moved, show state kept.
  Command(id, WindowCommand::Max);
  Command(HndToId(state, second), WindowCommand::Activate);
  // With only the ID set, the other fields keep their defaults.
  AcwArgs onlyId;
  onlyId.id = id;
  Acw(state, 0, onlyId);
  EXPECT_EQ(Item(id, ST_ACTIVE), 1);
  EXPECT_EQ(Item(id, ST_MAXIMIZED), 1);

  // A minimised window moved somewhere is restored there.
  Command(id, WindowCommand::Min);
  // No size is given, so only the position changes, and the minimised window is restored there.
  Acw(state, 0, {id, 200, 210});
  EXPECT_EQ(Item(id, ST_ICON), 0);
  EXPECT_EQ(Item(id, ST_X), 200);
  EXPECT_EQ(Item(id, ST_Y), 210);

  // ID 0: the window of this thread's last GETID.
  ASSERT_EQ(GetId(state, 0, u"Zoo Acw - Second", u"", 5), HndToId(state, second));
  Acw(state, 0, {0, 700, 300, 300, 250});
  EXPECT_EQ(Item(HndToId(state, second), ST_X), 700);
  EXPECT_EQ(Item(HndToId(state, second), ST_WIDTH), 300);

  // The height omitted counts as 0: the system's smallest height results.
  Acw(state, 0, {id, 100, 100, 300});
  EXPECT_EQ(Item(id, ST_WIDTH), 300);
  EXPECT_LT(Item(id, ST_HEIGHT), 100);

  // Absurd numbers: no crash, the window lives on and answers.
  for (AcwArgs absurd : {AcwArgs{id, 0, 0, 1000000000, 1000000000}, AcwArgs{id, -(int64_t{1} << 40), int64_t{1} << 40, -5, -5},
                         AcwArgs{id, INT64_MIN, INT64_MAX, INT64_MAX, INT64_MIN}, AcwArgs{id, 10, 10, -50, 300}}) {
    // After each absurd call the window must still exist and still answer, so it is neither
    // destroyed nor hung.
    Acw(state, 0, absurd);
    EXPECT_EQ(Item(id, ST_ISID), 1);
    EXPECT_EQ(Item(id, ST_BUSY), 0);
  }
  Acw(state, 0, {id, 50, 60, 400, 300});
  EXPECT_EQ(Item(id, ST_X), 50);
  EXPECT_EQ(Item(id, ST_WIDTH), 400);
}

// The case {0, 100, 300} sleeps 200: the main thread subtracts the time since the last built-in.
// {0, 305, 300} is overdue by 5 ms and still sleeps 1. Script threads sleep the full wait, and
// extreme values sleep nothing.
TEST_F(WindowStateTest, AcwWaitCountsTheTimeSinceTheLastBuiltin) {
  struct Case {
    int thread;
    uint64_t since;
    int64_t wait;
    std::vector<int> slept;
  };
  const Case cases[] = {
      {1, 0, 300, {300}},     // a script thread sleeps the whole wait
      {1, 0, 0, {}},
      {0, 100, 300, {200}},   // the main thread only what is left
      {0, 305, 300, {1}},     // a little overdue: 1 ms
      {0, 1000, 300, {}},     // long overdue: no sleep
      {0, UINT64_MAX, 300, {}},
      {0, 0, INT64_MIN, {}},  // absurd waits
      {0, UINT64_MAX, INT64_MAX, {}},
      {1, 0, INT64_MIN, {}},
  };
  for (const Case& c : cases) {
    // host is shared by all cases, so its record of sleeps is cleared before each one.
    host.scriptSleeps.clear();
    host.sinceLastBuiltin = c.since;
    // ID -1 names no window, so only the wait is exercised.
    Acw(state, c.thread, {-1, std::nullopt, std::nullopt, 0, 0, c.wait});
    EXPECT_EQ(host.scriptSleeps, c.slept) << c.thread << " " << c.since << " " << c.wait;
  }
}

TEST_F(WindowStateTest, AHungWindowIsBusyAndDoesNotHangTheCommands) {
  Zoo zoo(L"/title=\"Zoo Hung\" /nosecond");
  const WindowHandle main = zoo.WaitWindow("Main");
  const int64_t id = HndToId(state, main);
  EXPECT_EQ(Item(id, ST_BUSY), 0);
  // The posted message makes ControlZoo log HANG and then HANG_END later; between the two its
  // window does not answer.
  PostMessageW(reinterpret_cast<HWND>(main), WM_APP + 2, 20000, 0);
  ASSERT_FALSE(zoo.log().WaitFor({"HANG win=Main"}).empty());
  auto start = std::chrono::steady_clock::now();
  // ST_BUSY reports the hang within 2 seconds instead of blocking on the window.
  EXPECT_EQ(Item(id, ST_BUSY), 1);
  EXPECT_LT(ElapsedMs(start), 2000);

  // ACW places a window that does not answer without waiting for it.
  start = std::chrono::steady_clock::now();
  Acw(state, 0, {id, 300, 310, 420, 330, 0});
  EXPECT_LT(ElapsedMs(start), 5000);
  // CTRLWIN gives the window 8 seconds, then acts without waiting for it.
  Command(id, WindowCommand::Min);
  // The 16-second bound leaves room for ACW and for CTRLWIN's 8-second allowance.
  EXPECT_LT(ElapsedMs(start), 16000);
  // The absence of HANG_END proves that both commands returned while the window still hung.
  EXPECT_TRUE(zoo.log().Find({"HANG_END"}).empty()) << "the commands returned while the window still hung";

  // Once the program answers again, it carries out what was asked.
  ASSERT_FALSE(zoo.log().WaitFor({"HANG_END win=Main"}, 0, 25000).empty());
  // The minimise queued during the hang is carried out once the program answers again.
  EXPECT_TRUE(WaitUntil([&] { return Item(id, ST_ICON) == 1; }));
  // Busy means no answer within 88 ms: right after the hang the program
  // still works through what queued up meanwhile.
  EXPECT_TRUE(WaitUntil([&] { return Item(id, ST_BUSY) == 0; }));
  // After restoring, the position and width set by ACW during the hang are in place, so that
  // request was carried out as well.
  Command(id, WindowCommand::Normal);
  EXPECT_EQ(Item(id, ST_X), 300);
  EXPECT_EQ(Item(id, ST_WIDTH), 420);
}

}  // namespace
}  // namespace orba::automation
