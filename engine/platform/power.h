// The system calls behind POFF: the shutdown privilege, sleep and
// hibernation, the monitor's power and the screen saver (as system commands
// broadcast to every top-level window), and ending the Windows session.
// POFF reaches them only through this interface, so that tests put a
// recording double in place of the system's and never shut a machine down.
#pragma once

#include <cstdint>

namespace orba::platform {

// System commands and exit flags, as Windows numbers them.
inline constexpr unsigned kSysCommandScreenSave = 0xF140;
inline constexpr unsigned kSysCommandMonitorPower = 0xF170;
inline constexpr unsigned kExitLogOff = 0, kExitShutdown = 1, kExitReboot = 2, kExitForce = 4, kExitPowerOff = 8;

class PowerControl {
 public:
  virtual ~PowerControl() = default;
  // Enables "SeShutdownPrivilege" for this process.
  virtual bool EnableShutdownPrivilege() = 0;
  // Hibernation (hibernate) or sleep; `force` does not ask the programs.
  virtual bool SetSuspendState(bool hibernate, bool force) = 0;
  // WM_SYSCOMMAND with `command` and `parameter` to every top-level window
  // (posted: returns at once).
  virtual void BroadcastSystemCommand(unsigned command, intptr_t parameter) = 0;
  // Tells the system that the display is needed (it turns on).
  virtual void RequireDisplay() = 0;
  // Ends the session with the exit flags above.
  virtual bool EndSession(unsigned flags) = 0;
};

// The system's own calls (POSIX: none of them does anything).
PowerControl& SystemPowerControl();

}  // namespace orba::platform
