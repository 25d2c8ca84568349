// The end-of-run release of what a script left pressed, the button notes of
// GETKEYSTATE and MUSCUR's cursor numbers, against ControlZoo.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/automation/key_state.h"
#include "engine/automation/keyboard_input.h"
#include "engine/automation/mouse_input.h"
#include "tests/unit/automation/input_fixture.h"

namespace orba::automation {
namespace {

using testing::Hwnd;
using testing::WaitUntil;
using testing::Zoo;

bool Down(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

using InputReleaseTest = testing::InputTest;

TEST_F(InputReleaseTest, EverythingLeftPressedComesUpAtTheEndOfTheRun) {
  Zoo zoo(L"/title=\"Zoo Release\" /nosecond");
  const WindowHandle main = StartZoo(zoo);
  ASSERT_NE(main, 0u);
  MouseOrg(state, 0, IdOf(main), 1, 0);
  // The pointer is over the window before any key goes down: Wine re-reads
  // the key state from the X server whenever the pointer enters a window.
  Mmv(state, 0, 650, 45, 0);
  const Offset offset = OriginOffset(state, 0);
  ASSERT_TRUE(testing::CursorSettlesAt(offset.x + 650, offset.y + 45));
  // (the buttons first: Wine also re-reads the keys when a click gives the
  // window the X input focus)
  Press(kButtonLeft, kActionDown, 650, 45);
  Press(kButtonMiddle, kActionDown, 650, 45);
  EXPECT_TRUE(zoo.log().WaitFor({"msg=WM_MBUTTONDOWN x=650 y=45"}).empty() == false);
  Kbd(state, 0, VK_SHIFT, kActionDown, 0);
  Kbd(state, 0, VK_RCONTROL, kActionDown, 0);
  // (the system's copy of the key state may lag a moment behind)
  EXPECT_TRUE(WaitUntil([] { return Down(VK_SHIFT); }, 2000));
  EXPECT_TRUE(WaitUntil([] { return Down(VK_CONTROL); }, 2000));
  EXPECT_TRUE(WaitUntil([] { return Down(VK_LBUTTON); }, 2000));
  ASSERT_EQ(state.input().Held().size(), 4u);
  const size_t from = zoo.log().Count();

  ReleaseHeldInput(state);
  EXPECT_TRUE(WaitUntil([] { return !Down(VK_SHIFT) && !Down(VK_CONTROL) && !Down(VK_LBUTTON) && !Down(VK_MBUTTON); },
                        2000));
  EXPECT_TRUE(state.input().Held().empty());
  EXPECT_FALSE(zoo.log().WaitFor({"msg=WM_LBUTTONUP x=650 y=45"}, from).empty());
  EXPECT_FALSE(zoo.log().WaitFor({"msg=WM_MBUTTONUP x=650 y=45"}, from).empty());
  // Nothing is held any more: a second release sends nothing.
  const size_t after = zoo.log().Count();
  ReleaseHeldInput(state);
  Kbd(state, 0, VK_F24, kActionClick, 0);  // a marker key that types nothing
  EXPECT_FALSE(zoo.log().WaitFor({"vk=0x87"}, after).empty());
  EXPECT_TRUE(zoo.log().Find({"UP"}, after).find("BUTTONUP") == std::string::npos);
}

TEST_F(InputReleaseTest, ButtonStateIsTrueOnceAfterAClick) {
  Zoo zoo(L"/title=\"Zoo Button State\" /nosecond");
  const WindowHandle main = StartZoo(zoo);
  ASSERT_NE(main, 0u);
  MouseOrg(state, 0, IdOf(main), 1, 0);
  GetKeyStateOf(state, VK_LBUTTON);  // forget older presses
  Press(kButtonLeft, kActionClick, 650, 45);
  EXPECT_FALSE(zoo.log().WaitFor({"msg=WM_LBUTTONUP x=650 y=45"}).empty());
  EXPECT_FALSE(testing::KeyDownNow(VK_LBUTTON));
  EXPECT_TRUE(GetKeyStateOf(state, VK_LBUTTON));
  EXPECT_FALSE(GetKeyStateOf(state, VK_LBUTTON));
  Press(kButtonRight, kActionDown, 650, 45);
  EXPECT_TRUE(GetKeyStateOf(state, VK_RBUTTON));
  EXPECT_TRUE(GetKeyStateOf(state, VK_RBUTTON)) << "still down";
  Press(kButtonRight, kActionUp, 650, 45);
  GetKeyStateOf(state, VK_RBUTTON);
  EXPECT_FALSE(GetKeyStateOf(state, VK_RBUTTON));
}

// Wine keeps cursors per process, so a standard cursor shown by another
// program cannot be recognised there; these windows run on a thread of the
// test process.
TEST_F(InputReleaseTest, MouseCursorNumbers) {
  std::atomic<HWND> edit{nullptr}, button{nullptr};
  std::atomic<bool> done{false};
  std::thread owner([&] {
    edit = CreateWindowExW(WS_EX_TOPMOST, L"EDIT", L"", WS_POPUP | WS_VISIBLE | WS_BORDER, 100, 100, 200, 100,
                           nullptr, nullptr, nullptr, nullptr);
    button = CreateWindowExW(WS_EX_TOPMOST, L"BUTTON", L"Arrow", WS_POPUP | WS_VISIBLE, 400, 100, 200, 100,
                             nullptr, nullptr, nullptr, nullptr);
    MSG msg;
    while (!done) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      Sleep(5);
    }
    DestroyWindow(edit);
    DestroyWindow(button);
  });
  ASSERT_TRUE(WaitUntil([&] { return edit.load() && button.load(); }));
  struct Case {
    HWND window;
    int64_t cursor;  // CUR_IBEAM 6, CUR_ARROW 2
  };
  for (const Case c : {Case{edit, 6}, Case{button, 2}, Case{edit, 6}}) {
    const POINT at = testing::CentreOf(c.window);
    Mmv(state, 0, at.x, at.y, 0);
    EXPECT_TRUE(WaitUntil([&] { return MouseCursorNumber() == c.cursor; }, 5000)) << c.cursor;
  }
  done = true;
  owner.join();
}

}  // namespace
}  // namespace orba::automation
