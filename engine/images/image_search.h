// Finding a picture inside a larger one: the search behind CHKIMG. Works on
// bitmaps in memory only, so it runs (and is tested and measured) anywhere.
//
// The answer is defined by the plain scan: candidate positions row by row
// from the top, left to right in each row; a position is a hit when every
// compared pixel of the image matches the pixel under it; after a hit the
// scan goes on in the same row just right of the found image, so hits in
// one row never overlap (hits in different rows may).
//
// It is fast because few positions get that far: the image pixel whose
// colour is rarest in the capture (measured on a sample) is the anchor, and
// a wide comparison finds the next position whose anchor matches, several
// positions at once; a handful of further rare pixels reject most of the
// rest one comparison each; only then are whole rows compared, again
// several pixels at once, starting with the rows most likely to differ. A
// tolerant search works the same way on the colour bounds.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/images/bitmap.h"

namespace orba::images {

// The transparency argument: -1 compares colours reduced to the 8-bit
// palette (no transparent colour); 1 to 4 make the colour of the image's
// top-left, top-right, bottom-left or bottom-right pixel transparent (image
// pixels of exactly that colour are not compared); anything else compares
// every pixel.
inline constexpr int kCoarseColours = -1;

struct SearchRequest {
  int transparency = 0;
  // The allowed difference per channel, as scripts write colours
  // (0xBBGGRR); 0 means equal colours. Not used with kCoarseColours.
  uint32_t tolerance = 0;
  // Stop after this many hits; 0 or less: every hit.
  int64_t wanted = 0;
  // The most hits recorded; one more stops the search as an overflow.
  int maxHits = 4096;
};

struct Hit {
  int x = 0, y = 0;
  bool operator==(const Hit&) const = default;
};

struct SearchResult {
  std::vector<Hit> hits;  // in the scan's order, positions in `capture`
  bool overflow = false;  // a hit beyond maxHits stopped the search
};

SearchResult FindImage(const Bitmap& capture, const Bitmap& image, const SearchRequest& request);

}  // namespace orba::images
