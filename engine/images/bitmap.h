// Pictures in memory. Every bitmap the image functions handle (a screen
// capture, an image file, the clipboard's picture) becomes one Bitmap: rows
// from the top, 32 bits a pixel as 0x00RRGGBB (bytes B, G, R and one byte
// that holds nothing: it is never compared and never saved as colour).
// Bitmap8 holds the same picture reduced to 8 bits a pixel (palette
// indices), for the coarse colour comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orba::images {

template <typename Pixel>
struct Plane {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;  // width * height, row after row from the top

  Plane() = default;
  Plane(int w, int h, Pixel fill = Pixel{})
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

  bool empty() const { return width <= 0 || height <= 0; }
  Pixel* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width); }
  const Pixel* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width); }
  Pixel& at(int x, int y) { return row(y)[x]; }
  const Pixel& at(int x, int y) const { return row(y)[x]; }
};

using Bitmap = Plane<uint32_t>;
using Bitmap8 = Plane<uint8_t>;

// The colour bits of a pixel (the unused byte cleared).
inline constexpr uint32_t kColourBits = 0x00FFFFFF;

inline constexpr uint32_t Rgb(int r, int g, int b) {
  return (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) |
         static_cast<uint32_t>(b & 0xFF);
}
inline constexpr int RedOf(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
inline constexpr int GreenOf(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
inline constexpr int BlueOf(uint32_t p) { return static_cast<int>(p & 0xFF); }

// A script colour value (0xBBGGRR) and the pixel of the same colour.
inline constexpr uint32_t PixelOfScriptColour(uint32_t bgr) {
  return Rgb(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}
inline constexpr uint32_t ScriptColourOfPixel(uint32_t p) {
  return (static_cast<uint32_t>(BlueOf(p)) << 16) | (static_cast<uint32_t>(GreenOf(p)) << 8) |
         static_cast<uint32_t>(RedOf(p));
}

// Copies the w x h area at (x, y) of `from` (which must lie inside it).
Bitmap CopyArea(const Bitmap& from, int x, int y, int w, int h);

}  // namespace orba::images
