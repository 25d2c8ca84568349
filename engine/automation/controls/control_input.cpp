#include "engine/automation/controls/control_input.h"

#include <windows.h>

#include "engine/automation/controls/click_options.h"
#include "engine/automation/controls/control_link.h"
#include "engine/automation/foreground.h"
#include "engine/automation/mouse_input.h"
#include "engine/automation/window_search.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

constexpr int kKeyTimeoutMs = 1000;

// The key's lParam: repeat count 1, its scan code, the extended flag of
// the cursor keys.
LPARAM KeyData(int virtualKey, bool up) {
  LPARAM data = 1 | (static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC)) << 16);
  if ((virtualKey >= VK_PRIOR && virtualKey <= VK_DOWN) || virtualKey == VK_INSERT || virtualKey == VK_DELETE)
    data |= 0x01000000;
  if (up) data |= static_cast<LPARAM>(0xC0000000u);
  return data;
}

}  // namespace

UrgentPriority::UrgentPriority() : previous_(GetPriorityClass(GetCurrentProcess())) {
  SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
}

UrgentPriority::~UrgentPriority() {
  SetPriorityClass(GetCurrentProcess(), previous_ ? previous_ : NORMAL_PRIORITY_CLASS);
}

void PostClick(WindowHandle control, int x, int y, int64_t options) {
  const LPARAM point = MAKELPARAM(x, y);
  HWND target = H(control);
  UrgentPriority urgent;
  if (options & clk::kRightClick) {
    PostMessageW(target, WM_RBUTTONDOWN, MK_RBUTTON, point);
    PostMessageW(target, WM_RBUTTONUP, 0, point);
    PostMessageW(target, WM_RBUTTONUP, 0, point);
    if (options & clk::kDoubleClick) {
      PostMessageW(target, WM_RBUTTONDBLCLK, MK_RBUTTON, point);
      PostMessageW(target, WM_RBUTTONUP, 0, point);
      PostMessageW(target, WM_RBUTTONUP, 0, point);
    }
    return;
  }
  PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, point);
  PostMessageW(target, WM_LBUTTONUP, 0, point);
  if (options & clk::kDoubleClick) {
    PostMessageW(target, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    PostMessageW(target, WM_LBUTTONUP, 0, point);
  }
}

void FocusControl(AutomationState& state, WindowHandle window, WindowHandle control, int64_t options) {
  (void)state;
  // Taking the focus waits for the window's thread: never for one that does not answer.
  if ((options & clk::kBack) || !WindowAnswers(window, kKeyTimeoutMs)) return;
  const DWORD ours = GetCurrentThreadId();
  const DWORD theirs = GetWindowThreadProcessId(H(window), nullptr);
  // A control that has the focus, or whose part has it (the edit of a combo
  // box), keeps it: taking it back would close an open drop-down list.
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const bool focused = GetGUIThreadInfo(theirs, &info) && info.hwndFocus &&
                       (info.hwndFocus == H(control) || IsChild(H(control), info.hwndFocus));
  // Nothing to do: attaching to the window's input would also reset the
  // keys its thread sees held (Ctrl for a list view).
  if (focused && GetForegroundWindow() == H(window)) return;
  const bool attached = theirs && theirs != ours && AttachThreadInput(ours, theirs, TRUE);
  SetForegroundWindow(H(window));
  if (!focused) SetFocus(H(control));
  if (attached) AttachThreadInput(ours, theirs, FALSE);
}

void SendKeyTo(AutomationState& state, WindowHandle window, WindowHandle control, int virtualKey, int64_t options) {
  FocusControl(state, window, control, options);
  UrgentPriority urgent;
  ControlLink link(control, kKeyTimeoutMs);
  link.Send(WM_KEYDOWN, static_cast<WPARAM>(virtualKey), KeyData(virtualKey, false));
  link.Send(WM_KEYUP, static_cast<WPARAM>(virtualKey), KeyData(virtualKey, true));
  link.Send(WM_NULL);
  ControlLink(window, kKeyTimeoutMs).Send(WM_NULL);
}

void NudgeSelection(AutomationState& state, WindowHandle window, WindowHandle control, bool vertical, bool forward,
                    int64_t options) {
  if (!(options & clk::kBack)) ForceForeground(state, window, false);
  WaitResponsive(state, window);
  const int back = vertical ? VK_UP : VK_LEFT, on = vertical ? VK_DOWN : VK_RIGHT;
  LockWindowUpdate(H(window));
  SendKeyTo(state, window, control, forward ? back : on, options);
  SendKeyTo(state, window, control, forward ? on : back, options);
  LockWindowUpdate(nullptr);
  PumpFor(state.host(), 20);
  WaitResponsive(state, window);
}

void PumpFor(AutomationHost& host, int rounds, int ms) {
  for (int i = 0; i < rounds; ++i) {
    host.SleepMs(ms);
    host.ProcessMessages();
  }
}

void MoveCursorToClientPoint(AutomationState& state, WindowHandle control, int x, int y) {
  POINT p{x, y};
  ClientToScreen(H(control), &p);
  SetCursorPos(p.x, p.y);
  MouseEvent(state, 0, p.x, p.y, 0, false);
}

}  // namespace orba::automation
