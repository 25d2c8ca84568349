// POFF: which system call a command's bits choose, made through the
// PowerControl interface (so that tests watch the calls on a double), and
// what the engine does around them.
#pragma once

#include <cstdint>

#include "engine/platform/power.h"

namespace orba::builtins::system {

// POFF's command bits.
inline constexpr int64_t kPowerForce = 8, kPowerOff = 16, kPowerShutdown = 32, kPowerReboot = 64,
                         kPowerLogOff = 128, kPowerHibernate = 256, kPowerSleep = 512, kPowerMonitorLow = 1024,
                         kPowerMonitorOff = 2048, kPowerMonitorOn = 4096, kPowerScreenSaver = 8192,
                         kPowerRerunScript = 16384;

// What POFF needs of the engine.
class PowerHost {
 public:
  virtual ~PowerHost() = default;
  // One round of the calling thread's pending window messages.
  virtual void PumpMessages() = 0;
  virtual void SleepMs(int milliseconds) = 0;
  // Ends the script after the current statement (FINALLY parts first
  // under OPTION OPTFINALLY).
  virtual void StopScript() = 0;
  // Runs the script again once it has stopped.
  virtual void RequestRerun() = 0;
};

// The exit flags of EndSession for a command that names no other action.
unsigned ExitWindowsFlags(int64_t command);

// Runs POFF (command, rerun): the shutdown privilege first, then the first
// rule that the bits match.
void RunPowerCommand(int64_t command, bool rerun, platform::PowerControl& power, PowerHost& host);

}  // namespace orba::builtins::system
