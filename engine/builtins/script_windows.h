// The engine's own windows as the rest of the program sees them: the
// engine window (which shows PRINT output and receives hot keys), the
// balloons, and the script's hot keys. The Windows build's dialog family
// provides them (engine/builtins/dialogs/win32); other builds have none, and
// the registry then answers null.
#pragma once

#include <cstdint>
#include <string>

namespace orba::builtins {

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
};

}  // namespace orba::builtins
