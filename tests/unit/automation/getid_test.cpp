// GETID, GETALLWIN, IDTOHND and HNDTOID against real windows of ControlZoo.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/automation/getid.h"
#include "engine/automation/window_list.h"
#include "tests/unit/automation/zoo_process.h"

namespace orba::automation {
namespace {

using testing::TestHost;
using testing::Zoo;

// Milliseconds elapsed on the steady clock since `since`.
int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// Find calls GETID on thread 0 with a wait in seconds, as the tests below use it: 5 by default, 0
// for GETID's own default and -1 for no limit. A non-empty `child` makes it search the found
// window's descendants by title.
class GetIdTest : public ::testing::Test {
 protected:
  TestHost host;
  AutomationState state{host};
  int64_t Find(std::u16string_view title, std::u16string_view cls = {}, double wait = 5,
               std::u16string_view child = {}) {
    return GetId(state, 0, title, cls, wait, child);
  }
  // Turns an ID into its handle; an ID that names no window gives 0.
  WindowHandle HandleOf(int64_t id) { return static_cast<WindowHandle>(IdToHnd(state, id)); }
};

TEST_F(GetIdTest, FindsByTitlePartialTitleClassAndChildTitle) {
  Zoo zoo(L"/title=\"Zoo Find Me\"");
  ASSERT_TRUE(zoo.started());
  const WindowHandle main = zoo.WaitWindow("Main"), second = zoo.WaitWindow("Second"),
                     child = zoo.WaitWindow("Child");
  ASSERT_NE(main, 0u);
  ASSERT_NE(child, 0u);

  const int64_t id = Find(u"Zoo Find Me");
  ASSERT_GE(id, 1);
  EXPECT_EQ(HandleOf(id), main);
  // Lower case still matches: the title comparison ignores case.
  EXPECT_EQ(Find(u"zoo find me"), id) << "a registered window keeps its ID";
  EXPECT_EQ(HandleOf(Find(u"Find Me - Sec")), second) << "partial title";
  // The class argument matches the start of the class name regardless of case. Here it picks the
  // second window over the main one, whose title starts the same way.
  EXPECT_EQ(HandleOf(Find(u"Zoo Find Me", u"orbazoosec")), second) << "class prefix decides";
  EXPECT_EQ(HandleOf(Find(u"", u"OrbaZooMain")), main) << "class only";
  EXPECT_EQ(Find(u"Zoo Find Me", u"NoSuchClass", 0.2), -1);

  // The child title "Push" finds the button with control ID 1001 inside the main window.
  const WindowHandle push = HandleOf(Find(u"Zoo Find Me", u"", 5, u"Push"));
  EXPECT_EQ(push, reinterpret_cast<WindowHandle>(GetDlgItem(reinterpret_cast<HWND>(main), 1001)));
  EXPECT_EQ(HandleOf(Find(u"Zoo Find Me - Second", u"", 5, u"Zoo Find Me - Child")), child) << "MDI child";
  EXPECT_EQ(Find(u"Zoo Find Me", u"", 0.2, u"No Such Child"), -1);
  // The thread's record of its last GETID holds -1 after a failed search.
  EXPECT_EQ(state.thread(0).lastGetIdResult, -1);
}

TEST_F(GetIdTest, ExactTitleBeatsAPartialOneInFront) {
  Zoo exact(L"\"/title=Zoo Exact\" /nosecond");
  Zoo partial(L"\"/title=Zoo Exact Plus\" /nosecond");
  const WindowHandle exactMain = exact.WaitWindow("Main"), partialMain = partial.WaitWindow("Main");
  ASSERT_NE(partialMain, 0u);
  ASSERT_NE(exactMain, 0u);
  // SetForegroundWindow may take effect late or not at all, so the test waits until the window
  // really is in front before searching.
  SetForegroundWindow(reinterpret_cast<HWND>(partialMain));
  ASSERT_TRUE(testing::WaitUntil([&] { return GetForegroundWindow() == reinterpret_cast<HWND>(partialMain); }));
  // An exact title wins even though the partial match is the foreground window.
  EXPECT_EQ(HandleOf(Find(u"Zoo Exact")), exactMain);
  EXPECT_EQ(HandleOf(Find(u"Zoo Exac")), partialMain) << "among partial matches the foreground window wins";
  SetForegroundWindow(reinterpret_cast<HWND>(exactMain));
  ASSERT_TRUE(testing::WaitUntil([&] { return GetForegroundWindow() == reinterpret_cast<HWND>(exactMain); }));
  EXPECT_EQ(HandleOf(Find(u"Zoo Exac")), exactMain);
}

TEST_F(GetIdTest, SpecialTitles) {
  Zoo zoo(L"/title=\"Zoo Special\"");
  const WindowHandle main = zoo.WaitWindow("Main"), second = zoo.WaitWindow("Second");
  ASSERT_NE(second, 0u);
  EXPECT_EQ(Find(u"__GET_SCHEDULE_WIN__"), -1);
  EXPECT_EQ(Find(u"__GET_STOPFORM_WIN__"), -1) << "no STOP window in this host";
  const WindowHandle foreground = reinterpret_cast<WindowHandle>(GetForegroundWindow());
  // There may be no window in front at all; the check runs only when there is one.
  if (foreground) {
    EXPECT_EQ(HandleOf(Find(u"__get_active_win__")), foreground);
  }

  // The engine's own windows: named by their special titles, never found by
  // a search, and their titles come from the engine's copies.
  host.debugger = second;
  host.balloon = main;
  EXPECT_EQ(HandleOf(Find(u"__GET_THISORBA_WIN__")), second);
  EXPECT_EQ(HandleOf(Find(u"__GET_FUKIDASI_WIN__")), main);
  EXPECT_EQ(Find(u"Zoo Special - Second", u"", 0.2), -1);
  EXPECT_EQ(Find(u"Zoo Special", u"OrbaZooMain", 0.2), -1);
  std::vector<int64_t> ids;
  GetAllWin(state, 0, 0, ids);
  for (int64_t id : ids) EXPECT_NE(HandleOf(id), second);

  // The window under the mouse: the control itself, or its top-level window.
  // (Wine moves the pointer asynchronously and may report the old position
  // again for a while: wait until it reports the new one steadily.)
  RECT r{};
  HWND push = GetDlgItem(reinterpret_cast<HWND>(main), 1001);
  GetWindowRect(push, &r);
  // Clearing the balloon makes the main window an ordinary window again, so the point search below
  // can give it back.
  host.balloon = 0;
  SetForegroundWindow(reinterpret_cast<HWND>(main));
  // Five pixels inside the button's top-left corner, where WindowFromPoint should give the button
  // itself.
  const POINT target{r.left + 5, r.top + 5};
  ASSERT_TRUE(SetCursorPos(target.x, target.y));
  int steadyReads = 0;
  EXPECT_TRUE(testing::WaitUntil([&] {
    POINT p{};
    bool there = GetCursorPos(&p) && p.x == target.x && p.y == target.y && WindowFromPoint(p) == push;
    // Any read off target, or on another window, starts the count again; 20 reads in a row mean
    // the pointer has settled.
    steadyReads = there ? steadyReads + 1 : 0;
    return steadyReads >= 20;
  }));
  EXPECT_EQ(HandleOf(Find(u"__GET_FROMPOINT_OBJ__")), reinterpret_cast<WindowHandle>(push));
  EXPECT_EQ(HandleOf(Find(u"__GET_FROMPOINT_WIN__")), main);
}

TEST_F(GetIdTest, ClosedWindowLosesItsIdAndReopenedGetsANewOne) {
  int64_t first = -1;
  {
    Zoo zoo(L"/title=\"Zoo Reopen\" /nosecond");
    ASSERT_NE(zoo.WaitWindow("Main"), 0u);
    first = Find(u"Zoo Reopen");
    ASSERT_GE(first, 1);
  }
  // Once the block's ControlZoo is gone, its old ID names no window.
  EXPECT_EQ(IdToHnd(state, first), 0u);
  Zoo again(L"/title=\"Zoo Reopen\" /nosecond");
  ASSERT_NE(again.WaitWindow("Main"), 0u);
  const int64_t second = Find(u"Zoo Reopen");
  // The reopened window is not given the closed window's ID back; its ID is larger.
  EXPECT_GT(second, first);
  EXPECT_EQ(HandleOf(second), again.WaitWindow("Main"));
}

TEST_F(GetIdTest, WaitsForALateWindowAndGivesUpOnAMissingOne) {
  Zoo zoo(L"/title=\"Zoo Late\" /nosecond /delay=1500");
  ASSERT_TRUE(zoo.started());
  auto start = std::chrono::steady_clock::now();
  const int64_t id = Find(u"Zoo Late", u"", 20);
  // The 1.5 s delay counts from the program's start, which came before this search began, so only
  // 1000 ms is required.
  EXPECT_GE(ElapsedMs(start), 1000);
  EXPECT_EQ(HandleOf(id), zoo.WaitWindow("Main", 0));

  start = std::chrono::steady_clock::now();
  EXPECT_EQ(Find(u"Zoo Never There", u"", 0.5), -1);
  const int64_t spent = ElapsedMs(start);
  // 450 and 5000 bracket the 0.5 s wait, with slack for timing.
  EXPECT_GE(spent, 450);
  EXPECT_LT(spent, 5000);

  start = std::chrono::steady_clock::now();
  // A wait of 0 falls back to GETID's default, and the 750 ms bound shows that this default is not
  // zero.
  EXPECT_EQ(Find(u"Zoo Never There Either", u"", 0), -1) << "default wait for a new title";
  EXPECT_GE(ElapsedMs(start), 750);
}

TEST_F(GetIdTest, EndlessWaitEndsWithTheStopRequest) {
  // A second thread raises the host's stop request after 300 ms; only that request ends a search
  // with no time limit.
  std::thread stopper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    host.stop = true;
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Find(u"Zoo Never There", u"", -1), -1);
  // Joined before the checks, so the thread never outlives the fixture it captures.
  stopper.join();
  EXPECT_GE(ElapsedMs(start), 250);
  EXPECT_LT(ElapsedMs(start), 5000);
}

TEST_F(GetIdTest, HiddenWindowIsFoundByExactTitle) {
  Zoo zoo(L"/title=\"Zoo Hidden\" /nosecond /hidden");
  const WindowHandle main = zoo.WaitWindow("Main");
  ASSERT_NE(main, 0u);
  EXPECT_FALSE(IsWindowVisible(reinterpret_cast<HWND>(main)));
  EXPECT_EQ(HandleOf(Find(u"Zoo Hidden")), main);
}

TEST_F(GetIdTest, UnusualTitles) {
  // The options are one quoted argument with escaped inner quotes, so the title itself contains
  // quotation marks.
  Zoo quoted(L"\"/title=Zoo \\\"Quoted\\\"\" /nosecond");
  Zoo japanese(L"\"/title=動物園 ウィンドウ\" /nosecond");
  Zoo half(L"\"/title=Zoo Half ｶﾀｶﾅ\" /nosecond");
  ASSERT_NE(quoted.WaitWindow("Main"), 0u);
  ASSERT_NE(japanese.WaitWindow("Main"), 0u);
  ASSERT_NE(half.WaitWindow("Main"), 0u);
  EXPECT_EQ(HandleOf(Find(u"Zoo \"Quoted\"")), quoted.WaitWindow("Main"));
  EXPECT_EQ(HandleOf(Find(u"動物園")), japanese.WaitWindow("Main"));
  // A search in full-width capitals finds a title written in ASCII and half-width katakana, so the
  // comparison folds width as well as case.
  EXPECT_EQ(HandleOf(Find(u"ＺＯＯ ＨＡＬＦ カタカナ")), half.WaitWindow("Main")) << "full-width search";

  // A 10000-character title, class and child title must fail quickly: both searches together take
  // under 5 s.
  std::u16string huge(10000, u'x');
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Find(huge, u"", 0.2), -1);
  EXPECT_EQ(Find(huge, huge, 0.2, huge), -1);
  EXPECT_LT(ElapsedMs(start), 5000);
  EXPECT_EQ(Find(std::u16string(u"\0", 1), u"", 0.2), -1) << "NULL title without class";
}

TEST_F(GetIdTest, AllWindowsAndTheirIds) {
  Zoo zoo(L"/title=\"Zoo All\"");
  const WindowHandle main = zoo.WaitWindow("Main"), second = zoo.WaitWindow("Second");
  ASSERT_NE(second, 0u);
  std::vector<int64_t> ids;
  const int64_t count = GetAllWin(state, 0, 0, ids);
  // The returned count equals the number of entries put into the vector.
  EXPECT_EQ(count, static_cast<int64_t>(ids.size()));
  const int64_t mainId = HndToId(state, main);
  EXPECT_NE(std::find(ids.begin(), ids.end(), mainId), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), HndToId(state, second)), ids.end());

  // ControlZoo's list view and toolbar own tool-tip windows; none is listed.
  struct Search {
    DWORD pid;
    bool found;
  } toolTips{zoo.processId(), false};
  EnumWindows(
      [](HWND w, LPARAM param) {
        auto& s = *reinterpret_cast<Search*>(param);
        wchar_t cls[64] = {};
        GetClassNameW(w, cls, 64);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == s.pid && _wcsicmp(cls, L"tooltips_class32") == 0) s.found = true;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&toolTips));
  // Confirms that ControlZoo really owns tool-tip windows, so the loop below checks something.
  EXPECT_TRUE(toolTips.found);
  for (int64_t id : ids) {
    wchar_t cls[64] = {};
    GetClassNameW(reinterpret_cast<HWND>(IdToHnd(state, id)), cls, 64);
    EXPECT_NE(_wcsicmp(cls, L"tooltips_class32"), 0);
  }

  // The descendants of a window, by ID or by raw handle.
  const int64_t children = GetAllWin(state, 0, mainId, ids);
  // ControlZoo's main window has at least 18 descendants, the button among them.
  EXPECT_GE(children, 18);
  const int64_t pushId = HndToId(state, reinterpret_cast<WindowHandle>(GetDlgItem(reinterpret_cast<HWND>(main), 1001)));
  EXPECT_NE(std::find(ids.begin(), ids.end(), pushId), ids.end());
  EXPECT_EQ(GetAllWin(state, 0, static_cast<int64_t>(main), ids), children);

  // Arguments that name no window.
  for (int64_t bad : {int64_t{-1}, int64_t{-99}, int64_t{1} << 40}) {
    // Filled in advance to show that GETALLWIN empties the vector when the argument names nothing.
    ids = {1, 2};
    EXPECT_EQ(GetAllWin(state, 0, bad, ids), 0) << bad;
    EXPECT_TRUE(ids.empty());
  }
}

TEST_F(GetIdTest, IdsAndHandles) {
  Zoo zoo(L"/title=\"Zoo Handles\" /nosecond");
  const WindowHandle main = zoo.WaitWindow("Main");
  ASSERT_NE(main, 0u);
  const int64_t id = HndToId(state, main);
  EXPECT_GE(id, 1);
  EXPECT_EQ(Find(u"Zoo Handles"), id);
  EXPECT_EQ(IdToHnd(state, id), main);
  // ID 0 stands for the foreground window.
  EXPECT_EQ(IdToHnd(state, 0), reinterpret_cast<WindowHandle>(GetForegroundWindow()));
  // id + 1 was never handed out here, and 2^40 is far beyond any ID issued.
  for (int64_t bad : {int64_t{-1}, int64_t{-5}, id + 1, int64_t{1} << 40}) EXPECT_EQ(IdToHnd(state, bad), 0u) << bad;
  EXPECT_EQ(HndToId(state, 0), -1);
  EXPECT_EQ(HndToId(state, 0x12345678), -1);
  EXPECT_EQ(HndToId(state, ~uint64_t{0}), -1);

  // A number is an ID when the table has it, else a raw handle.
  EXPECT_EQ(state.ids().ResolveWindow(id), main);
  EXPECT_EQ(state.ids().ResolveWindow(static_cast<int64_t>(main)), main);
  EXPECT_EQ(state.ids().ResolveWindow(-1), 0u);
  // WindowOfId with 0 and true gives no handle, unlike IDTOHND, which gives the foreground window
  // for 0.
  EXPECT_EQ(state.ids().WindowOfId(0, true), 0u);

  state.ResetForRun();
  EXPECT_EQ(IdToHnd(state, id), 0u) << "a new run starts with an empty table";
  // After the reset the same window is registered afresh, as the first ID, 1.
  EXPECT_EQ(HndToId(state, main), 1);
}

}  // namespace
}  // namespace orba::automation
