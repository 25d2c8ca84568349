/*
 * Turns a box's position arguments into a corner and keeps boxes and the print window on the
 * desktop, using only rectangle arithmetic. FromArguments classifies the arguments first; PlaceBox
 * then picks the centred, last or given corner and clamps it.
 */
#include "engine/builtins/dialogs/dialog_placement.h"

#include <algorithm>

namespace orba::builtins::dialogs {
namespace {

// Both coordinates at this value mean the same as no position argument.
constexpr int64_t kNoPosition = -999999;

// Bounds a script number to ±1,000,000 before narrowing it to int.
int Clamp64(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -1000000, 1000000)); }

Rect MovedTo(const Rect& r, int left, int top) { return Rect{left, top, left + r.Width(), top + r.Height()}; }

}  // namespace

BoxPosition BoxPosition::FromArguments(bool given, int64_t x, int64_t y) {
  BoxPosition p;
  if (!given || (x == kNoPosition && y == kNoPosition)) return p;
  if (x == -1 && y == -1) {
    p.kind = Kind::kLastPlace;
    return p;
  }
  p.kind = Kind::kGiven;
  p.x = Clamp64(x);
  p.y = Clamp64(y);
  return p;
}

Placed PlaceBox(const BoxPosition& position, int width, int height, const Rect& monitor,
                const std::optional<Placed>& last, const Rect& desktop) {
  Placed at{monitor.left + (monitor.Width() - width) / 2, monitor.top + (monitor.Height() - height) / 2};
  if (position.kind == BoxPosition::Kind::kLastPlace && last) at = *last;
  if (position.kind == BoxPosition::Kind::kGiven) at = {position.x, position.y};
  // The right and bottom limits come first and the left and top limits last, so the top-left wins
  // when the box is too big. Example: desktop 0..1920, width 2000 gives min(x, -80), then max(…,
  // 0) = 0.
  at.left = std::min(at.left, desktop.right - width);
  at.top = std::min(at.top, desktop.bottom - height);
  at.left = std::max(at.left, desktop.left);
  at.top = std::max(at.top, desktop.top);
  return at;
}

Rect KeepPrintWindowInside(Rect w, const Rect& desktop) {
  int left = std::max(w.left, desktop.left - w.Width() / 2);
  int top = std::max(w.top, desktop.top);
  if (left > desktop.right - 60) left = desktop.right - 60;
  if (top > desktop.bottom - 60) top = desktop.bottom - 60;
  return MovedTo(w, left, top);
}

Rect KeepPrintWindowShown(Rect w, const Rect& desktop, int margin) {
  int left = std::max(w.left, desktop.left);
  int top = std::max(w.top, desktop.top);
  if (left >= desktop.right) left = desktop.right - std::min(margin, w.Width());
  if (top >= desktop.bottom) top = desktop.bottom - std::min(margin, w.Height());
  return MovedTo(w, left, top);
}

}  // namespace orba::builtins::dialogs
