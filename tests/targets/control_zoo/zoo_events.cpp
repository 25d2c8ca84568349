/*
 * Turns what happens to ControlZoo's windows into log lines through LogLine. Window procedures
 * pass each message to HandleWindowEvent, which logs window-level events and still lets the caller
 * process them, answers the report and hang messages itself, and logs and swallows any other
 * private message; everything else goes on to LogInputMessage. WatchInput subclasses a control so
 * each message it receives also passes through LogInputMessage under the control's name. The
 * top-most state is remembered in a window property, so a TOPMOST line is written only when that
 * state changes.
 */
#include "zoo_events.h"

#include <commctrl.h>

#include <string>

#include "zoo_log.h"

namespace zoo {
namespace {

// Present (value 1) while the window was last seen top-most; absent means not top-most, so a
// window that starts normal logs nothing until it first becomes top-most.
const wchar_t* kTopmostProp = L"ControlZooTopmost";

std::wstring WindowText(HWND window) {
  int n = GetWindowTextLengthW(window);
  // One extra character for the terminator GetWindowTextW writes; the text is then cut to the
  // count actually copied, or to empty if that count is negative.
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(window, text.data(), n + 1);
  text.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::wstring ExePath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

std::wstring Prefix(const wchar_t* kind, const wchar_t* name) { return std::wstring(kind) + L" win=" + name; }

void LogReport(const wchar_t* name, HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  // The client field combines the client area's screen origin from ClientToScreen with its size,
  // since GetClientRect has left and top at 0: a client area at screen (48, 103) of 764 by 480
  // logs client=48,103,764,480.
  RECT c{};
  GetClientRect(window, &c);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  bool topmost = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  LogLine(Prefix(L"REPORT", name) + L" hwnd=" + Hex(reinterpret_cast<uintptr_t>(window)) +
          L" pid=" + Num(GetCurrentProcessId()) + L" title=" + Quote(WindowText(window)) +
          L" class=" + Quote(ClassOf(window)) + L" visible=" + Num(IsWindowVisible(window) ? 1 : 0) +
          L" iconic=" + Num(IsIconic(window) ? 1 : 0) + L" zoomed=" + Num(IsZoomed(window) ? 1 : 0) +
          L" foreground=" + Num(GetForegroundWindow() == window ? 1 : 0) + L" topmost=" + Num(topmost) +
          L" rect=" + Num(r.left) + L"," + Num(r.top) + L"," + Num(r.right) + L"," + Num(r.bottom) +
          L" client=" + Num(origin.x) + L"," + Num(origin.y) + L"," + Num(c.right) + L"," + Num(c.bottom) +
          L" exe=" + Quote(ExePath()));
}

const wchar_t* SizeType(WPARAM type) {
  switch (type) {
    case SIZE_MINIMIZED: return L"SIZE_MINIMIZED";
    case SIZE_MAXIMIZED: return L"SIZE_MAXIMIZED";
    case SIZE_RESTORED: return L"SIZE_RESTORED";
    // SIZE_MAXSHOW and SIZE_MAXHIDE fall into SIZE_OTHER.
    default: return L"SIZE_OTHER";
  }
}

LRESULT CALLBACK InputSubclass(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR name) {
  LogInputMessage(reinterpret_cast<const wchar_t*>(name), message, wParam, lParam);
  // Removes the subclass, with the same id 1 that WatchInput used, when the control is finally
  // destroyed; the message is still logged and forwarded.
  if (message == WM_NCDESTROY) RemoveWindowSubclass(control, InputSubclass, 1);
  return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace

void LogReady(const wchar_t* name, HWND window) {
  LogLine(Prefix(L"READY", name) + L" hwnd=" + Hex(reinterpret_cast<uintptr_t>(window)) + L" pid=" +
          Num(GetCurrentProcessId()));
}

bool HandleWindowEvent(const wchar_t* name, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) {
  // Each window-level case returns false so the caller still gives the message its default
  // handling; only the two private messages below return true.
  std::wstring line = Prefix(L"WINDOW", name);
  switch (message) {
    case WM_SIZE:
      LogLine(line + L" msg=WM_SIZE type=" + SizeType(wParam) + L" w=" + Num(LOWORD(lParam)) + L" h=" +
              Num(HIWORD(lParam)));
      return false;
    case WM_MOVE:
      // The coordinates are signed 16-bit values, so a window on a monitor left of the primary one
      // logs negative numbers: a LOWORD of 0xFFF6 becomes x=-10.
      LogLine(line + L" msg=WM_MOVE x=" + Num(static_cast<short>(LOWORD(lParam))) + L" y=" +
              Num(static_cast<short>(HIWORD(lParam))));
      return false;
    case WM_ACTIVATE:
      LogLine(line + L" msg=WM_ACTIVATE state=" + Num(LOWORD(wParam)));
      return false;
    case WM_SHOWWINDOW:
      LogLine(line + L" msg=WM_SHOWWINDOW show=" + Num(wParam ? 1 : 0));
      return false;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command itself, so they are masked off before
      // logging.
      LogLine(line + L" msg=WM_SYSCOMMAND cmd=" + Hex(wParam & 0xFFF0));
      return false;
    case WM_CLOSE:
      LogLine(line + L" msg=WM_CLOSE");
      return false;
    case WM_DESTROY:
      LogLine(line + L" msg=WM_DESTROY");
      RemovePropW(window, kTopmostProp);
      return false;
    case WM_WINDOWPOSCHANGED: {
      bool topmost = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
      // Compares the current style with the state last recorded; the property is updated along
      // with the log line, so repeated WM_WINDOWPOSCHANGED messages without a change write
      // nothing.
      bool was = GetPropW(window, kTopmostProp) != nullptr;
      if (topmost != was) {
        SetPropW(window, kTopmostProp, topmost ? reinterpret_cast<HANDLE>(1) : nullptr);
        LogLine(line + L" msg=TOPMOST on=" + Num(topmost));
      }
      return false;
    }
    case kReportMessage:
      LogReport(name, window);
      result = 1;
      return true;
    case kHangMessage:
      LogLine(Prefix(L"HANG", name) + L" ms=" + Num(static_cast<int64_t>(wParam)));
      // Sleeping on the window's own thread stalls its message loop, so the window does not answer
      // for wParam milliseconds; HANG_END is written once it wakes.
      Sleep(static_cast<DWORD>(wParam));
      LogLine(Prefix(L"HANG_END", name));
      result = 1;
      return true;
    default:
      break;
  }
  // Any other message from WM_USER through 0xBFFF, including kStateMessage when a window does not
  // handle it first, is logged and answered with 0 without default processing.
  if (message >= WM_USER && message <= 0xBFFF) {
    LogLine(Prefix(L"MESSAGE", name) + L" msg=" + Hex(message) + L" wParam=" + Hex(wParam) + L" lParam=" +
            Hex(static_cast<uint64_t>(lParam)));
    result = 0;
    return true;
  }
  // Keyboard and mouse messages sent to the top-level window itself get INPUT lines under the
  // window's name.
  LogInputMessage(name, message, wParam, lParam);
  return false;
}

void WatchInput(HWND control, const wchar_t* name) {
  // Subclass id 1, with the name pointer as reference data; InputSubclass reads the name back from
  // that data on every message.
  SetWindowSubclass(control, InputSubclass, 1, reinterpret_cast<DWORD_PTR>(name));
}

void LogInputMessage(const wchar_t* name, UINT message, WPARAM wParam, LPARAM lParam) {
  std::wstring line = std::wstring(L"INPUT ctl=") + name + L" msg=";
  // key and chr log the virtual-key code or character code from wParam; button logs signed client
  // coordinates and the low 16 bits of wParam.
  auto key = [&](const wchar_t* m) { LogLine(line + m + L" vk=" + Hex(wParam)); };
  auto chr = [&](const wchar_t* m) { LogLine(line + m + L" char=" + Hex(wParam)); };
  auto button = [&](const wchar_t* m) {
    LogLine(line + m + L" x=" + Num(static_cast<short>(LOWORD(lParam))) + L" y=" +
            Num(static_cast<short>(HIWORD(lParam))) + L" keys=" + Hex(wParam & 0xFFFF));
  };
  switch (message) {
    case WM_KEYDOWN: key(L"WM_KEYDOWN"); break;
    case WM_KEYUP: key(L"WM_KEYUP"); break;
    case WM_SYSKEYDOWN: key(L"WM_SYSKEYDOWN"); break;
    case WM_SYSKEYUP: key(L"WM_SYSKEYUP"); break;
    case WM_CHAR: chr(L"WM_CHAR"); break;
    case WM_SYSCHAR: chr(L"WM_SYSCHAR"); break;
    case WM_LBUTTONDOWN: button(L"WM_LBUTTONDOWN"); break;
    case WM_LBUTTONUP: button(L"WM_LBUTTONUP"); break;
    case WM_LBUTTONDBLCLK: button(L"WM_LBUTTONDBLCLK"); break;
    case WM_RBUTTONDOWN: button(L"WM_RBUTTONDOWN"); break;
    case WM_RBUTTONUP: button(L"WM_RBUTTONUP"); break;
    case WM_RBUTTONDBLCLK: button(L"WM_RBUTTONDBLCLK"); break;
    case WM_MBUTTONDOWN: button(L"WM_MBUTTONDOWN"); break;
    case WM_MBUTTONUP: button(L"WM_MBUTTONUP"); break;
    case WM_MBUTTONDBLCLK: button(L"WM_MBUTTONDBLCLK"); break;
    case WM_MOUSEWHEEL:
      // GET_WHEEL_DELTA_WPARAM is signed, so one notch towards the user logs delta=-120.
      LogLine(line + L"WM_MOUSEWHEEL delta=" + Num(GET_WHEEL_DELTA_WPARAM(wParam)) + L" x=" +
              Num(static_cast<short>(LOWORD(lParam))) + L" y=" + Num(static_cast<short>(HIWORD(lParam))));
      break;
    default: break;
  }
}

}  // namespace zoo
