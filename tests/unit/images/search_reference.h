// The image search written as the plain scan it is defined by, pixel by
// pixel: the tests compare the fast search with it on many pictures.
#pragma once

#include <algorithm>

#include "engine/images/colour_reduction.h"
#include "engine/images/image_search.h"

namespace orba::images::testing {

// The allowed range is the image channel ± tolerance, clipped to 0..255: for image 250 and
// tolerance 10, captures 240..255 pass.
inline bool ChannelWithin(int capture, int image, int tolerance) {
  return capture >= std::max(image - tolerance, 0) && capture <= std::min(image + tolerance, 255);
}

// Tries every top-left corner, row by row and left to right. After a full match it jumps past the
// image's width, so hits in one row never overlap. An image that is empty, or larger than the
// capture in either direction, gives an empty result.
inline SearchResult PlainScan(const Bitmap& capture, const Bitmap& image, const SearchRequest& request) {
  SearchResult result;
  if (image.empty() || image.width > capture.width || image.height > capture.height) return result;
  const bool coarse = request.transparency == kCoarseColours;
  // Transparency 1..4 pick the corner whose colour counts as clear: 1 top-left, 2 top-right, 3
  // bottom-left, 4 bottom-right.
  const bool corners = request.transparency >= 1 && request.transparency <= 4;
  const int cx = (request.transparency == 2 || request.transparency == 4) ? image.width - 1 : 0;
  const int cy = request.transparency >= 3 ? image.height - 1 : 0;
  const uint32_t clear = image.at(cx, cy) & kColourBits;
  // One byte per channel: red in the low byte, green in the next, blue in the third.
  const int tr = request.tolerance & 0xFF, tg = (request.tolerance >> 8) & 0xFF, tb = (request.tolerance >> 16) & 0xFF;
  // Coarse mode compares only cube indices; otherwise an image pixel of the clear colour matches
  // any capture pixel.
  auto pixelMatches = [&](uint32_t c, uint32_t i) {
    if (coarse) return CubeIndex(c) == CubeIndex(i);
    if (corners && (i & kColourBits) == clear) return true;
    return ChannelWithin(RedOf(c), RedOf(i), tr) && ChannelWithin(GreenOf(c), GreenOf(i), tg) &&
           ChannelWithin(BlueOf(c), BlueOf(i), tb);
  };
  for (int y = 0; y + image.height <= capture.height; ++y) {
    for (int x = 0; x + image.width <= capture.width;) {
      bool all = true;
      for (int v = 0; v < image.height && all; ++v)
        for (int u = 0; u < image.width && all; ++u) all = pixelMatches(capture.at(x + u, y + v), image.at(u, v));
      if (!all) {
        ++x;
        continue;
      }
      // Checked before storing, so a match found once maxHits hits are stored sets overflow; with
      // maxHits 0 the first match does.
      if (result.hits.size() >= static_cast<size_t>(request.maxHits)) {
        result.overflow = true;
        return result;
      }
      result.hits.push_back({x, y});
      // A positive `wanted` ends the scan as soon as that many hits are stored.
      if (request.wanted > 0 && static_cast<int64_t>(result.hits.size()) >= request.wanted) return result;
      x += image.width;
    }
  }
  return result;
}

}  // namespace orba::images::testing
