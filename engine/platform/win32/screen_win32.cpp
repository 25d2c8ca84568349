/*
 * Reports the cursor position, virtual screen size, colour depth and local time directly from
 * Win32 calls; HasScreen is always true here.
 */
#include "engine/platform/screen.h"

#include <windows.h>

namespace orba::platform {

bool HasScreen() { return true; }

void CursorPosition(int& x, int& y) {
  POINT point{};
  // If the cursor cannot be read, the position is reported as 0,0.
  if (!GetCursorPos(&point)) point = POINT{};
  x = point.x;
  y = point.y;
}

void VirtualScreenSize(int& width, int& height) {
  width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
}

int ScreenColorDepth() {
  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  // Planes times bits per pixel, for example 1 × 32 = 32; the result is 0 when no screen DC is
  // available.
  const int depth = GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return depth;
}

LocalDateTime LocalNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  LocalDateTime result;
  result.year = now.wYear;
  result.month = now.wMonth;
  result.day = now.wDay;
  result.hour = now.wHour;
  result.minute = now.wMinute;
  result.second = now.wSecond;
  result.millisecond = now.wMilliseconds;
  return result;
}

}  // namespace orba::platform
