// JPEG files: baseline JPEG (JFIF) with the colour at half resolution in
// both directions (4:2:0), the standard's example quantisation tables scaled
// by the quality, and its example Huffman tables. Written here so that the
// quality means the same on every system.
#pragma once

#include <string>

#include "engine/images/bitmap.h"

namespace orba::images {

// The JPEG file of `picture` at `quality` (1 worst and smallest ... 100
// best; values outside are clamped); empty for an empty picture or one
// wider or taller than the format allows (65,535 pixels).
std::string EncodeJpeg(const Bitmap& picture, int quality);

}  // namespace orba::images
