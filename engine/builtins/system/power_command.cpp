/*
 * Carries out POFF. RunPowerCommand picks one action from the command's bits in a fixed order.
 * ExitWindowsFlags turns the session-ending bits into EndSession flags, and Suspend wraps sleep
 * and hibernation in message rounds.
 */
#include "engine/builtins/system/power_command.h"

namespace orba::builtins::system {
namespace {

// Around a change of the power state: messages are processed before, and
// after it the engine waits six rounds of 20 ms.
void Suspend(bool hibernate, int64_t command, platform::PowerControl& power, PowerHost& host) {
  // Fifty message rounds come before the change, and after it six rounds of a 20 ms sleep and 20
  // message rounds, about 120 ms of waiting.
  for (int i = 0; i < 50; ++i) host.PumpMessages();
  power.SetSuspendState(hibernate, (command & kPowerForce) != 0);
  for (int round = 0; round < 6; ++round) {
    host.SleepMs(20);
    for (int i = 0; i < 20; ++i) host.PumpMessages();
  }
}

}  // namespace

unsigned ExitWindowsFlags(int64_t command) {
  // A zero command means power off. The log-off flag is always set and the other bits add to it,
  // so 8 + 64 gives log off, force and reboot.
  if (command == 0) command = kPowerOff;
  unsigned flags = platform::kExitLogOff;
  if (command & kPowerForce) flags |= platform::kExitForce;
  if (command & kPowerOff) flags |= platform::kExitShutdown | platform::kExitPowerOff;
  if (command & kPowerShutdown) flags |= platform::kExitShutdown;
  if (command & kPowerReboot) flags |= platform::kExitReboot;
  return flags;  // P_LOGOFF (or a higher bit) alone: log off
}

void RunPowerCommand(int64_t command, bool rerun, platform::PowerControl& power, PowerHost& host) {
  power.EnableShutdownPrivilege();
  if (command & kPowerHibernate) {
    Suspend(true, command, power, host);
  } else if (command & kPowerSleep) {
    Suspend(false, command, power, host);
  } else if (command & kPowerMonitorLow) {
    // The values 1, 2 and -1 ask for low power, off and on.
    power.BroadcastSystemCommand(platform::kSysCommandMonitorPower, 1);
  } else if (command & kPowerMonitorOff) {
    power.BroadcastSystemCommand(platform::kSysCommandMonitorPower, 2);
  } else if (command & kPowerMonitorOn) {
    power.BroadcastSystemCommand(platform::kSysCommandMonitorPower, -1);
    power.RequireDisplay();
  } else if (command & kPowerScreenSaver) {
    power.BroadcastSystemCommand(platform::kSysCommandScreenSave, 0);
  } else if (command & kPowerRerunScript) {
    host.StopScript();
    if (rerun) host.RequestRerun();
  } else {
    host.StopScript();
    power.EndSession(ExitWindowsFlags(command));
  }
}

}  // namespace orba::builtins::system
