/*
 * Maps a system version to KINDOFOS's number by arithmetic. For example, 5.1 gives 13, 6.1 on a
 * workstation gives 22, and 10.0 gives 30, or 31 on a server.
 */
#include "engine/builtins/system/os_number.h"

namespace orba::builtins::system {

uint32_t OsNumber(uint32_t major, uint32_t minor, bool workstation) {
  if (major <= 5) return major == 5 ? 12 + minor : major + 7;
  if (major <= 9) {
    const uint32_t v = 10 * major - 40 + minor;
    switch (v) {
      case 20: return workstation ? 20 : 21;
      case 21: return workstation ? 22 : 21;
      case 22: return workstation ? 23 : 24;
      case 23: return 25;
      default: return v + 2;
    }
  }
  const uint32_t v = 10 * major - 70 + minor;
  return v == 30 && !workstation ? 31 : v;
}

}  // namespace orba::builtins::system
