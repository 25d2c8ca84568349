/*
 * Builds the two fixed palettes once, on first use, and maps pixels to them: the cube by a formula
 * per channel, the VGA colours by nearest squared distance.
 */
#include "engine/images/colour_reduction.h"

namespace orba::images {

const std::array<uint32_t, 256>& CubePalette() {
  // Index r*36 + g*6 + b holds levels of 51 per step, so index 215 is white; entries 216 to 255
  // are left zero, which is black.
  static const std::array<uint32_t, 256> palette = [] {
    std::array<uint32_t, 256> p{};
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) p[static_cast<size_t>(r * 36 + g * 6 + b)] = Rgb(r * 51, g * 51, b * 51);
    return p;
  }();
  return palette;
}

const std::array<uint32_t, 16>& VgaPalette() {
  static const std::array<uint32_t, 16> palette = {
      Rgb(0, 0, 0),       Rgb(128, 0, 0),   Rgb(0, 128, 0),   Rgb(128, 128, 0), Rgb(0, 0, 128),   Rgb(128, 0, 128),
      Rgb(0, 128, 128),   Rgb(192, 192, 192), Rgb(128, 128, 128), Rgb(255, 0, 0), Rgb(0, 255, 0),   Rgb(255, 255, 0),
      Rgb(0, 0, 255),     Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255),
  };
  return palette;
}

uint8_t VgaIndex(uint32_t pixel) {
  const auto& palette = VgaPalette();
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    const int dr = RedOf(pixel) - RedOf(palette[static_cast<size_t>(i)]);
    const int dg = GreenOf(pixel) - GreenOf(palette[static_cast<size_t>(i)]);
    const int db = BlueOf(pixel) - BlueOf(palette[static_cast<size_t>(i)]);
    const int d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lower index when two entries are equally near.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

Bitmap8 ReduceToCube(const Bitmap& from) {
  Bitmap8 out(from.width, from.height);
  // Keeps the source's size and pixel order, with each pixel replaced by its CubeIndex.
  for (size_t i = 0; i < from.pixels.size(); ++i) out.pixels[i] = CubeIndex(from.pixels[i]);
  return out;
}

}  // namespace orba::images
