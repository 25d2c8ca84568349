// KBD and the key press every other function uses (SCKEY, control items,
// the end-of-run release). Real input is injected with the extra
// information 1 so it can be told from the user's own; key codes of 256
// and above are typed as that Unicode character.
#pragma once

#include <cstdint>

#include "engine/automation/automation_state.h"
#include "engine/automation/input_state.h"

namespace orba::automation {

// How a key code goes out: the virtual key sent, its scan code and whether
// it carries the extended-key flag. Right Shift, Ctrl, Alt and the keypad
// Enter (901) go out as Shift, Ctrl, Alt and Enter with the extended flag.
struct KeyStroke {
  int virtualKey = 0;
  unsigned scanCode = 0;
  bool extended = false;
};
KeyStroke KeyStrokeOf(int key);

// The key that types `character` on the current keyboard layout (Shift and
// the other modifiers left aside), 0 when no key does.
int64_t KeyOfCharacter(char16_t character);

// Presses (`kActionDown`), releases (`kActionUp`) or clicks one key. With
// `direct` the key goes to `target` by posted messages (Shift, Ctrl and Alt
// are only remembered); otherwise it is real input. Keys below 1 or beyond
// the Unicode range do nothing.
void PressKey(AutomationState& state, int64_t key, InputAction action, WindowHandle target = 0, bool direct = false);

// KBD (key, action, wait): a wait below 2 ms counts as 2 and is slept in
// full; the key then goes out under the input lock, in direct mode when the
// thread's mouse origin is a direct-mode window that exists.
void Kbd(AutomationState& state, int threadNumber, int64_t key, int64_t action, int64_t waitMs);

// Whether the thread's mouse origin is in direct mode (MOUSEORG mode 2 with
// a window).
bool InDirectMode(AutomationState& state, int threadNumber);

// The direct-mode window of the thread's mouse origin, or 0 when the
// thread is not in direct mode or that window is gone.
WindowHandle DirectTarget(AutomationState& state, int threadNumber);

}  // namespace orba::automation
