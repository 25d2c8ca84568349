#include "engine/builtins/dialogs/balloon_model.h"

#include <algorithm>

namespace orba::builtins::dialogs {

int NormalizedShape(int64_t shape) { return shape >= 1 && shape <= 4 ? static_cast<int>(shape) : 0; }

Point LabelOffset(int shape) {
  switch (shape) {
    case 1: return {10, 15};
    case 2: return {10, 5};
    case 3: return {15, 10};
    case 4: return {5, 10};
    default: return {10, 10};
  }
}

std::array<Point, 7> BalloonOutline(int shape, int w, int h) {
  // The pointer leaves the body between a sixth and a third of the side
  // and points at a twelfth of it.
  const int wa = w / 6, wb = w / 12, wc = w / 3;
  const int ha = h / 6, hb = h / 12, hc = h / 3;
  switch (shape) {
    case 1: return {{{0, 10}, {wb, 0}, {wc, 10}, {w, 10}, {w, h}, {0, h}, {0, 10}}};
    case 2: return {{{0, 0}, {w, 0}, {w, h - 10}, {wc, h - 10}, {wb, h}, {wa, h - 10}, {0, h - 10}}};
    case 3: return {{{10, 0}, {w, 0}, {w, h}, {10, h}, {10, hc}, {0, hb}, {10, ha}}};
    case 4: return {{{0, 0}, {w - 10, 0}, {w - 10, ha}, {w, hb}, {w - 10, hc}, {w - 10, h}, {0, h}}};
    default: return {{{0, 0}, {w, 0}, {w, h}, {0, h}, {0, h}, {0, h}, {0, h}}};
  }
}

BalloonLook BalloonLookOf(int64_t textColour, int64_t background, int64_t transparency) {
  BalloonLook look;
  const uint32_t back = background <= 0 ? kBalloonYellow : static_cast<uint32_t>(background & 0xFFFFFF);
  look.windowColour = back;
  if (transparency >= 1) {
    look.kind = BalloonLook::Kind::kTranslucent;
    look.alpha = static_cast<int>(std::max<int64_t>(8, 255 - std::min<int64_t>(transparency, 255)));
  } else if (transparency == -1 || transparency == -2) {
    look.kind = BalloonLook::Kind::kKeyed;
    look.outline = transparency == -1;
    // One step off the background in its lowest colour part, away from
    // the text colour.
    const uint32_t text = static_cast<uint32_t>(textColour & 0xFFFFFF);
    uint32_t key = (back & 0xFF) == 0xFF ? back - 1 : back + 1;
    if (key == text) key = (back & 0xFF) == 0 ? back + 2 : back - 1;
    look.windowColour = key;
  }
  return look;
}

}  // namespace orba::builtins::dialogs
