/*
 * Reports no screen, so the screen queries give zero; only the local date and time come from the
 * system.
 */
#include "engine/platform/screen.h"

#include <sys/time.h>

#include <ctime>

namespace orba::platform {

bool HasScreen() { return false; }

void CursorPosition(int& x, int& y) { x = y = 0; }

void VirtualScreenSize(int& width, int& height) { width = height = 0; }

int ScreenColorDepth() { return 0; }

LocalDateTime LocalNow() {
  timeval now{};
  gettimeofday(&now, nullptr);
  const std::time_t seconds = now.tv_sec;
  std::tm parts{};
  // localtime_r breaks the seconds down in the local time zone into a caller-owned struct.
  localtime_r(&seconds, &parts);
  LocalDateTime result;
  result.year = parts.tm_year + 1900;
  result.month = parts.tm_mon + 1;
  result.day = parts.tm_mday;
  result.hour = parts.tm_hour;
  result.minute = parts.tm_min;
  // A leap second reads as the last ordinary one.
  result.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
  // Microseconds truncated to milliseconds: 123999 gives 123.
  result.millisecond = static_cast<int>(now.tv_usec / 1000);
  return result;
}

}  // namespace orba::platform
