// The debugger window's own settings in "Kestrel.INI", section SET: where
// the window was and how its panels were divided, how long the balloon
// about an outside change stays up, and the function keys of the five run
// buttons.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orba::kestrel {

// The settings' format version this program writes.
inline constexpr std::u16string_view kSettingsVersion = u"2.302";

// The five run buttons that have a function key, in the order of the
// window's DebugKeys.
enum DebugKey { kKeyStop, kKeyRun, kKeyPause, kKeyStepIn, kKeyStepOver, kDebugKeyCount };

struct DebuggerSettings {
  std::optional<std::array<int, 2>> position;  // left, top
  std::optional<std::array<int, 2>> size;      // width, height
  // Width of the right-hand panel, height of the global grid, height of
  // the print-out panel.
  std::optional<std::array<int, 3>> ratio;
  int fileUpMsgTime = 1600;  // ms the "file was updated" balloon stays up
  // Function-key numbers (F<n>); 0 or less: the button has no key.
  std::array<int, kDebugKeyCount> functionKeys = {4, 5, 6, 7, 8};

  // The virtual-key code of a button's key (F1 is 112), 0 when it has none.
  int KeyCode(DebugKey key) const;
  // What the button's hint gets appended: " (F5)", or "" without a key.
  std::u16string HintSuffix(DebugKey key) const;
};

// The settings key of each run button ("BtnStop", ...).
std::u16string_view DebugKeyName(DebugKey key);

// Reads the settings at start-up and writes what start-up writes: the
// version (a file without one loses its old "Font" key first), the balloon
// time, and the function keys that are missing. A "Ratio" holding ",0,"
// throws away the saved size and ratio. Values that cannot be read keep
// their defaults.
DebuggerSettings ReadDebuggerSettings(std::u16string_view iniPath);

// Written when the window closes.
void WriteWindowPlacement(std::u16string_view iniPath, const std::array<int, 2>& position,
                          const std::array<int, 2>& size, const std::array<int, 3>& ratio);

}  // namespace orba::kestrel
