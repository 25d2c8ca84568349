// ControlZoo: a test target with one of every standard control. It logs
// every notification it receives to the file named on its command line (see
// zoo_options.h for the options, zoo_events.h and zoo_notifications.h for
// the log lines). Not shipped; tests start it and drive it.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "zoo_log.h"
#include "zoo_options.h"
#include "zoo_windows.h"

namespace {

zoo::Options options;
HINSTANCE instance = nullptr;
HWND mainWindow = nullptr;

void CALLBACK ShowMain(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (mainWindow) ShowWindow(mainWindow, SW_SHOW);
}

void CreateWindows() {
  bool delayedShow = options.showDelayMs > 0;
  mainWindow = zoo::CreateMainWindow(instance, options, !options.hidden && !delayedShow);
  if (options.second) zoo::CreateSecondWindow(instance, options);
  if (delayedShow && !options.hidden) SetTimer(nullptr, 0, static_cast<UINT>(options.showDelayMs), ShowMain);
}

void CALLBACK CreateLate(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  CreateWindows();
}

void CALLBACK ExitNow(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  PostQuitMessage(options.exitCode);
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
  instance = hInstance;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  options = zoo::ParseOptions(argc, argv);
  LocalFree(argv);
  zoo::OpenLog(options.logPath);
  wchar_t folder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  zoo::LogLine(L"START pid=" + zoo::Num(GetCurrentProcessId()) + L" cwd=" + zoo::Quote(folder));

  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX),
                           ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                               ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&icc);

  if (options.delayMs > 0) SetTimer(nullptr, 0, static_cast<UINT>(options.delayMs), CreateLate);
  else CreateWindows();
  if (options.exitAfterMs >= 0) SetTimer(nullptr, 0, static_cast<UINT>(options.exitAfterMs), ExitNow);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  int code = static_cast<int>(msg.wParam);
  zoo::LogLine(L"QUIT code=" + zoo::Num(code));
  return code;
}
