/*
 * Finds the places where an image appears inside a capture. FindImage picks one of three
 * comparison policies (exact colours, colours within a tolerance per channel, or coarse palette
 * indices); each builds its tables per image pixel and then calls ChoosePoints to fill the shared
 * Plan. Scan walks the capture row by row, lets the policy's NextAnchor kernel jump to the next x
 * where both anchor pixels match, and only there runs MatchesAt, which tries the single checks and
 * then whole rows in RowOrder. Hits collect in the result until the wanted count or the hit limit
 * ends the scan.
 */
#include "engine/images/image_search.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <deque>
#include <utility>

#include "engine/images/colour_reduction.h"
#include "engine/images/pixel_kernels.h"

namespace orba::images {
namespace {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Rows in the order they are compared: the last and the first, then the
// middle of each gap, so that a position that differs only somewhere is
// rejected after few rows.
std::vector<int> RowOrder(int height) {
  // Height 5 gives 4, 0, then 2, 1, 3. Each row appears once, since a split only adds the midpoint
  // strictly between its ends; height 1 gives just 0.
  std::vector<int> order;
  order.reserve(static_cast<size_t>(height));
  order.push_back(height - 1);
  if (height > 1) order.push_back(0);
  std::deque<std::pair<int, int>> gaps{{0, height - 1}};
  while (!gaps.empty()) {
    auto [lo, hi] = gaps.front();
    gaps.pop_front();
    // A gap of two rows or less has no row strictly between its ends.
    if (hi - lo < 2) continue;
    const int mid = lo + (hi - lo) / 2;
    order.push_back(mid);
    gaps.emplace_back(lo, mid);
    gaps.emplace_back(mid, hi);
  }
  return order;
}

// Evenly spread pixels of the area a search covers, to estimate how often a
// colour occurs there.
template <typename Pixel>
std::vector<Pixel> Sample(const Plane<Pixel>& capture, size_t count) {
  std::vector<Pixel> sample;
  const size_t total = capture.pixels.size();
  // The step is at least 1 and starts half a step in: 10000 pixels and count 4096 give step 2 from
  // pixel 1, so 5000 samples; a capture smaller than count is taken whole.
  const size_t step = std::max<size_t>(1, total / count);
  sample.reserve(total / step + 1);
  for (size_t i = step / 2; i < total; i += step) sample.push_back(capture.pixels[i]);
  return sample;
}

// What every comparison policy shares: the image's size, the two anchor
// pixels (the wide scan looks for positions where both match), the pixels
// checked one by one before whole rows, and the row order.
struct Plan {
  int width = 0, height = 0;
  Point anchor, second;
  std::vector<Point> checks;
  std::vector<int> rows;
};

// Chooses the anchors and the single checks. `candidates` are image pixels
// that are compared (at most one per colour), each with how many sample
// pixels of the capture it matches: the rarest is the anchor. The second
// anchor is the pixel that, together with the first, matches at the fewest
// of some sample positions (a colour that is rare alone may be common next
// to the first, as the edge of a letter is next to its stroke); ties go to
// the nearest, whose row is read anyway. The next rarest and the corners are
// checked one by one.
template <typename Policy, typename Pixel>
void ChoosePoints(Policy& plan, const Plane<Pixel>& capture, std::vector<std::pair<size_t, Point>> candidates,
                  const std::vector<Point>& corners) {
  // Stable, so among equally rare colours the one met first in the image wins.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  plan.rows = RowOrder(plan.height);
  if (candidates.empty()) return;  // nothing is compared: every position matches
  plan.anchor = plan.second = candidates.front().second;

  // Sample positions where the anchor matches.
  std::mt19937 random(12345);
  // FindImage only lets through images that fit, so each span is at least 1.
  const unsigned spanX = static_cast<unsigned>(capture.width - plan.width + 1);
  const unsigned spanY = static_cast<unsigned>(capture.height - plan.height + 1);
  std::vector<Point> where;
  // Of 2048 random positions, those where the anchor matches are kept to rate the options for the
  // second anchor.
  for (int i = 0; i < 2048; ++i) {
    const Point at{static_cast<int>(random() % spanX), static_cast<int>(random() % spanY)};
    if (plan.Pixel(plan.anchor, capture.at(at.x + plan.anchor.x, at.y + plan.anchor.y))) where.push_back(at);
  }
  std::vector<Point> options;
  // Options are up to 16 next-rarest candidates, the neighbours within two columns and one row of
  // the anchor, and the corners.
  for (size_t i = 1; i < candidates.size() && options.size() < 16; ++i) options.push_back(candidates[i].second);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const Point p{plan.anchor.x + dx, plan.anchor.y + dy};
      if (p.x >= 0 && p.y >= 0 && p.x < plan.width && p.y < plan.height) options.push_back(p);
    }
  options.insert(options.end(), corners.begin(), corners.end());
  size_t bestCount = SIZE_MAX;
  int bestDistance = INT32_MAX;
  for (Point b : options) {
    // A pixel that is not compared matches everywhere and cannot narrow the scan.
    if (b == plan.anchor || !plan.Compared(b)) continue;
    size_t count = 0;
    for (Point at : where) count += plan.Pixel(b, capture.at(at.x + b.x, at.y + b.y));
    // A row counts 64 times a column, so on a tie a pixel in the anchor's own row wins.
    const int distance = std::abs(b.x - plan.anchor.x) + 64 * std::abs(b.y - plan.anchor.y);
    // When no option is compared, the second anchor stays equal to the anchor.
    if (count < bestCount || (count == bestCount && distance < bestDistance)) {
      plan.second = b;
      bestCount = count;
      bestDistance = distance;
    }
  }
  // Each point is tested once; the anchors are skipped because NextAnchor has already matched
  // them.
  auto add = [&](Point p) {
    if (p == plan.anchor || p == plan.second || std::find(plan.checks.begin(), plan.checks.end(), p) != plan.checks.end())
      return;
    plan.checks.push_back(p);
  };
  // At most four of the rarest candidates, then every corner, which may take the list past four.
  for (size_t i = 1; i < candidates.size() && plan.checks.size() < 4; ++i) add(candidates[i].second);
  for (Point c : corners) add(c);
}

// ---- Exact colours, 32 bits: ((capture ^ value) & mask) == 0 -----------------

struct ExactPolicy : Plan {
  std::vector<uint32_t> values, masks;  // per image pixel; mask 0 for a transparent one
  // The two anchors' value and mask, held apart for the NextEqual kernel.
  uint32_t anchorValue = 0, anchorMask = 0, secondValue = 0, secondMask = 0;

  ExactPolicy(const Bitmap& image, const Bitmap& capture, const uint8_t* transparent) {
    width = image.width;
    height = image.height;
    values.resize(image.pixels.size());
    masks.resize(image.pixels.size());
    for (size_t i = 0; i < values.size(); ++i) {
      values[i] = image.pixels[i] & kColourBits;
      // A transparent pixel gets mask 0, so ((c ^ v) & 0) is always 0 and any colour matches.
      masks[i] = transparent[i] ? 0 : kColourBits;
    }
    // Sorted so that equal_range finds each colour's count in the sample by binary search.
    std::vector<uint32_t> sample = Sample(capture, 4096);
    for (uint32_t& s : sample) s &= kColourBits;
    std::sort(sample.begin(), sample.end());
    std::vector<std::pair<size_t, Point>> candidates;
    std::vector<uint32_t> seen;
    std::vector<Point> corners;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        if (!masks[i]) continue;
        // Corners are collected only when they are not transparent.
        if ((x == 0 || x == width - 1) && (y == 0 || y == height - 1)) corners.push_back({x, y});
        seen.push_back(values[i]);
      }
    }
    // One candidate per colour: its first pixel.
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    std::vector<bool> taken(seen.size(), false);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        if (!masks[i]) continue;
        // k is the colour's slot in the sorted distinct list; `taken` marks colours that already
        // have a candidate.
        const size_t k = static_cast<size_t>(std::lower_bound(seen.begin(), seen.end(), values[i]) - seen.begin());
        if (taken[k]) continue;
        taken[k] = true;
        const auto range = std::equal_range(sample.begin(), sample.end(), values[i]);
        candidates.push_back({static_cast<size_t>(range.second - range.first), Point{x, y}});
      }
    }
    ChoosePoints(*this, capture, std::move(candidates), corners);
    // With every pixel transparent the anchors stay at (0, 0) with mask 0, so every position
    // passes.
    const size_t a = Index(anchor), b = Index(second);
    anchorValue = values[a] & masks[a];
    anchorMask = masks[a];
    secondValue = values[b] & masks[b];
    secondMask = masks[b];
  }

  size_t Index(Point p) const { return static_cast<size_t>(p.y) * static_cast<size_t>(width) + static_cast<size_t>(p.x); }
  int NextAnchor(const uint32_t* a, const uint32_t* b, int from, int last) const {
    return kernels::NextEqual(a, b, from, last, anchorValue, anchorMask, secondValue, secondMask);
  }
  bool Compared(Point p) const { return masks[Index(p)] != 0; }
  bool Pixel(Point p, uint32_t c) const { return ((c ^ values[Index(p)]) & masks[Index(p)]) == 0; }
  bool Row(const uint32_t* c, int r) const {
    const size_t at = static_cast<size_t>(r) * static_cast<size_t>(width);
    return kernels::RowEqual(c, values.data() + at, masks.data() + at, width);
  }
};

// ---- Colours within a tolerance, 32 bits: every byte lo <= capture <= hi ------

struct TolerantPolicy : Plan {
  std::vector<uint32_t> lows, highs;  // per image pixel; 0 .. 0xFFFFFFFF for a transparent one
  uint32_t anchorLow = 0, anchorHigh = 0xFFFFFFFF, secondLow = 0, secondHigh = 0xFFFFFFFF;

  TolerantPolicy(const Bitmap& image, const Bitmap& capture, const uint8_t* transparent, uint32_t tolerance) {
    width = image.width;
    height = image.height;
    // The low byte bounds red, the second green and the third blue: tolerance 0x000A05 allows red
    // within 5 and green within 10.
    const int tr = static_cast<int>(tolerance & 0xFF), tg = static_cast<int>((tolerance >> 8) & 0xFF),
              tb = static_cast<int>((tolerance >> 16) & 0xFF);
    lows.resize(image.pixels.size());
    highs.resize(image.pixels.size());
    for (size_t i = 0; i < lows.size(); ++i) {
      const uint32_t p = image.pixels[i];
      if (transparent[i]) {
        lows[i] = 0;
        highs[i] = 0xFFFFFFFF;
        continue;
      }
      // The bounds are clamped to 0..255: red 250 with tolerance 10 gives 240..255.
      lows[i] = Rgb(std::max(RedOf(p) - tr, 0), std::max(GreenOf(p) - tg, 0), std::max(BlueOf(p) - tb, 0));
      // The top byte of the high bound is 0xFF, so the capture's unused byte always lies within
      // it.
      highs[i] = Rgb(std::min(RedOf(p) + tr, 255), std::min(GreenOf(p) + tg, 255), std::min(BlueOf(p) + tb, 255)) |
                 ~kColourBits;
    }
    // Candidates: up to 64 distinct colours spread over the image, each
    // counted against a small sample (a box test per sample pixel).
    const std::vector<uint32_t> sample = Sample(capture, 1024);
    std::vector<Point> all, corners;
    std::vector<uint32_t> colours;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const size_t i = Index({x, y});
        if (transparent[i]) continue;
        if ((x == 0 || x == width - 1) && (y == 0 || y == height - 1)) corners.push_back({x, y});
        const uint32_t c = image.pixels[i] & kColourBits;
        // Up to 4096 distinct colours, each represented by the first pixel that has it.
        if (colours.size() < 4096 && std::find(colours.begin(), colours.end(), c) == colours.end()) {
          colours.push_back(c);
          all.push_back({x, y});
        }
      }
    }
    std::vector<std::pair<size_t, Point>> candidates;
    // Only every step-th colour is rated: 200 colours give step 3 and 67 candidates.
    const size_t step = std::max<size_t>(1, all.size() / 64);
    for (size_t k = 0; k < all.size(); k += step) {
      const size_t i = Index(all[k]);
      size_t count = 0;
      for (uint32_t s : sample) count += kernels::Within(s, lows[i], highs[i]);
      candidates.push_back({count, all[k]});
    }
    ChoosePoints(*this, capture, std::move(candidates), corners);
    anchorLow = lows[Index(anchor)];
    anchorHigh = highs[Index(anchor)];
    secondLow = lows[Index(second)];
    secondHigh = highs[Index(second)];
  }

  size_t Index(Point p) const { return static_cast<size_t>(p.y) * static_cast<size_t>(width) + static_cast<size_t>(p.x); }
  int NextAnchor(const uint32_t* a, const uint32_t* b, int from, int last) const {
    return kernels::NextWithin(a, b, from, last, anchorLow, anchorHigh, secondLow, secondHigh);
  }
  // A pixel is left out when its range is the full one: a transparent pixel, or one whose
  // tolerance spans 0..255 on every channel and so matches anything.
  bool Compared(Point p) const { return highs[Index(p)] != 0xFFFFFFFF || lows[Index(p)] != 0; }
  bool Pixel(Point p, uint32_t c) const { return kernels::Within(c, lows[Index(p)], highs[Index(p)]); }
  bool Row(const uint32_t* c, int r) const {
    const size_t at = static_cast<size_t>(r) * static_cast<size_t>(width);
    return kernels::RowWithin(c, lows.data() + at, highs.data() + at, width);
  }
};

// ---- Coarse colours: 8-bit palette indices compared for equality -------------

struct CoarsePolicy : Plan {
  Bitmap8 image;
  uint8_t anchorValue = 0, secondValue = 0;

  CoarsePolicy(Bitmap8 reduced, const Bitmap8& capture) : image(std::move(reduced)) {
    width = image.width;
    height = image.height;
    // Counts are kept per palette index, so the sample needs no sorting.
    size_t counts[256] = {};
    for (uint8_t s : Sample(capture, 4096)) ++counts[s];
    bool taken[256] = {};
    std::vector<std::pair<size_t, Point>> candidates;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t v = image.at(x, y);
        // One candidate per palette index, its first pixel in row order.
        if (taken[v]) continue;
        taken[v] = true;
        candidates.push_back({counts[v], Point{x, y}});
      }
    }
    // All four corners, since the coarse mode has no transparency and every pixel is compared.
    const std::vector<Point> corners = {{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}};
    ChoosePoints(*this, capture, std::move(candidates), corners);
    anchorValue = image.at(anchor.x, anchor.y);
    secondValue = image.at(second.x, second.y);
  }

  int NextAnchor(const uint8_t* a, const uint8_t* b, int from, int last) const {
    return kernels::NextEqual8(a, b, from, last, anchorValue, secondValue);
  }
  bool Compared(Point) const { return true; }
  bool Pixel(Point p, uint8_t c) const { return image.at(p.x, p.y) == c; }
  bool Row(const uint8_t* c, int r) const { return kernels::RowEqual8(c, image.row(r), width); }
};

template <typename Policy, typename Pixel>
bool MatchesAt(const Plane<Pixel>& capture, const Policy& policy, int x, int y) {
  // `base` is the capture pixel under the image's top-left corner; image point (cx, cy) lies at
  // base + cy * capture width + cx.
  const Pixel* base = capture.row(y) + x;
  const size_t stride = static_cast<size_t>(capture.width);
  // Single pixels first, as cheap early rejections, then rows in RowOrder; a position matches only
  // when every row does.
  for (Point c : policy.checks)
    if (!policy.Pixel(c, base[static_cast<size_t>(c.y) * stride + static_cast<size_t>(c.x)])) return false;
  for (int r : policy.rows)
    if (!policy.Row(base + static_cast<size_t>(r) * stride, r)) return false;
  return true;
}

template <typename Policy, typename Pixel>
void Scan(const Plane<Pixel>& capture, const Policy& policy, const SearchRequest& request, SearchResult& result) {
  // lastX and lastY are the last top-left positions where the image still fits.
  const int lastX = capture.width - policy.width, lastY = capture.height - policy.height;
  for (int y = 0; y <= lastY; ++y) {
    const Pixel* anchorRow = capture.row(y + policy.anchor.y) + policy.anchor.x;
    const Pixel* secondRow = capture.row(y + policy.second.y) + policy.second.x;
    for (int x = 0;;) {
      // NextAnchor gives the first x from the current one up to lastX where both anchors match, or
      // a value past lastX when there is none.
      x = policy.NextAnchor(anchorRow, secondRow, x, lastX);
      if (x > lastX) break;
      if (!MatchesAt(capture, policy, x, y)) {
        ++x;
        continue;
      }
      // The limit is checked before a hit is added: with maxHits 2, a third match sets overflow
      // and returns with two hits. A negative maxHits counts as 0.
      if (result.hits.size() >= static_cast<size_t>(std::max(request.maxHits, 0))) {
        result.overflow = true;
        return;
      }
      result.hits.push_back({x, y});
      // A positive `wanted` stops the search once that many hits are found; 0 or less sets no
      // limit.
      if (request.wanted > 0 && static_cast<int64_t>(result.hits.size()) >= request.wanted) return;
      // Skipping the image's width keeps hits in one row from overlapping; hits in later rows may
      // still overlap.
      x += policy.width;
    }
  }
}

}  // namespace

SearchResult FindImage(const Bitmap& capture, const Bitmap& image, const SearchRequest& request) {
  SearchResult result;
  // An empty image or capture, or an image larger in either direction, gives no hits and no
  // overflow.
  if (image.empty() || capture.empty() || image.width > capture.width || image.height > capture.height) return result;
  if (request.transparency == kCoarseColours) {
    // Both pictures are reduced to the cube palette, so colours that fall into the same cube cell
    // compare equal.
    const Bitmap8 reducedCapture = ReduceToCube(capture);
    Scan(reducedCapture, CoarsePolicy(ReduceToCube(image), reducedCapture), request, result);
    return result;
  }
  std::vector<uint8_t> transparent(image.pixels.size(), 0);
  if (request.transparency >= 1 && request.transparency <= 4) {
    // Transparency 1 to 4 names the corner whose colour becomes transparent: 1 top-left, 2
    // top-right, 3 bottom-left, 4 bottom-right. Any other value leaves every pixel compared.
    const int cx = (request.transparency == 2 || request.transparency == 4) ? image.width - 1 : 0;
    const int cy = request.transparency >= 3 ? image.height - 1 : 0;
    const uint32_t clear = image.at(cx, cy) & kColourBits;
    for (size_t i = 0; i < transparent.size(); ++i) transparent[i] = (image.pixels[i] & kColourBits) == clear;
  }
  const uint8_t* skipped = transparent.data();
  // Only the colour bits of the tolerance count; when they are all zero the exact policy is used.
  if (request.tolerance & kColourBits)
    Scan(capture, TolerantPolicy(image, capture, skipped, request.tolerance), request, result);
  else
    Scan(capture, ExactPolicy(image, capture, skipped), request, result);
  return result;
}

}  // namespace orba::images
