// BMP files: every depth written and read back, the kinds other programs
// write, and files that are not what they claim.
#include <gtest/gtest.h>

#include <random>

#include "engine/images/bmp_file.h"
#include "engine/images/colour_reduction.h"

namespace orba::images {
namespace {

// The fixed seed gives the same pixels on every run. Red in the first corner and blue in the last
// make a flipped or mirrored read show up.
Bitmap Pattern(int w, int h) {
  std::mt19937 random(7);
  Bitmap b(w, h);
  for (uint32_t& p : b.pixels) p = random() & kColourBits;
  b.at(0, 0) = Rgb(255, 0, 0);
  b.at(w - 1, h - 1) = Rgb(0, 0, 255);
  return b;
}

// Reads a little-endian 32-bit field. The top byte is cast to uint32_t before the shift by 24, so
// a byte of 0x80 or more is not shifted into the sign bit of an int.
uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
// Writes `v` little-endian over four bytes already in `b` at `at`; it never grows the string.
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Pattern(13, 5) is 13 pixels wide, so at 24 bits a row holds 39 bytes and is padded to 40, which
// shows whether row padding is written and skipped right. Each case gives the colour a pixel
// should read back as at that depth. At 16 bits each channel keeps its top 5 bits, and 0..31 is
// scaled back to 0..255: a red of 200 gives 200 >> 3 = 25, then 25 * 255 / 31 = 205.
TEST(BmpFile, EveryDepthReadsBackAsWritten) {
  const Bitmap picture = Pattern(13, 5);  // odd width: rows are padded
  struct Case {
    int bits;
    uint32_t (*expected)(uint32_t);
  };
  const Case cases[] = {
      {32, [](uint32_t p) { return p; }},
      {24, [](uint32_t p) { return p; }},
      {16, [](uint32_t p) { return Rgb((RedOf(p) >> 3) * 255 / 31, (GreenOf(p) >> 3) * 255 / 31, (BlueOf(p) >> 3) * 255 / 31); }},
      {8, [](uint32_t p) { return CubePalette()[CubeIndex(p)]; }},
      {4, [](uint32_t p) { return VgaPalette()[VgaIndex(p)]; }},
      {1, [](uint32_t p) { return MonoIndex(p) ? Rgb(255, 255, 255) : Rgb(0, 0, 0); }},
  };
  for (const Case& c : cases) {
    const std::string file = EncodeBmp(picture, c.bits);
    // These are the standard BMP header fields: bit count at 28, width at 18, height at 22
    // (positive means the rows are stored bottom-up), and the file size at 2, which must equal the
    // whole encoding.
    EXPECT_EQ(static_cast<uint8_t>(file[28]), c.bits);
    EXPECT_EQ(U32(file, 18), 13u);
    EXPECT_EQ(U32(file, 22), 5u) << "bottom-up";
    EXPECT_EQ(U32(file, 2), file.size());
    Bitmap back;
    ASSERT_TRUE(DecodeBmp(file, back)) << c.bits;
    ASSERT_EQ(back.width, 13);
    ASSERT_EQ(back.height, 5);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
      ASSERT_EQ(back.pixels[i], c.expected(picture.pixels[i])) << c.bits << " bits, pixel " << i;
  }
  // A depth that is not one of the six still gives a file, at 24 bits.
  EXPECT_EQ(static_cast<uint8_t>(EncodeBmp(picture, 7)[28]), 24) << "other depths write 24 bits";
}

// Four pixels at 32 bits make 16-byte rows with no padding. The pixels start at 54, after the
// 14-byte file header and the 40-byte info header.
TEST(BmpFile, TopDownRowsColourMasksAndTheShortHeader) {
  const Bitmap picture = Pattern(4, 3);
  std::string file = EncodeBmp(picture, 32);
  // Top-down: negative height with the rows reversed.
  std::string topDown = file;
  Put32(topDown, 22, static_cast<uint32_t>(-3));
  // Row y of the copy takes row 2 - y of the untouched original, so the bottom-up order becomes
  // top-down.
  for (int y = 0; y < 3; ++y) topDown.replace(54 + 16 * static_cast<size_t>(y), 16, file, 54 + 16 * static_cast<size_t>(2 - y), 16);
  Bitmap back;
  ASSERT_TRUE(DecodeBmp(topDown, back));
  EXPECT_EQ(back.pixels, picture.pixels);

  // 32 bits with colour masks after the header: here red and blue swapped.
  std::string masked = file.substr(0, 54) + std::string(12, '\0') + file.substr(54);
  Put32(masked, 10, 66);
  Put32(masked, 30, 3);
  Put32(masked, 54, 0x000000FF);
  Put32(masked, 58, 0x0000FF00);
  Put32(masked, 62, 0x00FF0000);
  ASSERT_TRUE(DecodeBmp(masked, back));
  EXPECT_EQ(back.at(0, 0), Rgb(0, 0, 255));

  // The old 12-byte header with a 3-byte palette: 2 x 1 pixels at 1 bit.
  std::string core = "BM" + std::string(24, '\0');
  // The offset is 14 + 12 + 6 = 32: the file header, the core header and two 3-byte palette
  // entries. The core header has 16-bit width, height, planes and bit count at 18, 20, 22 and 24.
  Put32(core, 10, 14 + 12 + 6);
  Put32(core, 14, 12);
  core[18] = 2;
  core[20] = 1;
  core[22] = 1;
  core[24] = 1;
  core += std::string("\x00\x00\x00\x10\x20\x30", 6);  // black; B=0x10 G=0x20 R=0x30
  core += std::string("\x40\x00\x00\x00", 4);        // 0 1
  ASSERT_TRUE(DecodeBmp(core, back));
  EXPECT_EQ(back.at(0, 0), Rgb(0, 0, 0));
  EXPECT_EQ(back.at(1, 0), Rgb(0x30, 0x20, 0x10));
}

// The header gives width 4, height 2, 8 bits, compression 1 (8-bit RLE) and 3 palette entries. The
// pixel offset is set only after the palette is appended, at 54 + 12 = 66.
TEST(BmpFile, RunLengthEncoded) {
  // 8-bit RLE, 4 x 2: bottom row "run of 3 of index 1, literal 2", top row "move, 1 of index 1".
  std::string file = "BM" + std::string(52, '\0');
  Put32(file, 14, 40);
  Put32(file, 18, 4);
  Put32(file, 22, 2);
  file[26] = 1;
  file[28] = 8;
  Put32(file, 30, 1);
  Put32(file, 46, 3);
  file += std::string("\x00\x00\x00\x00\x00\x00\xFF\x00\xFF\x00\x00\x00", 12);  // black, red, blue
  Put32(file, 10, static_cast<uint32_t>(file.size()));
  file += std::string("\x03\x01\x00\x03\x02\x02\x02\x00\x00\x00\x00\x02\x02\x00\x01\x01\x00\x01", 18);
  Bitmap back;
  ASSERT_TRUE(DecodeBmp(file, back));
  const uint32_t red = Rgb(255, 0, 0), blue = Rgb(0, 0, 255);
  // Pixels come top row first, so the bottom row, encoded first, is the last four.
  EXPECT_EQ(back.pixels, (std::vector<uint32_t>{0, 0, red, 0, red, red, red, blue}));
}

// Each case changes one thing in a good 8 x 8, 24-bit file, so the decoder must refuse on that
// change alone; `why` receives its reason.
TEST(BmpFile, FilesThatAreNotWhatTheyClaim) {
  const std::string good = EncodeBmp(Pattern(8, 8), 24);
  std::string why;
  Bitmap back;
  auto refused = [&](std::string bytes) { return !DecodeBmp(bytes, back, &why); };
  EXPECT_TRUE(refused(""));
  EXPECT_TRUE(refused("GIF89a this is no bitmap at all, not even close"));
  EXPECT_TRUE(refused(good.substr(0, 20))) << "header cut short";
  EXPECT_TRUE(refused(good.substr(0, good.size() - 30))) << "pixels cut short";
  std::string huge = good;
  Put32(huge, 18, 100000);
  Put32(huge, 22, 100000);
  EXPECT_TRUE(refused(huge)) << "100,000 x 100,000 claimed, a few bytes held: " << why;
  std::string wide = good;
  Put32(wide, 18, 0x7FFFFFFF);
  Put32(wide, 22, 0x7FFFFFFF);
  // Claims of 0x7FFFFFFF by 0x7FFFFFFF give a pixel byte count beyond any 64-bit signed value.
  EXPECT_TRUE(refused(wide));
  std::string none = good;
  Put32(none, 18, 0);
  EXPECT_TRUE(refused(none));
  std::string depth = good;
  depth[28] = 7;
  EXPECT_TRUE(refused(depth));
  std::string offset = good;
  Put32(offset, 10, 0xFFFFFFF0);
  EXPECT_TRUE(refused(offset));
  std::string palette = EncodeBmp(Pattern(8, 8), 8);
  // Field 46 is the count of colours used.
  Put32(palette, 46, 100000);
  EXPECT_TRUE(refused(palette)) << "more palette entries than a byte can index";
  // The untouched file still decodes, so each refusal above came from its own change.
  EXPECT_TRUE(DecodeBmp(good, back, &why)) << why;
}

}  // namespace
}  // namespace orba::images
