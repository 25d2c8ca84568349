// CTRLWIN and ACW: show states, z-order, closing, arbitrary messages, and
// activating, moving and resizing a window.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/automation/automation_state.h"

namespace orba::automation {

// CTRLWIN's commands (the values of the script constants ACTIVATE ... TOPNOACTV).
enum class WindowCommand : int64_t {
  Activate = 1,
  Close = 2,
  Close2 = 3,  // the quit message instead of the system close command
  Hide = 4,
  Show = 5,
  Min = 6,
  Max = 7,
  Normal = 8,
  Topmost = 9,
  NoTopmost = 10,
  TopNoActivate = 11,
};

enum class CtrlWinResult {
  Done,        // including "no such window": nothing happens then
  RangeError,  // a posted message's wParam or lParam does not fit its 32 bits
};

// Any command number other than 1 to 11 is posted to the window as a message
// with `wParam` (32 bits unsigned) and `lParam` (32 bits signed).
CtrlWinResult CtrlWin(AutomationState& state, int threadNumber, int64_t id, int64_t command, int64_t wParam = 0,
                      int64_t lParam = 0);

struct AcwArgs {
  int64_t id = 0;               // 0: this thread's last GETID result
  std::optional<int64_t> x, y;  // omitted: no move
  int64_t width = 0, height = 0;  // omitted counts as 0; both <= 0: no resize
  int64_t waitMs = 0;
};

// Restores, activates, moves and resizes a window; positions and sizes are
// those of the visible frame.
void Acw(AutomationState& state, int threadNumber, const AcwArgs& args);

}  // namespace orba::automation
