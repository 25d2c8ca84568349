// Bringing a window to the front against the system's foreground lock: the
// one activation routine that every part of the automation and the debugger
// window use.
#pragma once

#include "engine/automation/automation_state.h"
#include "engine/automation/window_handle.h"

namespace orba::automation {

// One attempt: attach the window's thread input to the foreground window's
// thread, make it the foreground window, detach, bring it to the top (without
// waiting for a window that does not answer).
void BringToFront(WindowHandle window, bool windowAnswers = true);

// Brings `window` to the foreground, lowering the foreground lock time-out
// for the time of a second attempt when the first fails. A popup menu or
// tool window is left alone (activating it would close it) unless
// `skipPopupTest`. For an MDI child its frame comes to the front as well.
void ForceForeground(AutomationState& state, WindowHandle window, bool skipPopupTest);

}  // namespace orba::automation
