// The second top-level window: an MDI frame with one MDI child.
#include <windows.h>

#include <string>

#include "zoo_events.h"
#include "zoo_log.h"
#include "zoo_windows.h"

namespace zoo {
namespace {

// The MDI client created in the frame's WM_CREATE. DefFrameProcW gets it with every message the
// frame does not handle, and it is cleared on WM_DESTROY.
HWND mdiClient = nullptr;
// Set by CreateSecondWindow before the frame is created, because the frame's WM_CREATE reads it as
// the child's title.
std::wstring childTitle;

LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // HandleWindowEvent sees each message first; when it returns true, its result is returned and
  // the switch is skipped.
  if (HandleWindowEvent(L"Child", window, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_CREATE: {
      HWND button = CreateWindowExW(0, L"BUTTON", L"Child Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10,
                                    120, 26, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kChildButton)),
                                    reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)), nullptr);
      WatchInput(button, L"ChildButton");
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kChildButton && HIWORD(wParam) == BN_CLICKED)
        LogLine(L"COMMAND ctl=ChildButton id=" + Num(kChildButton) + L" code=BN_CLICKED");
      return 0;
    default:
      // Unhandled MDI child messages must go to DefMDIChildProcW rather than DefWindowProcW.
      return DefMDIChildProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleWindowEvent(L"Second", window, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_CREATE: {
      CLIENTCREATESTRUCT ccs{};
      // The MDI client numbers its children from this id.
      ccs.idFirstChild = 5000;
      // Created with zero size because DefFrameProcW fits the client to the frame on WM_SIZE.
      mdiClient = CreateWindowExW(WS_EX_CLIENTEDGE, L"MDICLIENT", nullptr,
                                  WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0,
                                  window, nullptr, reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)),
                                  &ccs);
      MDICREATESTRUCTW mcs{};
      mcs.szClass = kChildClass;
      mcs.szTitle = childTitle.c_str();
      mcs.hOwner = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
      mcs.x = 10;
      mcs.y = 10;
      mcs.cx = 300;
      mcs.cy = 200;
      // WM_MDICREATE returns the new child or null; no ready line is logged for null.
      HWND child = reinterpret_cast<HWND>(SendMessageW(mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
      if (child) LogReady(L"Child", child);
      return 0;
    }
    case WM_DESTROY:
      mdiClient = nullptr;
      return 0;
    default:
      return DefFrameProcW(window, mdiClient, message, wParam, lParam);
  }
}

}  // namespace

HWND CreateSecondWindow(HINSTANCE instance, const Options& options) {
  // Must precede CreateWindowExW, which sends WM_CREATE to FrameProc during the call.
  childTitle = options.childTitle;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = kSecondClass;
  RegisterClassExW(&wc);
  // The child class reuses the frame's instance and cursor and changes only the procedure,
  // background and name.
  WNDCLASSEXW child = wc;
  child.lpfnWndProc = ChildProc;
  child.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  child.lpszClassName = kChildClass;
  RegisterClassExW(&child);
  HWND window = CreateWindowExW(0, kSecondClass, options.secondTitle.c_str(),
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 830, 40, 420, 400, nullptr,
                                nullptr, instance, nullptr);
  if (window) LogReady(L"Second", window);
  return window;
}

}  // namespace zoo
