// What the window automation needs from the interpreter engine that owns it:
// the system's own windows (kept out of every search, or named by special
// titles), the run-control flags, and the clock, sleep and message pump that
// every wait goes through. The defaults describe an engine without windows
// that never stops, with the real clock: enough for a host that only needs
// the automation (and for tests, which override what they exercise).
#pragma once

#include <cstdint>
#include <string>

#include "engine/automation/window_handle.h"
#include "engine/platform/platform.h"

namespace orba::automation {

// Script thread numbers: 0 is the main script, 1 to 64 the THREAD slots.
inline constexpr int kThreadNumbers = 65;
inline bool IsMainThread(int threadNumber) { return threadNumber == 0; }

class AutomationHost {
 public:
  virtual ~AutomationHost() = default;

  // ---- The system's own windows (0 when absent) ----
  virtual WindowHandle EngineWindow() { return 0; }      // the print-out window
  virtual WindowHandle DebuggerWindow() { return 0; }    // the debugger main window
  virtual WindowHandle ApplicationWindow() { return 0; }
  virtual WindowHandle StopWindow() { return 0; }
  virtual WindowHandle MainBalloonWindow() { return 0; }
  virtual WindowHandle ThreadBalloonWindow(int slot) { return 0; }  // slot 0..63
  // The HTML form windows: which = 1 or 2.
  virtual WindowHandle FormWindow(int which) { return 0; }
  virtual void CloseFormWindow(int which) {}
  virtual void ShowFormWindow(int which) {}
  // The engine keeps the titles of its four own windows (engine, debugger,
  // application, STOP) so that nobody asks those windows for their text
  // while the main thread may be waiting. True when `window` is one of them.
  virtual bool KeptTitle(WindowHandle window, std::u16string& title) { return false; }

  // ---- Run control ----
  // A stop request or an error of the engine: searches and waits end.
  virtual bool StopRequested() { return false; }
  // The script thread `threadNumber` is being ended.
  virtual bool ThreadEnding(int threadNumber) { return false; }
  // CTRLWIN CLOSE on the debugger window: set the exit and stop requests.
  virtual void RequestExit() {}
  // Milliseconds since the previous built-in call returned on the main
  // thread (ACW's wait counts that time as already waited).
  virtual uint64_t MsSinceLastBuiltin() { return UINT64_MAX; }

  // ---- Keyboard input ----
  // Around every real key press: the debugger stops watching `key` (so a
  // script's own key presses do not drive it) and watches it again after.
  virtual void SuspendDebugKey(bool suspend, int key) {}
  // Around a real key press: the script's own hot keys that use `key` (or
  // whose modifiers include it) are unregistered, then registered again.
  virtual void SuspendHotKeys(bool suspend, int key) {}
  // Whether the statement after the running one on `threadNumber` is
  // another BTN (TOUCH, DOWN, ...): two fingers then go down together.
  virtual bool NextStatementIsTouchDown(int threadNumber) { return false; }

  // ---- Time and waiting ----
  virtual uint64_t NowMs() { return platform::TickCountMs(); }
  virtual void SleepMs(int ms) { platform::SleepMs(ms); }
  // One round of processing the calling thread's pending messages.
  virtual void ProcessMessages() { platform::ProcessPendingMessages(); }
  // A wait the way SLEEP does it: short sleeps and message rounds until
  // `ms` have passed or a stop is requested.
  virtual void ScriptSleep(int ms) {
    uint64_t end = NowMs() + static_cast<uint64_t>(ms < 0 ? 0 : ms);
    while (!StopRequested()) {
      uint64_t now = NowMs();
      if (now >= end) break;
      SleepMs(static_cast<int>(end - now < 10 ? end - now : 10));
      ProcessMessages();
    }
  }
};

}  // namespace orba::automation
