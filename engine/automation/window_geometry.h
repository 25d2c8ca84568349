// Window positions as scripts see them: the visible frame. On systems whose
// compositor draws an invisible resize border round a window, the plain
// window rectangle is larger than what the user sees; positions read and
// written by scripts are those of the visible frame.
#pragma once

#include <cstdint>

#include "engine/automation/window_handle.h"

namespace orba::automation {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// The compositor's extended frame bounds when it gives them, else the plain
// window rectangle; all zero when `window` is no window.
Rect VisibleRect(WindowHandle window);

// Width and height of the invisible frame (plain rectangle minus visible
// one); both 0 when either is negative or the compositor gives no bounds.
struct FrameSize {
  int width = 0, height = 0;
};
FrameSize FrameMargins(WindowHandle window);

// Positioning flags (the system's values).
inline constexpr unsigned kNoSize = 0x0001;
inline constexpr unsigned kNoMove = 0x0002;
inline constexpr unsigned kNoZOrder = 0x0004;
inline constexpr unsigned kNoActivate = 0x0010;
inline constexpr unsigned kAsyncPosition = 0x4000;  // for a window that does not answer

// Positions the window in visible-frame coordinates; true on success.
// `insertAfter` only counts without kNoZOrder.
bool PlaceWindow(WindowHandle window, WindowHandle insertAfter, int64_t x, int64_t y, int64_t width, int64_t height,
                 unsigned flags);

}  // namespace orba::automation
