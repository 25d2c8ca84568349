// JPEG files as written: the segments a decoder needs, in order, with the
// picture's size; entropy-coded data that never holds a marker; the quality
// making the file larger or smaller. (The Windows tests decode the files
// with the system's decoder and compare the pixels.)
#include <gtest/gtest.h>

#include <map>

#include "engine/images/jpeg_file.h"

namespace orba::images {
namespace {

Bitmap Detailed(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.at(x, y) = Rgb((x * 3) & 255, (y * 5 + x) & 255, ((x ^ y) * 2) & 255);
  return b;
}

int U16At(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) << 8 | static_cast<uint8_t>(b[at + 1]);
}

// The markers of the segments before the entropy-coded data, with their
// lengths; `data` is where that data starts.
std::vector<std::pair<int, int>> Segments(const std::string& file, size_t& data) {
  std::vector<std::pair<int, int>> segments;
  size_t at = 2;
  while (at + 4 <= file.size() && static_cast<uint8_t>(file[at]) == 0xFF) {
    const int marker = static_cast<uint8_t>(file[at + 1]), length = U16At(file, at + 2);
    segments.emplace_back(marker, length);
    at += 2 + static_cast<size_t>(length);
    if (marker == 0xDA) break;
  }
  data = at;
  return segments;
}

TEST(JpegFile, HoldsTheSegmentsOfABaselineFileAndNoStrayMarker) {
  for (const auto& [w, h] : {std::pair{333, 217}, {1, 1}, {16, 16}, {17, 3}}) {
    const std::string file = EncodeJpeg(Detailed(w, h), 75);
    ASSERT_GT(file.size(), 4u);
    EXPECT_EQ(file.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(file.substr(file.size() - 2), "\xFF\xD9");
    size_t data = 0;
    const auto segments = Segments(file, data);
    const std::vector<std::pair<int, int>> expected = {{0xE0, 16}, {0xDB, 132}, {0xC0, 17}, {0xC4, 418}, {0xDA, 12}};
    EXPECT_EQ(segments, expected) << w << "x" << h;
    const size_t frame = file.find("\xFF\xC0");
    EXPECT_EQ(U16At(file, frame + 5), h);
    EXPECT_EQ(U16At(file, frame + 7), w);
    // Inside the data every 0xFF byte is followed by a stuffed zero.
    for (size_t i = data; i + 2 < file.size(); ++i) {
      if (static_cast<uint8_t>(file[i]) == 0xFF) {
        EXPECT_EQ(file[++i], '\0') << w << "x" << h << " at " << i;
      }
    }
  }
}

TEST(JpegFile, TheQualityChoosesBetweenSizeAndFidelity) {
  const Bitmap picture = Detailed(200, 120);
  std::map<int, size_t> sizes;
  for (int quality : {1, 10, 50, 75, 95, 100}) sizes[quality] = EncodeJpeg(picture, quality).size();
  for (auto it = sizes.begin(); std::next(it) != sizes.end(); ++it)
    EXPECT_LT(it->second, std::next(it)->second) << "quality " << it->first << " below " << std::next(it)->first;
  EXPECT_EQ(EncodeJpeg(picture, 0), EncodeJpeg(picture, 1)) << "clamped";
  EXPECT_EQ(EncodeJpeg(picture, 250), EncodeJpeg(picture, 100)) << "clamped";
}

TEST(JpegFile, PicturesTheFormatCannotHoldGiveNoFile) {
  EXPECT_TRUE(EncodeJpeg(Bitmap(), 80).empty());
  EXPECT_TRUE(EncodeJpeg(Bitmap(65536, 1), 80).empty());
  EXPECT_FALSE(EncodeJpeg(Bitmap(65535, 1), 80).empty());
}

}  // namespace
}  // namespace orba::images
