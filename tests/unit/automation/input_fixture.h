// What the keyboard and mouse tests share: a running ControlZoo brought to
// the front, the screen centre of one of its controls, and the text of a
// control read back.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/automation/foreground.h"
#include "engine/automation/input_release.h"
#include "engine/automation/mouse_input.h"
#include "engine/automation/window_list.h"
#include "tests/unit/automation/zoo_process.h"

namespace orba::testing {

// Control identifiers of ControlZoo's main window (zoo_controls.h).
inline constexpr int kZooPush = 1001;
inline constexpr int kZooEdit = 1005;

inline HWND Hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

inline std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
  return text;
}

// Whether a key or button is down, read after the system's copy of the key
// state has had time to catch up (Wine keeps it for up to 50 ms).
inline bool KeyDownNow(int virtualKey) {
  const auto end = GetTickCount64() + 80;
  while (GetTickCount64() < end) {
    platform::ProcessPendingMessages();
    Sleep(10);
  }
  return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

// Wine moves the pointer asynchronously and may report an older position
// for a while after the cursor was set: waits until it reports (x, y)
// steadily.
inline bool CursorSettlesAt(int x, int y) {
  int steadyReads = 0;
  return WaitUntil([&] {
    POINT p{};
    steadyReads = GetCursorPos(&p) && p.x == x && p.y == y ? steadyReads + 1 : 0;
    return steadyReads >= 10;
  });
}

inline POINT CentreOf(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class InputTest : public ::testing::Test {
 protected:
  TestHost host;
  automation::AutomationState state{host};

  void SetUp() override { automation::StartInputRun(state); }
  // Whatever a test left pressed does not leak into the next one.
  void TearDown() override { automation::ReleaseHeldInput(state); }

  // Brings a started ControlZoo's main window to the front. Wine re-reads
  // the key state from the X server when its window gets the focus, which
  // would undo keys pressed meanwhile: the focus change is let settle first.
  automation::WindowHandle StartZoo(Zoo& zoo) {
    const automation::WindowHandle main = zoo.WaitWindow("Main");
    if (!main) return 0;
    automation::ForceForeground(state, main, false);
    WaitUntil([&] { return GetForegroundWindow() == Hwnd(main); }, 5000);
    zoo.log().WaitFor({"WINDOW win=Main msg=WM_ACTIVATE state=1"}, 0, 5000);
    const auto end = GetTickCount64() + 300;
    while (GetTickCount64() < end) {
      platform::ProcessPendingMessages();
      Sleep(10);
    }
    return main;
  }
  int64_t IdOf(automation::WindowHandle window) { return automation::HndToId(state, window); }
  // BTN on the main script's thread; without x and y where the cursor is.
  automation::BtnResult Press(int64_t button, int64_t action, std::optional<int64_t> x = {},
                              std::optional<int64_t> y = {}) {
    automation::BtnArgs args;
    args.button = button;
    args.action = action;
    args.x = x;
    args.y = y;
    return automation::Btn(state, 0, args);
  }
};

}  // namespace orba::testing
