/*
 * Prepares and cleans up the engine's input state around a script run. StartInputRun clears the
 * per-run input state and every thread's mouse origin, then rereads the system's button swap.
 * ReleaseHeldInput, called at the end, sends an up event for each button and key still on the held
 * list and then forgets the direct-mode modifiers and buttons.
 */
#include "engine/automation/input_release.h"

#include <windows.h>

#include "engine/automation/keyboard_input.h"
#include "engine/automation/mouse_input.h"

namespace orba::automation {

void StartInputRun(AutomationState& state) {
  InputState& input = state.input();
  input.ResetForRun();
  // Every thread number's origin is cleared, not only those of threads that ran.
  for (int thread = 0; thread < kThreadNumbers; ++thread) {
    ThreadRecord& record = state.thread(thread);
    record.mouseOriginWindow = record.mouseOriginMode = record.mouseOriginOption = 0;
    record.mouseOriginOffsetX = record.mouseOriginOffsetY = 0;
  }
  input.setButtonsSwapped(GetSystemMetrics(SM_SWAPBUTTON) != 0);
}

void ReleaseHeldInput(AutomationState& state) {
  InputState& input = state.input();
  // The input lock keeps the release from interleaving with a BTN or KBD that is still running;
  // because it is recursive, the calls below may take it again.
  std::lock_guard<std::recursive_mutex> guard(input.inputLock());
  // The list is emptied before any up event is sent, so a second release in a row sends nothing.
  for (const HeldInput& held : input.TakeHeld()) {
    const bool direct = held.window != 0;
    // Real buttons come up where the cursor is; direct ones at the point
    // of the last direct click.
    POINT at{input.lastClickX, input.lastClickY};
    if (!direct) GetCursorPos(&at);
    switch (held.kind) {
      case HeldInput::kLeftButton: MouseEvent(state, kLeftUpEvent, at.x, at.y, held.window, direct); break;
      case HeldInput::kRightButton: MouseEvent(state, kRightUpEvent, at.x, at.y, held.window, direct); break;
      case HeldInput::kMiddleButton: MouseEvent(state, kMiddleUpEvent, at.x, at.y, held.window, direct); break;
      case HeldInput::kKey: PressKey(state, held.key, kActionUp, held.window, direct); break;
    }
  }
  // The direct-mode modifiers and buttons are reset after the releases, so the next run starts
  // with none down.
  input.direct() = DirectModifiers{};
}

}  // namespace orba::automation
