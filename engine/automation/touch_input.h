// BTN (TOUCH, ...): one- and two-finger touch gestures by touch injection.
// Called under the input lock with screen coordinates.
#pragma once

#include <cstdint>

#include "engine/automation/automation_state.h"
#include "engine/automation/mouse_input.h"

namespace orba::automation {

// CLICK or DOWN puts one more finger down at (x, y) (a third is
// kTooManyContacts); CLICK or UP lifts one: with one finger a move from its
// down point is a swipe and an UP at the down point a press and hold; with
// two fingers both move together once both have come up. `waitMs` paces the
// steps. The gesture is counted even where the system cannot inject touch
// input; the result then says kTouchUnavailable.
BtnResult Touch(AutomationState& state, int threadNumber, int64_t action, int x, int y, int64_t waitMs);

}  // namespace orba::automation
