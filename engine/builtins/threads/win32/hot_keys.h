// The script's hot keys (SETHOTKEY): registered for the engine window, run
// as handler functions nested in whatever the main script does when the
// engine window receives WM_HOTKEY, set aside around the script's own real
// key presses, and all released at the end of the run.
#pragma once

#include <windows.h>

#include <atomic>

#include "engine/builtins/builtin_call.h"
#include "engine/builtins/threads/hotkey_table.h"

namespace orba::builtins {

namespace dialogs {
class ScriptWindowsFamily;
}

class HotKeys {
 public:
  explicit HotKeys(dialogs::ScriptWindowsFamily& family);

  // SETHOTKEY (key, modifiers [, function]).
  void SetHotKey(BuiltinCall& call);
  // WM_HOTKEY: runs the handler of entry `index`.
  LRESULT OnHotKey(WPARAM index);
  // Main thread: releases (suspend) or registers again the hot keys a real
  // press of `key` would trigger.
  void Suspend(bool suspend, int key);
  bool AnyInUse() const { return inUse_; }
  // Main thread: every hot key released, the table emptied.
  void ReleaseAll();

 private:
  HWND Window() const;

  dialogs::ScriptWindowsFamily& family_;
  HotKeyTable table_;
  std::atomic<bool> inUse_{false};  // read by script threads before they hand over a suspend
};

}  // namespace orba::builtins
