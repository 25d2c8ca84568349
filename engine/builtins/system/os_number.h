// KINDOFOS's OS number from the system's version: 12 for Windows 2000, 13
// XP, 14 Server 2003, 20 Vista, 21 Server 2008 and 2008 R2, 22 Windows 7,
// 23 Windows 8, 24 Server 2012, 25 Windows 8.1, 30 Windows 10 and 11, 31
// their servers.
#pragma once

#include <cstdint>

namespace orba::builtins::system {

uint32_t OsNumber(uint32_t major, uint32_t minor, bool workstation);

}  // namespace orba::builtins::system
