// The image search on bitmaps in memory: every comparison mode, the order
// of hits, edges, one-pixel images and the hit limit; and, on many random
// pictures, the same answer as the plain scan.
#include <gtest/gtest.h>

#include <random>

#include "engine/images/image_search.h"
#include "tests/unit/images/search_reference.h"

namespace orba::images {
namespace {

using testing::PlainScan;

// A picture of `w` x `h` in a few colours (so that colours repeat, as on a
// screen), from `seed`.
Bitmap Random(int w, int h, uint32_t seed, int colours = 6) {
  std::mt19937 random(seed);
  Bitmap b(w, h);
  for (uint32_t& p : b.pixels) p = Rgb(40 * static_cast<int>(random() % colours), 90, 200) | (random() & 0xFF000000);
  return b;
}

void Paste(Bitmap& onto, const Bitmap& picture, int x, int y) {
  for (int v = 0; v < picture.height; ++v)
    for (int u = 0; u < picture.width; ++u) onto.at(x + u, y + v) = picture.at(u, v);
}

std::vector<Hit> Hits(const Bitmap& capture, const Bitmap& image, SearchRequest request = {}) {
  return FindImage(capture, image, request).hits;
}

TEST(ImageSearch, HitsComeRowByRowAndNeverOverlapInARow) {
  Bitmap capture(10, 3, Rgb(1, 2, 3));
  const Bitmap image(3, 2, Rgb(1, 2, 3));
  // Each row: 0, 3, 6 (7 would overlap the hit at 6); every row again,
  // since hits in different rows may overlap.
  EXPECT_EQ(Hits(capture, image),
            (std::vector<Hit>{{0, 0}, {3, 0}, {6, 0}, {0, 1}, {3, 1}, {6, 1}}));
  SearchRequest second;
  second.wanted = 2;
  EXPECT_EQ(Hits(capture, image, second), (std::vector<Hit>{{0, 0}, {3, 0}}));
}

TEST(ImageSearch, AnImageTwiceOnTheScreen) {
  Bitmap capture = Random(120, 80, 1);
  const Bitmap image = Random(9, 7, 2, 200);
  Paste(capture, image, 100, 10);
  Paste(capture, image, 5, 60);
  EXPECT_EQ(Hits(capture, image), (std::vector<Hit>{{100, 10}, {5, 60}}));
  for (int64_t wanted : {1, 2, 3}) {
    SearchRequest request;
    request.wanted = wanted;
    EXPECT_EQ(Hits(capture, image, request).size(), static_cast<size_t>(std::min<int64_t>(wanted, 2)));
  }
}

TEST(ImageSearch, EdgesAndSizes) {
  Bitmap capture = Random(40, 30, 3);
  const Bitmap corner = CopyArea(capture, 31, 22, 9, 8);  // touches the right and bottom edges
  EXPECT_EQ(Hits(capture, corner).front(), (Hit{31, 22}));
  EXPECT_EQ(Hits(capture, capture), (std::vector<Hit>{{0, 0}}));
  EXPECT_TRUE(Hits(capture, Random(41, 2, 4)).empty()) << "wider than the capture";
  EXPECT_TRUE(Hits(capture, Random(2, 31, 4)).empty()) << "higher than the capture";
  EXPECT_TRUE(Hits(capture, Bitmap()).empty());
  EXPECT_TRUE(Hits(Bitmap(), capture).empty());

  // One-pixel images and captures.
  Bitmap dot(1, 1, Rgb(9, 9, 9));
  Bitmap line(7, 1, Rgb(0, 0, 0));
  line.at(5, 0) = Rgb(9, 9, 9);
  EXPECT_EQ(Hits(line, dot), (std::vector<Hit>{{5, 0}}));
  EXPECT_EQ(Hits(dot, dot), (std::vector<Hit>{{0, 0}}));
  Bitmap column(1, 7, Rgb(0, 0, 0));
  column.at(0, 4) = Rgb(9, 9, 9);
  EXPECT_EQ(Hits(column, dot), (std::vector<Hit>{{0, 4}}));
  EXPECT_TRUE(Hits(column, Bitmap(1, 1, Rgb(9, 9, 8))).empty());
  SearchRequest coarse;
  coarse.transparency = kCoarseColours;
  column.at(0, 4) = Rgb(200, 200, 200);
  EXPECT_TRUE(Hits(column, Bitmap(1, 1, Rgb(200, 0, 0)), coarse).empty())
      << "a one-pixel image is searched like any other in 8-bit mode too";
  EXPECT_EQ(Hits(column, Bitmap(1, 1, Rgb(205, 205, 205)), coarse), (std::vector<Hit>{{0, 4}}));
}

TEST(ImageSearch, OnlyTheColourBytesAreCompared) {
  Bitmap capture(5, 5, Rgb(7, 8, 9) | 0xFF000000);
  EXPECT_EQ(Hits(capture, Bitmap(5, 5, Rgb(7, 8, 9))).size(), 1u);
}

TEST(ImageSearch, ToleranceIsPerChannelAndClamped) {
  const Bitmap image(2, 2, Rgb(100, 0, 255));
  struct Case {
    uint32_t tolerance;  // as scripts write it: 0xBBGGRR
    uint32_t screen;
    bool found;
  };
  const Case cases[] = {
      {0x010101, Rgb(101, 1, 254), true},   // IMG_MSK_BGR1: one off in every channel
      {0x010101, Rgb(102, 0, 255), false},
      {0x000003, Rgb(103, 0, 255), true},   // red only
      {0x000003, Rgb(100, 1, 255), false},  // green has no tolerance
      {0x000300, Rgb(100, 3, 255), true},
      {0x030000, Rgb(100, 0, 252), true},   // blue
      {0x030000, Rgb(100, 0, 251), false},
      {0xFEFEFE, Rgb(0, 254, 1), true},     // almost anything
      {0xFEFEFE, Rgb(0, 255, 1), false},
  };
  for (const Case& c : cases) {
    SearchRequest request;
    request.tolerance = c.tolerance;
    EXPECT_EQ(Hits(Bitmap(2, 2, c.screen), image, request).size(), c.found ? 1u : 0u)
        << std::hex << c.tolerance << " " << c.screen;
  }
}

TEST(ImageSearch, TheFourTransparentCorners) {
  // A 4 x 4 image: a 2 x 2 core of colour K in a border whose corners all
  // differ, so each mode makes a different colour transparent.
  const uint32_t K = Rgb(1, 200, 3), A = Rgb(10, 0, 0), B = Rgb(20, 0, 0), C = Rgb(30, 0, 0), D = Rgb(40, 0, 0);
  Bitmap image(4, 4, K);
  image.at(0, 0) = A;
  image.at(3, 0) = B;
  image.at(0, 3) = C;
  image.at(3, 3) = D;
  for (int mode = 1; mode <= 4; ++mode) {
    Bitmap screen = image;
    const uint32_t clear = mode == 1 ? A : mode == 2 ? B : mode == 3 ? C : D;
    for (uint32_t& p : screen.pixels)
      if (p == clear) p = Rgb(99, 99, 99);  // whatever lies under the transparent colour
    SearchRequest request;
    request.transparency = mode;
    EXPECT_EQ(Hits(screen, image, request).size(), 1u) << "mode " << mode;
    request.tolerance = 0x020202;
    EXPECT_EQ(Hits(screen, image, request).size(), 1u) << "mode " << mode << " with a tolerance";
    request.transparency = mode % 4 + 1;  // another corner is transparent: this one is compared
    request.tolerance = 0;
    EXPECT_TRUE(Hits(screen, image, request).empty()) << "mode " << mode;
  }
  // Modes 0 and above 4 compare every pixel.
  Bitmap screen = image;
  screen.at(0, 0) = Rgb(99, 99, 99);
  for (int mode : {0, 5, -2}) {
    SearchRequest request;
    request.transparency = mode;
    EXPECT_TRUE(Hits(screen, image, request).empty()) << mode;
  }
}

TEST(ImageSearch, CoarseColoursMatchWithinTheirPaletteEntry) {
  Bitmap image = Random(6, 5, 5, 200);
  Bitmap screen = image;
  for (uint32_t& p : screen.pixels) p = CubeIndex(p) == CubeIndex(p + 0x010101) ? p + 0x010101 : p;
  SearchRequest coarse;
  coarse.transparency = kCoarseColours;
  EXPECT_EQ(Hits(screen, image, coarse).size(), 1u);
  screen.at(2, 2) = CubeIndex(image.at(2, 2)) == CubeIndex(Rgb(0, 0, 0)) ? Rgb(255, 255, 255) : Rgb(0, 0, 0);
  EXPECT_TRUE(Hits(screen, image, coarse).empty());
}

TEST(ImageSearch, TheHitLimit) {
  const Bitmap capture(100, 100, Rgb(5, 5, 5));
  const Bitmap dot(1, 1, Rgb(5, 5, 5));
  SearchResult all = FindImage(capture, dot, SearchRequest{});
  EXPECT_TRUE(all.overflow) << "the 4097th hit stops the search";
  ASSERT_EQ(all.hits.size(), 4096u);
  EXPECT_EQ(all.hits.back(), (Hit{95, 40}));
  SearchRequest exactly;
  exactly.wanted = 4096;
  EXPECT_FALSE(FindImage(capture, dot, exactly).overflow);
  exactly.wanted = 5000;
  EXPECT_TRUE(FindImage(capture, dot, exactly).overflow);
}

// Many random pictures, every mode: the fast search gives the plain scan's
// hits in the plain scan's order.
TEST(ImageSearch, SameAnswerAsThePlainScan) {
  std::mt19937 random(2024);
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo + 1)); };
  const uint32_t tolerances[] = {0, 0x010101, 0x070707, 0x000010, 0x3F0000, 0x001F00};
  int compared = 0, withHits = 0;
  for (int round = 0; round < 600; ++round) {
    const int cw = pick(1, 70), ch = pick(1, 40);
    const int colours = pick(1, 5) == 1 ? 1 : pick(2, 40);
    Bitmap capture = Random(cw, ch, random(), colours);
    const int iw = pick(1, std::min(cw, 12)), ih = pick(1, std::min(ch, 9));
    Bitmap image = pick(0, 3) == 0 ? Random(iw, ih, random(), colours)
                                   : CopyArea(capture, pick(0, cw - iw), pick(0, ch - ih), iw, ih);
    // Plant copies, some of them slightly off.
    for (int n = pick(0, 3); n > 0; --n) {
      Bitmap copy = image;
      if (pick(0, 1)) copy.at(pick(0, iw - 1), pick(0, ih - 1)) += pick(0, 1) ? 0x000001 : 0x020000;
      Paste(capture, copy, pick(0, cw - iw), pick(0, ch - ih));
    }
    SearchRequest request;
    request.transparency = pick(0, 6) - 1;
    request.tolerance = tolerances[pick(0, 5)];
    request.wanted = pick(0, 2) == 0 ? pick(1, 3) : 0;
    request.maxHits = pick(0, 4) == 0 ? pick(1, 5) : 4096;
    const SearchResult fast = FindImage(capture, image, request), plain = PlainScan(capture, image, request);
    ASSERT_EQ(fast.hits, plain.hits) << "round " << round << ": capture " << cw << "x" << ch << ", image " << iw << "x"
                                     << ih << ", transparency " << request.transparency << ", tolerance " << std::hex
                                     << request.tolerance;
    ASSERT_EQ(fast.overflow, plain.overflow) << "round " << round;
    ++compared;
    withHits += !plain.hits.empty();
  }
  EXPECT_GT(withHits, compared / 3) << "the pictures must give hits often enough to test their order";
}

}  // namespace
}  // namespace orba::images
