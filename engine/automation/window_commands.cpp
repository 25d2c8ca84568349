#include "engine/automation/window_commands.h"

#include <windows.h>

#include <algorithm>

#include "engine/automation/foreground.h"
#include "engine/automation/window_geometry.h"
#include "engine/automation/window_search.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

void Pump(AutomationHost& host, int rounds) {
  for (int i = 0; i < rounds; ++i) host.ProcessMessages();
}

void Pause(AutomationHost& host, int ms) {
  for (int left = ms; left > 0; left -= 10) {
    host.SleepMs(left < 10 ? left : 10);
    host.ProcessMessages();
  }
}

// 1 or 2 when `window` is that HTML form window, else 0.
int FormNumber(AutomationHost& host, WindowHandle window) {
  for (int which = 1; which <= 2; ++which)
    if (WindowHandle form = host.FormWindow(which); form && form == window) return which;
  return 0;
}

// A window that did not answer gets its show state and position without
// our waiting for it, so a hung program cannot hang the script.
void Show(HWND window, int how, bool hung) {
  if (hung) ShowWindowAsync(window, how);
  else ShowWindow(window, how);
}

void SetBand(HWND window, HWND band, UINT extra, bool hung) {
  SetWindowPos(window, band, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | extra | (hung ? SWP_ASYNCWINDOWPOS : 0));
}

void Close(AutomationState& state, int threadNumber, WindowHandle window, bool quit) {
  AutomationHost& host = state.host();
  Pump(host, 20);
  WaitResponsive(state, window);
  if (int form = FormNumber(host, window)) host.CloseFormWindow(form);
  else if (quit) PostMessageW(H(window), WM_QUIT, 0, 0);
  else PostMessageW(H(window), WM_SYSCOMMAND, SC_CLOSE, 0);
  Pause(host, 100);
  if (IsMainThread(threadNumber)) state.setActionHappened(true);
}

}  // namespace

CtrlWinResult CtrlWin(AutomationState& state, int threadNumber, int64_t id, int64_t command, int64_t wParam,
                      int64_t lParam) {
  AutomationHost& host = state.host();
  const WindowHandle window = state.ids().WindowOfId(id, false);
  if (!window) return CtrlWinResult::Done;
  const auto cmd = static_cast<WindowCommand>(command);
  if (window == host.DebuggerWindow()) {
    // Closing the debugger from its own script ends the script instead.
    if (cmd == WindowCommand::Close || cmd == WindowCommand::Close2) host.RequestExit();
    return CtrlWinResult::Done;
  }
  const bool isCommand = command >= 1 && command <= 11;
  if (!isCommand && (command < 0 || command > 0xFFFFFFFFLL || wParam < 0 || wParam > 0xFFFFFFFFLL ||
                     lParam < INT32_MIN || lParam > INT32_MAX))
    return CtrlWinResult::RangeError;

  const bool hung = WaitResponsive(state, window);
  Pause(host, 100);
  Pump(host, 20);
  HWND w = H(window);
  switch (isCommand ? cmd : WindowCommand{0}) {
    case WindowCommand::Activate: ForceForeground(state, window, true); break;
    case WindowCommand::Close: Close(state, threadNumber, window, false); break;
    case WindowCommand::Close2: Close(state, threadNumber, window, true); break;
    case WindowCommand::Hide: Show(w, SW_HIDE, hung); break;
    case WindowCommand::Show:
      if (int form = FormNumber(host, window)) host.ShowFormWindow(form);
      else Show(w, SW_SHOW, hung);
      break;
    case WindowCommand::Min: Show(w, SW_MINIMIZE, hung); break;
    case WindowCommand::Max: Show(w, SW_SHOWMAXIMIZED, hung); break;
    case WindowCommand::Normal:
      Show(w, SW_SHOW, hung);
      Show(w, SW_SHOWNORMAL, hung);
      break;
    case WindowCommand::Topmost: SetBand(w, HWND_TOPMOST, 0, hung); break;
    case WindowCommand::NoTopmost: SetBand(w, HWND_NOTOPMOST, 0, hung); break;
    case WindowCommand::TopNoActivate: SetBand(w, HWND_TOPMOST, SWP_NOACTIVATE, hung); break;
    default:
      PostMessageW(w, static_cast<UINT>(command), static_cast<WPARAM>(static_cast<uint32_t>(wParam)),
                   static_cast<LPARAM>(static_cast<int32_t>(lParam)));
      break;
  }
  Pump(host, 20);
  return CtrlWinResult::Done;
}

void Acw(AutomationState& state, int threadNumber, const AcwArgs& args) {
  AutomationHost& host = state.host();
  ThreadRecord& record = state.thread(threadNumber);
  record.mouseOriginOffsetX = static_cast<int>(args.x.value_or(0));
  record.mouseOriginOffsetY = static_cast<int>(args.y.value_or(0));

  // Far beyond any wait a script means; keeps the arithmetic below exact.
  constexpr int64_t kLongest = int64_t{1} << 40;
  const int64_t waitMs = std::clamp<int64_t>(args.waitMs, -kLongest, kLongest);
  if (!IsMainThread(threadNumber)) {
    if (waitMs > 0) host.ScriptSleep(static_cast<int>(std::min<int64_t>(waitMs, INT32_MAX)));
  } else {
    // The time since the previous built-in returned counts as waited.
    const int64_t since = static_cast<int64_t>(std::min<uint64_t>(host.MsSinceLastBuiltin(), 2 * kLongest));
    const int64_t remainder = waitMs - since;
    if (remainder > 0) host.ScriptSleep(static_cast<int>(std::min<int64_t>(remainder, INT32_MAX)));
    else if (remainder >= -9) host.ScriptSleep(1);
  }

  int64_t id = args.id;
  if (id < 0) return;
  if (id == 0 && record.lastGetIdResult >= 1) id = record.lastGetIdResult;
  const WindowHandle window = state.ids().WindowOfId(id, false);
  if (!window) return;
  const Rect now = VisibleRect(window);
  unsigned flags = kNoZOrder | kNoActivate;
  if (!args.x || !args.y || (now.left == *args.x && now.top == *args.y)) flags |= kNoMove;
  if ((now.width() == args.width && now.height() == args.height) || (args.width <= 0 && args.height <= 0))
    flags |= kNoSize;
  // A program that does not answer gets its placement without our waiting.
  const bool answers = WindowAnswers(window, 500);
  if (!answers) flags |= kAsyncPosition;
  if ((flags & (kNoMove | kNoSize)) != (kNoMove | kNoSize)) Show(H(window), SW_SHOWNORMAL, !answers);
  ForceForeground(state, window, false);
  PlaceWindow(window, 0, args.x.value_or(0), args.y.value_or(0), args.width, args.height, flags);
}

}  // namespace orba::automation
