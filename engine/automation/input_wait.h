// The wait argument of MMV and BTN (in milliseconds). On a script thread
// the whole wait is slept the way SLEEP does. On the main thread the time
// the script spent since the previous built-in returned (up to 999 ms)
// counts as already waited: only a positive remainder is slept; a remainder from -9 to 0
// sleeps `nearMissMs` (0 for MMV, 1 for BTN), a smaller one nothing.
#pragma once

#include <cstdint>

#include "engine/automation/automation_state.h"

namespace orba::automation {

void InputWait(AutomationState& state, int threadNumber, int64_t waitMs, int nearMissMs);

// A wait slept in full on any thread (KBD's), at least `minimumMs`.
void FullWait(AutomationState& state, int64_t waitMs, int minimumMs);

}  // namespace orba::automation
