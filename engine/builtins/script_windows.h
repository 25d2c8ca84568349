// The engine's own windows as the rest of the program sees them: the
// engine window (which shows PRINT output and receives hot keys), the
// balloons, and the script's hot keys. The Windows build's dialog family
// provides them (engine/builtins/dialogs/win32); other builds have none, and
// the registry then answers null.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orba::builtins {

// What the program around the engine tells its windows for the schedule's
// wake-up and the restart message. The debugger window has a schedule and
// restart state; a program without one leaves the defaults.
class ProgramLink {
 public:
  virtual ~ProgramLink() = default;
  // The schedule: its entries, and whether one of them is due at the minute
  // `oleMinute` (local time, an OLE date). The wake-up is armed only when
  // the settings value "WakeUp" of section "SCHEDULE" is "1".
  virtual std::vector<std::u16string> ScheduleEntries() { return {}; }
  virtual bool ScheduleDueAt(double oleMinute) { return false; }
  // The restart: the debugger's mode value (2: the process just ends for a
  // restart number of 0), the text it keeps, its restart entries, its
  // clean-up before the restart and its window list (written to `path`
  // when it keeps one).
  virtual int Mode() { return 0; }
  virtual std::u16string KeptText() { return {}; }
  virtual std::vector<std::u16string> RestartEntries() { return {}; }
  virtual void CleanUpForRestart() {}
  virtual void SaveWindowList(const std::u16string& path) {}
  // The command line of the new instance after the quoted program path.
  virtual std::u16string RestartArguments() { return Mode() == 2 ? u"ORBA_REBOOT_$2" : u""; }
};

class ScriptWindows {
 public:
  virtual ~ScriptWindows() = default;

  // The engine window (the print window); 0 before the first run.
  virtual uintptr_t EngineWindow() const = 0;
  // The balloon of thread `threadNumber` (0 the main script, slot + 1 a
  // worker); 0 when it has none.
  virtual uintptr_t BalloonWindow(int threadNumber) const = 0;
  // A PRINT line, from any script thread: kept for the print window and
  // shown there when the script shows the window.
  virtual void PrintLine(const std::u16string& text) = 0;
  // Around a real key press of the script: its hot keys that use `key` (or
  // whose modifiers include it) are released and then registered again.
  virtual void SuspendHotKeys(bool suspend, int key) = 0;
  // The program's link (null: none); it must outlive the engine's runs.
  virtual void SetProgramLink(ProgramLink* link) = 0;
};

}  // namespace orba::builtins
