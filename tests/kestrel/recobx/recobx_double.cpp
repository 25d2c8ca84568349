// RecObx.dll for the debugger window tests (not shipped; the real keyboard
// hook library is not part of this system): it records the calls the
// debugger makes and "presses" a run key the way such a library does, by
// posting message 0x8014 to the window it was given.
//
// When the test asks for it (RecObxWatchKeys), it also watches the real
// keyboard between Start_DebgK and Stop_DebgK with a low-level hook on the
// debugger's thread, as a real library would: a run key going down is
// posted to the window, unless Mukou_DebgK told it to stand aside. It
// writes what happened into a log the test reads.
#include <windows.h>

#include <string>

namespace {

HWND g_window = nullptr;
int g_keys[5] = {};
int g_last = -1;
int g_starts = 0;
int g_stops = 0;
bool g_watch = false;
HHOOK g_hook = nullptr;
int g_suspended = 0;  // nested stand-asides
// "S" stand aside, "R" watch again, "k<vk>" a run key passed over while
// standing aside, "K<vk>" a run key posted to the window; comma-separated.
std::wstring g_log;

bool IsRunKey(int key) {
  for (int i = 0; i <= g_last && i < 5; ++i)
    if (g_keys[i] == key && key != 0) return true;
  return false;
}

LRESULT CALLBACK KeyboardHook(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)) {
    const int key = static_cast<int>(reinterpret_cast<const KBDLLHOOKSTRUCT*>(data)->vkCode);
    if (IsRunKey(key)) {
      g_log += (g_suspended > 0 ? L"k" : L"K") + std::to_wstring(key) + L",";
      if (g_suspended == 0) PostMessageW(g_window, 0x8014, static_cast<WPARAM>(key), 256);
    }
  }
  return CallNextHookEx(g_hook, code, message, data);
}

}  // namespace

extern "C" {

__declspec(dllexport) void WINAPI Start_DebgK(HWND window, const int* keys, int last) {
  g_window = window;
  g_last = last;
  for (int i = 0; i <= last && i < 5; ++i) g_keys[i] = keys[i];
  ++g_starts;
  if (g_watch && !g_hook) g_hook = SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHook, GetModuleHandleW(L"RecObx.dll"), 0);
}

__declspec(dllexport) void WINAPI Stop_DebgK() {
  ++g_stops;
  if (g_hook) UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
}

__declspec(dllexport) void WINAPI Mukou_DebgK(int suspend) {
  g_suspended += suspend ? 1 : -1;
  g_log += suspend ? L"S," : L"R,";
}

// The test's side: what the debugger handed over, and the starts so far.
__declspec(dllexport) int WINAPI RecObxCalls(HWND* window, int* keys, int* last, int* stops) {
  *window = g_window;
  for (int i = 0; i < 5; ++i) keys[i] = g_keys[i];
  *last = g_last;
  *stops = g_stops;
  return g_starts;
}

// The run key `index` (0 Stop ... 4 Step Over) pressed while another
// window has the focus.
__declspec(dllexport) BOOL WINAPI RecObxPress(int index) {
  return PostMessageW(g_window, 0x8014, static_cast<WPARAM>(g_keys[index]), 256);
}

// Watch the real keyboard from the next Start_DebgK on; the log starts
// empty.
__declspec(dllexport) void WINAPI RecObxWatchKeys(BOOL watch) {
  g_watch = watch != FALSE;
  g_log.clear();
}

// The log so far, and how many stand-asides are still open.
__declspec(dllexport) int WINAPI RecObxLog(wchar_t* out, int capacity) {
  lstrcpynW(out, g_log.c_str(), capacity);
  return g_suspended;
}

}  // extern "C"
