// MMV, BTN, MOUSEORG and the mouse event every other function uses (menu
// bar clicks, the end-of-run release). All coordinates are physical screen
// pixels (the programs declare per-monitor DPI awareness), plus the
// thread's origin offset.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/automation/automation_state.h"
#include "engine/automation/input_state.h"
#include "engine/automation/window_geometry.h"

namespace orba::automation {

// The system's mouse-event flags used here.
inline constexpr unsigned kLeftDownEvent = 0x0002, kLeftUpEvent = 0x0004;
inline constexpr unsigned kRightDownEvent = 0x0008, kRightUpEvent = 0x0010;
inline constexpr unsigned kMiddleDownEvent = 0x0020, kMiddleUpEvent = 0x0040;
inline constexpr unsigned kWheelEvent = 0x0800;

// The bounding rectangle of all monitors.
Rect DesktopRect();

// The offset added to MMV and BTN coordinates: (0, 0) without an origin
// window; the top-left of the origin window's visible frame (mode <= 0) or
// client area (mode > 0) while it exists and is not minimised; otherwise
// the offset it had before.
struct Offset {
  int x = 0, y = 0;
};
Offset OriginOffset(AutomationState& state, int threadNumber);

// MOUSEORG (id, mode, option). An id of -1 does nothing. Direct mode (2)
// stores the resolved raw handle and forgets the direct-mode modifiers and
// buttons.
void MouseOrg(AutomationState& state, int threadNumber, int64_t id, int64_t mode, int64_t option);

// One mouse event. Real input: injected at the screen point (x, y) (where
// the caller put the cursor) with extra information 1. Direct (`direct` with `target`): posted to the control of
// `target` under the client point (x, y). `wheel` is in notches.
void MouseEvent(AutomationState& state, unsigned flags, int x, int y, WindowHandle target, bool direct,
                int wheel = 0);

// MMV (x, y, wait).
void Mmv(AutomationState& state, int threadNumber, int64_t x, int64_t y, int64_t waitMs);

struct BtnArgs {
  int64_t button = kButtonLeft;
  int64_t action = kActionClick;  // for WHEEL: the notches (positive turns away from the user)
  std::optional<int64_t> x, y;    // both given, or the event happens where the cursor is
  int64_t waitMs = 0;
};

enum class BtnResult {
  kDone,
  kNothing,           // off the desktop, unknown button or action, closed direct window
  kTouchUnavailable,  // the system cannot inject touch input (the gesture is still counted)
  kTooManyContacts,   // a third finger: the script error
};

// BTN (button, action, x, y, wait).
BtnResult Btn(AutomationState& state, int threadNumber, const BtnArgs& args);

}  // namespace orba::automation
