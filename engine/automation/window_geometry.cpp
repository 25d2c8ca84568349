#include "engine/automation/window_geometry.h"

#include <windows.h>
#include <dwmapi.h>

#include <algorithm>

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

bool CompositorBounds(HWND window, RECT& bounds) {
  return SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &bounds, sizeof bounds));
}

// Script numbers can be anything; the system's coordinates are 32-bit and
// the frame correction must not overflow.
int Clamp(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30)); }

}  // namespace

Rect VisibleRect(WindowHandle window) {
  RECT r{};
  if (!window || !IsWindow(H(window))) return {};
  if (!CompositorBounds(H(window), r) && !GetWindowRect(H(window), &r)) return {};
  return {r.left, r.top, r.right, r.bottom};
}

FrameSize FrameMargins(WindowHandle window) {
  RECT plain{}, visible{};
  if (!window || !GetWindowRect(H(window), &plain) || !CompositorBounds(H(window), visible)) return {};
  FrameSize m{(plain.right - plain.left) - (visible.right - visible.left),
              (plain.bottom - plain.top) - (visible.bottom - visible.top)};
  if (m.width < 0 || m.height < 0) return {};
  return m;
}

bool PlaceWindow(WindowHandle window, WindowHandle insertAfter, int64_t x, int64_t y, int64_t width, int64_t height,
                 unsigned flags) {
  if (!window || !IsWindow(H(window))) return false;
  int left = Clamp(x), top = Clamp(y), cx = Clamp(width), cy = Clamp(height);
  if ((flags & (kNoMove | kNoSize)) != (kNoMove | kNoSize)) {
    FrameSize m = FrameMargins(window);
    left -= m.width / 2;
    top -= m.height - m.width / 2;
    cx += m.width;
    cy += m.height;
  }
  return SetWindowPos(H(window), H(insertAfter), left, top, cx, cy, flags) != FALSE;
}

}  // namespace orba::automation
