/*
 * Copies a rectangle of a bitmap into a new one row by row; the caller keeps it inside.
 */
#include "engine/images/bitmap.h"

#include <algorithm>

namespace orba::images {

Bitmap CopyArea(const Bitmap& from, int x, int y, int w, int h) {
  Bitmap out(w, h);
  for (int r = 0; r < h; ++r) {
    const uint32_t* src = from.row(y + r) + x;
    std::copy(src, src + w, out.row(r));
  }
  return out;
}

}  // namespace orba::images
