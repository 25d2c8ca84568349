// The balloon's geometry and colours apart from its window: where the label
// sits for each shape, the seven-point outline that clips shapes 1 to 4,
// and what a transparency value asks for.
#pragma once

#include <array>
#include <cstdint>

namespace orba::builtins::dialogs {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// 0 (or any value but 1 to 4) a rectangle; 1 pointer up, 2 down, 3 left,
// 4 right.
int NormalizedShape(int64_t shape);
// Top-left of the label in a balloon of the shape.
Point LabelOffset(int shape);
// The outline of a `width` × `height` balloon of shape 1 to 4, clockwise.
std::array<Point, 7> BalloonOutline(int shape, int width, int height);

// Colours are 0x00BBGGRR.
inline constexpr uint32_t kBalloonYellow = 0x0000FFFF;

struct BalloonLook {
  enum class Kind { kOpaque, kTranslucent, kKeyed };
  Kind kind = Kind::kOpaque;
  int alpha = 255;            // kTranslucent: 8 .. 254
  uint32_t windowColour = 0;  // the colour the window is painted with
  bool outline = true;        // shapes 1 to 4 draw their outline (not with -2)
};
// background 0 or less is yellow. transparency: 0 opaque; 1 to 255 an
// opacity of 255 - transparency (at least 8); -1 the background itself
// turns invisible (the window takes background ± 1, which differs from the
// text colour, as its key colour); -2 as -1 without the outline.
BalloonLook BalloonLookOf(int64_t textColour, int64_t background, int64_t transparency);

}  // namespace orba::builtins::dialogs
