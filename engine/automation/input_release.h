// The start and end of a run for the keyboard and mouse functions: at the
// start the button swap is read and the mouse origins, the direct-mode
// and the touch state are forgotten; at the end every button and key a script left pressed is
// released (also when the run ended by an error or a stop).
#pragma once

#include "engine/automation/automation_state.h"

namespace orba::automation {

void StartInputRun(AutomationState& state);

// Releases the held buttons and keys in the order they went down: buttons
// with their up event, keys with a key-up; those pressed in direct mode to
// their window by message.
void ReleaseHeldInput(AutomationState& state);

}  // namespace orba::automation
