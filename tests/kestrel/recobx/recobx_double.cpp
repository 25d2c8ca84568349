// RecObx.dll for the debugger window tests (not shipped; the real keyboard
// hook library is not part of this system): it records the calls the
// debugger makes and "presses" a run key the way such a library does, by
// posting message 0x8014 to the window it was given.
#include <windows.h>

namespace {

HWND g_window = nullptr;
int g_keys[5] = {};
int g_last = -1;
int g_starts = 0;
int g_stops = 0;

}  // namespace

extern "C" {

__declspec(dllexport) void WINAPI Start_DebgK(HWND window, const int* keys, int last) {
  g_window = window;
  g_last = last;
  for (int i = 0; i <= last && i < 5; ++i) g_keys[i] = keys[i];
  ++g_starts;
}

__declspec(dllexport) void WINAPI Stop_DebgK() { ++g_stops; }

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

}  // extern "C"
