// GETKEYSTATE and MUSCUR: what the keyboard and the mouse cursor show now.
#pragma once

#include <cstdint>

#include "engine/automation/automation_state.h"

namespace orba::automation {

// GETKEYSTATE's toggle codes (the script constants TGL_NUMLOCK ... TGL_IME).
inline constexpr int64_t kToggleNumLock = 10000;
inline constexpr int64_t kToggleCapsLock = 10001;
inline constexpr int64_t kToggleScrollLock = 10002;
inline constexpr int64_t kToggleKanaLock = 10003;
inline constexpr int64_t kToggleIme = 10004;

// GETKEYSTATE (key): a toggle's state; whether the input method of the
// foreground window is open; or for a key code whether it is down now or
// was pressed since the last query (the mouse buttons also count the
// presses this engine noted). Unknown codes are FALSE.
bool GetKeyStateOf(AutomationState& state, int64_t key);

// Notes the left, right and middle buttons that are down or were pressed
// since the last look, for GETKEYSTATE (the debugger's timer does this
// every second, so a click between two queries is not lost to whoever
// else looked at the buttons).
void NoteButtonPresses(AutomationState& state);

// MUSCUR (): the cursor over the window under the mouse as 1 to 16 (the
// CUR_ constants: app-starting, arrow, cross, hand, help, I-beam, icon, no,
// size, size-all, NE-SW, N-S, NW-SE, W-E, up-arrow, wait), or any other
// cursor's handle negated.
int64_t MouseCursorNumber();

}  // namespace orba::automation
