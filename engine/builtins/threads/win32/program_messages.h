// The engine window's two program messages: 0x80CA arms the schedule's
// wake-up (a thread waits on a waitable timer that may wake the computer,
// then posts 0x80CA again so the next one is armed), and 0x80CC saves the
// state a new instance needs and starts the program again.
#pragma once

#include <windows.h>

#include <atomic>

namespace orba::builtins {

namespace dialogs {
class ScriptWindowsFamily;
}

class ProgramMessages {
 public:
  explicit ProgramMessages(dialogs::ScriptWindowsFamily& family);

  // 0x80CA.
  LRESULT OnWakeUp();
  // The wake-up time armed last (a local OLE date; 0 before the first).
  double ArmedWakeUp() const { return armed_.load(); }
  // Starts a thread that waits until `oleTime` (local time) on a timer that
  // may wake the computer, then posts 0x80CA to `window` and ends.
  static bool StartWakeUpTimer(double oleTime, HWND window);

  // 0x80CC with the number handed to the new instance.
  LRESULT OnRestart(WPARAM number);

 private:
  dialogs::ScriptWindowsFamily& family_;
  std::atomic<double> armed_{0};
};

}  // namespace orba::builtins
