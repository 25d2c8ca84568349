#include "engine/automation/shortcut_keys.h"

#include <windows.h>

#include "engine/automation/direct_input.h"
#include "engine/automation/foreground.h"
#include "engine/automation/keyboard_input.h"
#include "engine/automation/window_search.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

void Settle(AutomationHost& host) {
  host.SleepMs(20);
  PumpRounds(host, 40);
}

bool IsFormWindow(AutomationHost& host, WindowHandle window) {
  for (int which = 1; which <= 2; ++which)
    if (WindowHandle form = host.FormWindow(which); form && form == window) return true;
  return false;
}

}  // namespace

bool IsShortcutModifier(int64_t key) {
  return (key >= VK_SHIFT && key <= VK_MENU) || key == VK_LWIN || key == VK_RWIN ||
         (key >= VK_LSHIFT && key <= VK_RMENU);
}

void ScKey(AutomationState& state, int threadNumber, int64_t id, const std::vector<int64_t>& keys) {
  AutomationHost& host = state.host();
  const WindowHandle window = state.ids().WindowOfId(id);
  if (!window || !IsWindow(H(window))) return;
  WaitResponsive(state, window);

  // A minimised or hidden window is shown for the keys, far off the screen
  // so the user does not see it flash.
  const bool minimised = IsIconic(H(window)) != 0;
  const bool hidden = !IsWindowVisible(H(window));
  const HWND previousForeground = GetForegroundWindow();
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  const bool moved = minimised || hidden;
  if (moved) {
    GetWindowPlacement(H(window), &placement);
    SetWindowPos(H(window), nullptr, 999999, 999999, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(H(window), minimised ? SW_RESTORE : SW_SHOWNA);
  }
  ForceForeground(state, window, false);

  std::vector<int64_t> held;
  {
    std::lock_guard<std::recursive_mutex> guard(state.input().inputLock());
    for (int64_t key : keys) {
      WaitResponsive(state, window);
      Settle(host);
      if (IsShortcutModifier(key)) {
        PressKey(state, key, kActionDown);
        held.push_back(key);
      } else {
        PressKey(state, key, kActionClick);
      }
    }
    Settle(host);
    if (IsFormWindow(host, window))
      for (int i = 0; i < 2; ++i) {
        host.SleepMs(40);
        PumpRounds(host, 80);
      }
    for (auto it = held.rbegin(); it != held.rend(); ++it) PressKey(state, *it, kActionUp);
  }
  Settle(host);

  if (moved && IsWindow(H(window))) {
    if (minimised) ShowWindow(H(window), SW_MINIMIZE);
    if (hidden) ShowWindow(H(window), SW_HIDE);
    SetWindowPlacement(H(window), &placement);
    if (hidden) ShowWindow(H(window), SW_HIDE);
    if (previousForeground && IsWindow(previousForeground)) ForceForeground(state, reinterpret_cast<WindowHandle>(previousForeground), false);
  }
  if (IsMainThread(threadNumber)) state.setActionHappened(true);
  Settle(host);
}

}  // namespace orba::automation
