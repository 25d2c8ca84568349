// Fewer colours: the palettes of the small pixel formats and the mapping of
// any colour to its nearest entry. The 8-bit palette is the colour cube of
// six levels a channel (216 colours); the coarse comparison of the image
// search and 8-bit image files both use it, so an 8-bit file saved from the
// screen is found again on that screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/images/bitmap.h"

namespace orba::images {

// Index into the 8-bit palette of the cube colour nearest to `pixel`.
inline uint8_t CubeIndex(uint32_t pixel) {
  auto level = [](int c) { return (c + 25) / 51; };
  return static_cast<uint8_t>(level(RedOf(pixel)) * 36 + level(GreenOf(pixel)) * 6 + level(BlueOf(pixel)));
}

// The 256 entries of the 8-bit palette (the cube, then black).
const std::array<uint32_t, 256>& CubePalette();
// The 16 colours of the 4-bit palette (the standard VGA colours).
const std::array<uint32_t, 16>& VgaPalette();

// Index into VgaPalette of the nearest colour.
uint8_t VgaIndex(uint32_t pixel);
// 1 for a light colour, 0 for a dark one (the 1-bit palette is black, white).
inline uint8_t MonoIndex(uint32_t pixel) {
  return (RedOf(pixel) * 299 + GreenOf(pixel) * 587 + BlueOf(pixel) * 114) >= 128000 ? 1 : 0;
}

// The whole picture as palette indices of the cube.
Bitmap8 ReduceToCube(const Bitmap& from);

}  // namespace orba::images
