/*
 * Brings a window to the foreground. BringToFront makes one attempt by attaching input queues.
 * ForceForeground repeats it with the foreground lock time-out set to 0 and, last, after
 * activating the debugger window first. Qualifying popups are left alone, and an MDI child also
 * raises its frame.
 */
#include "engine/automation/foreground.h"

#include <windows.h>

#include "engine/automation/window_search.h"
#include "engine/automation/window_text.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

bool IsPopup(HWND window) {
  // A popup here is a visible WS_POPUP window without title text, with no parent or the foreground
  // window as parent, and one of the listed classes.
  if (!IsWindowVisible(window) || !(GetWindowLongPtrW(window, GWL_STYLE) & WS_POPUP)) return false;
  HWND parent = GetParent(window);
  if (parent && parent != GetForegroundWindow()) return false;
  if (!WindowTextOf(reinterpret_cast<WindowHandle>(window), 300).empty()) return false;
  std::u16string cls = Upper(ClassNameOf(reinterpret_cast<WindowHandle>(window)));
  return cls == u"#32768" || cls == u"BASEBAR" || cls.find(u"POPUP") != std::u16string::npos ||
         cls.find(u"UI TOOL WINDOW") != std::u16string::npos || cls == u"MOZILLADROPSHADOWWINDOWCLASS";
}

}  // namespace

void BringToFront(WindowHandle window, bool windowAnswers) {
  HWND target = H(window);
  DWORD targetThread = GetWindowThreadProcessId(target, nullptr);
  HWND foreground = GetForegroundWindow();
  DWORD foregroundThread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  // Attaches only when both threads are known and differ; the call with FALSE undoes it right
  // after SetForegroundWindow.
  bool attached = foregroundThread && targetThread && foregroundThread != targetThread &&
                  AttachThreadInput(targetThread, foregroundThread, TRUE);
  SetForegroundWindow(target);
  if (attached) AttachThreadInput(targetThread, foregroundThread, FALSE);
  // SWP_ASYNCWINDOWPOS keeps the call from blocking on a window that did not answer.
  SetWindowPos(target, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | (windowAnswers ? 0 : SWP_ASYNCWINDOWPOS));
}

void ForceForeground(AutomationState& state, WindowHandle window, bool skipPopupTest) {
  HWND target = H(window);
  if (!window || !IsWindow(target)) return;
  if (!skipPopupTest && IsPopup(target)) return;
  AutomationHost& host = state.host();
  const bool answers = WindowAnswers(window, 500);
  BringToFront(window, answers);
  if (GetForegroundWindow() != target) {
    DWORD lockTimeout = 0;
    bool haveTimeout = SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &lockTimeout, 0);
    // The old time-out is restored at the end only if it could be read.
    SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
    host.ProcessMessages();
    BringToFront(window, answers);
    if (GetForegroundWindow() != target) {
      host.ProcessMessages();
      if (WindowHandle debugger = host.DebuggerWindow(); debugger && IsWindow(H(debugger))) BringToFront(debugger);
      host.ProcessMessages();
      BringToFront(window, answers);
    }
    if (haveTimeout)
      SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(lockTimeout)),
                            0);
  }
  if (GetWindowLongPtrW(target, GWL_EXSTYLE) & WS_EX_MDICHILD) {
    // The frame: the MDI client's parent, or further up when that is a child too.
    HWND frame = GetParent(target);
    // Climbs at most two levels, from MDI client to frame, stopping at a window without a parent.
    for (int level = 0; level < 2 && frame && GetParent(frame); ++level) frame = GetParent(frame);
    if (frame) BringToFront(reinterpret_cast<WindowHandle>(frame), answers);
  }
}

}  // namespace orba::automation
