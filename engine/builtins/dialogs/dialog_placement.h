// Where the script's windows go: the boxes centred on a monitor, at the
// place the same kind of box was last closed, or at a given point; the
// print window kept inside the desktop. Pure rectangle arithmetic.
#pragma once

#include <cstdint>
#include <optional>

namespace orba::builtins::dialogs {

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// A box's position argument: none (centred), (-1, -1) for the last place,
// or a top-left corner.
struct BoxPosition {
  enum class Kind { kCentred, kLastPlace, kGiven };
  Kind kind = Kind::kCentred;
  int x = 0;
  int y = 0;
  static BoxPosition FromArguments(bool given, int64_t x, int64_t y);
};

// The top-left corner of a `width` × `height` box: centred in `monitor`,
// at `last` (centred before the first use), or where given. Every box is
// then kept inside `desktop` (wholly when it fits, else its top-left
// corner), so that no box opens where nobody can answer it.
struct Placed {
  int left = 0;
  int top = 0;
};
Placed PlaceBox(const BoxPosition& position, int width, int height, const Rect& monitor,
                const std::optional<Placed>& last, const Rect& desktop);

// The print window after PrintLine: not further left than half its width
// before the desktop's left edge, 60 pixels before the right or bottom edge
// when it starts beyond that line, not above the desktop.
Rect KeepPrintWindowInside(Rect window, const Rect& desktop);
// The print window's show step: not left of or above the desktop; a left
// (top) edge at or beyond the right (bottom) edge moves to the smaller of 40
// and its width (height) before that edge. `margin` 20 instead of 40 is
// OPTION POSITION's rule.
Rect KeepPrintWindowShown(Rect window, const Rect& desktop, int margin = 40);

}  // namespace orba::builtins::dialogs
