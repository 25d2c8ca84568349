// MMV, BTN and MOUSEORG against ControlZoo: clicks land where STATUS says
// the controls are, every button and the wheel arrive as such, coordinates
// off the desktop do nothing (BTN) or are clamped (MMV), and direct mode
// reaches the control by message without moving the cursor.
#include <gtest/gtest.h>

#include <thread>

#include "engine/automation/input_wait.h"
#include "engine/automation/keyboard_input.h"
#include "engine/automation/mouse_input.h"
#include "engine/automation/window_status.h"
#include "tests/unit/automation/input_fixture.h"

namespace orba::automation {
namespace {

using testing::Hwnd;
using testing::WaitUntil;
using testing::Zoo;

using MouseTest = testing::InputTest;

TEST_F(MouseTest, ClicksLandOnTheButtonWhereStatusPutsIt) {
  Zoo zoo(L"/title=\"Zoo Clicks\" /nosecond");
  const WindowHandle main = StartZoo(zoo);
  ASSERT_NE(main, 0u);
  const int64_t id = IdOf(main);
  // The push button sits at (10, 36) in the client area, 100 x 26.
  const int64_t clx = Status(state, 0, id, ST_CLX).number, cly = Status(state, 0, id, ST_CLY).number;
  EXPECT_EQ(Press(kButtonLeft, kActionClick, clx + 60, cly + 49), BtnResult::kDone);
  EXPECT_FALSE(zoo.log().WaitFor({"INPUT ctl=Push msg=WM_LBUTTONDOWN x=50 y=13"}).empty());
  EXPECT_FALSE(zoo.log().WaitFor({"COMMAND ctl=Push"}).empty());
  EXPECT_TRUE(state.actionHappened());

  // The same point relative to the client area (MOUSEORG client mode) and
  // to the visible frame (MOUSEORG frame mode).
  MouseOrg(state, 0, id, 1, 0);
  size_t from = zoo.log().Count();
  Press(kButtonLeft, kActionClick, 61, 50);
  // (a second click this soon after the first is a double click)
  EXPECT_FALSE(zoo.log().WaitFor({"INPUT ctl=Push msg=WM_LBUTTOND", " x=51 y=14"}, from).empty());
  MouseOrg(state, 0, id, 0, 0);
  const int64_t x = Status(state, 0, id, ST_X).number, y = Status(state, 0, id, ST_Y).number;
  from = zoo.log().Count();
  Press(kButtonLeft, kActionClick, clx - x + 62, cly - y + 51);
  EXPECT_FALSE(zoo.log().WaitFor({"INPUT ctl=Push msg=WM_LBUTTOND", " x=52 y=15"}, from).empty());
  EXPECT_FALSE(zoo.log().WaitFor({"INPUT ctl=Push msg=WM_LBUTTONUP x=52 y=15"}, from).empty());
  MouseOrg(state, 0, 0, 0, 0);
  EXPECT_EQ(OriginOffset(state, 0).x, 0);

  // Each script thread has its own origin.
  MouseOrg(state, 5, id, 1, 0);
  EXPECT_EQ(OriginOffset(state, 5).x, clx);
  EXPECT_EQ(OriginOffset(state, 5).y, cly);
  EXPECT_EQ(OriginOffset(state, 0).x, 0);
  // A minimised origin window keeps the offset it had.
  ShowWindow(Hwnd(main), SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(Hwnd(main)) != 0; }));
  EXPECT_EQ(OriginOffset(state, 5).x, clx);
  StartInputRun(state);  // a new run forgets the origins
  EXPECT_EQ(state.thread(5).mouseOriginWindow, 0);
  EXPECT_EQ(OriginOffset(state, 5).x, 0);
}

TEST_F(MouseTest, RightMiddleDoubleClicksAndTheWheelArriveAsSuch) {
  Zoo zoo(L"/title=\"Zoo Buttons\" /nosecond");
  const WindowHandle main = StartZoo(zoo);
  ASSERT_NE(main, 0u);
  MouseOrg(state, 0, IdOf(main), 1, 0);
  // An empty spot of the main window's client area, right of the radio buttons.
  const int x = 650, y = 45;
  struct Step {
    int64_t button, action;
    std::vector<std::string> logged;
  };
  const Step steps[] = {
      {kButtonRight, kActionClick, {"msg=WM_RBUTTONDOWN x=650 y=45", "msg=WM_RBUTTONUP x=650 y=45"}},
      {kButtonMiddle, kActionClick, {"msg=WM_MBUTTONDOWN x=650 y=45", "msg=WM_MBUTTONUP x=650 y=45"}},
      {kButtonLeft, kActionDown, {"msg=WM_LBUTTONDOWN x=650 y=45"}},
      {kButtonLeft, kActionUp, {"msg=WM_LBUTTONUP x=650 y=45"}},
      {kButtonLeft, kActionClick, {"msg=WM_LBUTTONDBLCLK x=650 y=45"}},  // the second click in a row
      {kButtonWheel, 2, {"msg=WM_MOUSEWHEEL delta=240"}},
      {kButtonWheel, -1, {"msg=WM_MOUSEWHEEL delta=-120"}},
  };
  for (const Step& s : steps) {
    const size_t from = zoo.log().Count();
    EXPECT_EQ(Press(s.button, s.action, x, y), BtnResult::kDone);
    for (const std::string& line : s.logged)
      EXPECT_FALSE(zoo.log().WaitFor({line}, from).empty()) << line;
  }
  EXPECT_TRUE(state.input().Held().empty());
}

TEST_F(MouseTest, OffTheDesktopBtnDoesNothingAndMmvClamps) {
  using testing::CursorSettlesAt;
  const Rect desk = DesktopRect();
  Mmv(state, 0, 100, 100, 0);
  ASSERT_TRUE(CursorSettlesAt(100, 100));
  for (auto [x, y] : {std::pair<int64_t, int64_t>{desk.right + 1, 10}, {10, desk.bottom + 1}, {-1, 10},
                      {INT64_MAX, INT64_MIN}, {int64_t{1} << 40, 5}})
    EXPECT_EQ(Press(kButtonLeft, kActionDown, x, y), BtnResult::kNothing) << x << "," << y;
  EXPECT_TRUE(CursorSettlesAt(100, 100)) << "the cursor stays where it was";
  EXPECT_TRUE(state.input().Held().empty());
  // Exactly the right and bottom edge still count: they become edge - 1.
  EXPECT_EQ(Press(kButtonMiddle, kActionClick, desk.right, desk.bottom), BtnResult::kDone);
  EXPECT_TRUE(CursorSettlesAt(desk.right - 1, desk.bottom - 1));

  Mmv(state, 0, INT64_MAX, INT64_MIN, 0);
  EXPECT_TRUE(CursorSettlesAt(desk.right - 1, desk.top));
  Mmv(state, 0, -5000, 1 << 20, 0);
  EXPECT_TRUE(CursorSettlesAt(desk.left, desk.bottom - 1));
  EXPECT_EQ(Press(99, kActionClick), BtnResult::kNothing);
  EXPECT_EQ(Press(kButtonLeft, 7), BtnResult::kNothing);

  // The same with an origin offset added to the extreme coordinates.
  testing::HostedWindow origin(L"Hosted Origin");
  MouseOrg(state, 0, IdOf(origin.window()), 1, 0);
  ASSERT_GT(OriginOffset(state, 0).x, 0);
  Mmv(state, 0, INT64_MAX, INT64_MIN, 0);
  EXPECT_TRUE(CursorSettlesAt(desk.right - 1, desk.top));
  EXPECT_EQ(Press(kButtonLeft, kActionDown, INT64_MAX, 10), BtnResult::kNothing);
  EXPECT_TRUE(state.input().Held().empty());
}

TEST_F(MouseTest, DirectModeClicksTheControlByMessageAndStopsWhenTheWindowCloses) {
  Mmv(state, 0, 5, 5, 0);
  ASSERT_TRUE(testing::CursorSettlesAt(5, 5));
  int64_t id = 0;
  {
    Zoo zoo(L"/title=\"Zoo Direct Mouse\" /nosecond");
    const WindowHandle main = zoo.WaitWindow("Main");
    ASSERT_NE(main, 0u);
    id = IdOf(main);
    MouseOrg(state, 0, id, 2, 0);
    EXPECT_EQ(state.thread(0).mouseOriginWindow, static_cast<int64_t>(main));
    EXPECT_EQ(Press(kButtonLeft, kActionClick, 60, 49), BtnResult::kDone);
    EXPECT_FALSE(zoo.log().WaitFor({"INPUT ctl=Push msg=WM_LBUTTONDOWN x=50 y=13"}).empty());
    EXPECT_FALSE(zoo.log().WaitFor({"INPUT ctl=Push msg=WM_LBUTTONUP x=50 y=13"}).empty());
    EXPECT_FALSE(zoo.log().WaitFor({"COMMAND ctl=Push"}).empty());
    // Shift held in direct mode is in the flags of the posted messages, and
    // so is the button itself while it is down.
    size_t from = zoo.log().Count();
    Kbd(state, 0, VK_SHIFT, kActionDown, 0);
    Press(kButtonLeft, kActionClick, 60, 49);
    Kbd(state, 0, VK_SHIFT, kActionUp, 0);
    EXPECT_FALSE(zoo.log().WaitFor({"ctl=Push msg=WM_LBUTTOND", "x=50 y=13 keys=0x5"}, from).empty());
    EXPECT_FALSE(zoo.log().WaitFor({"ctl=Push msg=WM_LBUTTONUP x=50 y=13 keys=0x4"}, from).empty());
    Press(kButtonWheel, -1, 60, 49);
    EXPECT_FALSE(zoo.log().WaitFor({"ctl=Push msg=WM_MOUSEWHEEL delta=-120"}, from).empty());
    Press(kButtonRight, kActionDown, 60, 49);
    ASSERT_EQ(state.input().Held().size(), 1u);
    EXPECT_EQ(state.input().Held()[0].window, main);
    from = zoo.log().Count();
    ReleaseHeldInput(state);  // posted to the window that got the press
    EXPECT_FALSE(zoo.log().WaitFor({"msg=WM_RBUTTONUP"}, from).empty());
    EXPECT_TRUE(testing::CursorSettlesAt(5, 5)) << "direct mode leaves the cursor alone";
  }
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(Hwnd(state.thread(0).mouseOriginWindow)); }));
  EXPECT_EQ(Press(kButtonLeft, kActionClick, 60, 49), BtnResult::kNothing);
  Mmv(state, 0, 70, 80, 0);  // the real cursor moves instead
  EXPECT_TRUE(testing::CursorSettlesAt(70, 80));
}

TEST_F(MouseTest, TouchCountsTwoFingersAtMost) {
  // Wine cannot inject touch input: then every call says so, but the
  // gesture is still counted and a third finger is still refused.
  auto expectTouch = [&](BtnResult r) { EXPECT_TRUE(r == BtnResult::kDone || r == BtnResult::kTouchUnavailable); };
  expectTouch(Press(kButtonTouch, kActionDown, 300, 300));
  expectTouch(Press(kButtonTouch, kActionDown, 400, 300));
  EXPECT_EQ(Press(kButtonTouch, kActionDown, 500, 300), BtnResult::kTooManyContacts);
  expectTouch(Press(kButtonTouch, kActionUp, 320, 300));
  EXPECT_EQ(state.input().touch().ups, 1);
  expectTouch(Press(kButtonTouch, kActionUp, 420, 300));
  EXPECT_EQ(state.input().touch().downs, 0);
  EXPECT_EQ(Press(kButtonTouch, kActionUp, 420, 300), BtnResult::kNothing) << "no finger is down";
}

// A wait of any length ends when the script is stopped.
TEST_F(MouseTest, AHugeWaitEndsAtAStopRequest) {
  std::thread stopper([this] {
    Sleep(200);
    host.stop = true;
  });
  const auto start = GetTickCount64();
  Mmv(state, 0, 10, 10, INT64_MAX);
  BtnArgs args;
  args.button = 99;  // nothing to press: only the wait counts
  args.waitMs = int64_t{1} << 50;
  Btn(state, 3, args);
  EXPECT_LT(GetTickCount64() - start, 5000u);
  stopper.join();
}

// Coordinates are physical pixels because every program of the project
// declares per-monitor DPI awareness in its manifest (this test program
// carries the same manifest).
TEST(DpiAwareness, TheProgramIsPerMonitorAware) {
  EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()), DPI_AWARENESS_PER_MONITOR_AWARE);
}

// The waits: what is slept for a wait given the time since the last built-in.
class RecordingHost : public testing::TestHost {
 public:
  std::vector<int> slept;
  void ScriptSleep(int ms) override { slept.push_back(ms); }
};

TEST(InputWait, SubtractsTheIdleTimeOnTheMainThreadOnly) {
  struct Case {
    int thread;
    int64_t wait;
    uint64_t since;
    int nearMiss;
    std::vector<int> slept;
  };
  const Case cases[] = {
      {0, 100, 30, 1, {70}},   {0, 100, 100, 1, {1}}, {0, 100, 109, 0, {0}}, {0, 100, 110, 1, {}},
      {0, -5, 0, 1, {1}},      {0, -50, 0, 1, {}},    {0, 0, UINT64_MAX, 1, {}},
      {3, 100, 30, 1, {100}},  {3, -5, 0, 1, {}},     {0, INT64_MAX, 0, 1, {INT32_MAX}},
      {0, INT64_MIN, 0, 1, {}},  {0, 1500, 5000, 1, {501}},  // the idle time counts up to 999 ms
  };
  for (const Case& c : cases) {
    RecordingHost host;
    host.sinceLastBuiltin = c.since;
    AutomationState state(host);
    InputWait(state, c.thread, c.wait, c.nearMiss);
    EXPECT_EQ(host.slept, c.slept) << "thread " << c.thread << " wait " << c.wait << " since " << c.since;
  }
  // KBD's wait is slept in full, at least 2 ms.
  for (auto [wait, slept] : {std::pair<int64_t, int>{0, 2}, {-100, 2}, {1, 2}, {50, 50}}) {
    RecordingHost host;
    host.sinceLastBuiltin = 1000;
    AutomationState state(host);
    FullWait(state, wait, 2);
    EXPECT_EQ(host.slept, std::vector<int>{slept}) << wait;
  }
}

}  // namespace
}  // namespace orba::automation
