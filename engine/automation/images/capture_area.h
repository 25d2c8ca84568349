// Taking a picture of the screen or of one window: the capture that CHKIMG,
// SAVEIMG and PEEKCOLOR share. Foreground capture copies what the screen
// shows; background capture asks the window to paint itself into a bitmap,
// so a covered window can be captured too.
#pragma once

#include <cstdint>

#include "engine/automation/automation_state.h"
#include "engine/automation/window_handle.h"
#include "engine/images/bitmap.h"

namespace orba::automation {

// The capture source (the option of MOUSEORG: MORG_FORE, MORG_BACK); any
// other value chooses by itself.
enum CaptureSource : int64_t { kChooseSource = 0, kForeground = 1, kBackground = 2 };

// The most rows a capture may have.
inline constexpr int kMaxCaptureRows = 4097;

struct CaptureRequest {
  WindowHandle window = 0;  // 0: the area is in screen coordinates
  // The area; with a window relative to its visible frame (or client area
  // with `client`). A width or height of 0 reaches to the desktop's (the
  // window's) right or bottom edge.
  int64_t x = 0, y = 0, width = 0, height = 0;
  int64_t source = kChooseSource;
  bool client = false;
};

// The area as 32-bit pixels; false when the window does not exist, the
// area is empty or off the desktop (window), or the system gives no
// picture. The area is limited to the desktop's size and kMaxCaptureRows.
bool CaptureArea(AutomationState& state, const CaptureRequest& request, images::Bitmap& picture);

}  // namespace orba::automation
