// What SAVEIMG writes, read back by the system's own decoders (GDI+ for the
// files, GDI for the clipboard's bitmap): the BMP header's size and depth
// and every pixel at every depth, the JPEG within a tolerance, and the
// quality making the file smaller or larger.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/automation/images/screen_images.h"
#include "engine/automation/window_list.h"
#include "engine/images/colour_reduction.h"
#include "tests/unit/automation/hosted_board.h"
#include "tests/unit/automation/system_decoder.h"
#include "tests/unit/common/temp_folder.h"

namespace orba::automation {
namespace {

using images::Bitmap;
using testing::HostedBoard;
using testing::TestHost;

// Reads the 32-bit field at byte `at` in the machine's byte order, which on x86 matches BMP's
// little-endian fields; memcpy avoids an unaligned read. The caller keeps `at` + 4 within the
// bytes, as the 54-byte check does for the header.
uint32_t U32(const std::string& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
// The same for a 16-bit field.
uint16_t U16At(const std::string& b, size_t at) {
  uint16_t v = 0;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// The colour a pixel has in a file of `bits` bits a pixel.
uint32_t AtDepth(uint32_t p, int bits) {
  // Passes an expected colour through the reduction a file of that depth applies, so the pixels
  // can be compared exactly at every depth.
  switch (bits) {
    case 1: return images::MonoIndex(p) ? images::Rgb(255, 255, 255) : 0;
    case 4: return images::VgaPalette()[images::VgaIndex(p)] & images::kColourBits;
    case 8: return images::CubePalette()[images::CubeIndex(p)] & images::kColourBits;
    // Keeps the top five bits of each channel: 0x123456 becomes 0x103050.
    case 16: return p & 0xF8F8F8;  // five bits a channel
    default: return p;
  }
}

// Each test hosts its own board with its client area near 110, 80, and waits until the screen
// shows it, so the captures see the board.
class ImageSaveTest : public ::testing::Test {
 protected:
  TestHost host;
  AutomationState state{host};
  testing::TempFolder folder;
  HostedBoard board{110, 80};

  void SetUp() override {
    ASSERT_NE(board.window(), nullptr);
    ASSERT_TRUE(board.Shown(state));
  }
  // SAVEIMG (file, board, x, y, width, height, client area, format).
  SaveImgOutcome Save(const std::u16string& file, int x, int y, int width, int height, int64_t format) {
    SaveImgArgs args;
    args.file = file;
    args.id = HndToId(state, board.handle());
    args.x = x;
    args.y = y;
    args.width = width;
    args.height = height;
    args.area = 1;
    args.format = format;
    return SaveImg(state, 0, args);
  }
};

TEST_F(ImageSaveTest, BmpFilesOfEveryDepthReadBackWithTheirHeaderAndPixels) {
  struct Area {
    int x, y, width, height;  // 0: to the client area's edge
  };
  const Area areas[] = {{0, 0, 0, 0}, {15, 25, 51, 30}};  // 51 wide: every depth pads its rows
  // Pairs of format and expected depth; the cases expect 0, -2 and 200 to give 24-bit files.
  const std::pair<int64_t, int> formats[] = {{-1, 1}, {-4, 4}, {-8, 8}, {-16, 16}, {-24, 24}, {-32, 32}, {0, 24}, {-2, 24}, {200, 24}};
  for (const Area& area : areas) {
    // A width of 0 runs to the edge: at x 15 it is the board's width minus 15.
    const int w = area.width ? area.width : image_board::kBoardWidth - area.x;
    const int h = area.height ? area.height : image_board::kBoardHeight - area.y;
    const Bitmap expected = images::CopyArea(board.picture(), area.x, area.y, w, h);
    for (const auto& [format, bits] : formats) {
      const std::string what = "format " + std::to_string(format) + ", " + std::to_string(w) + "x" + std::to_string(h);
      // Named by the negated format, so each case writes its own file, such as "saved-200" for
      // 200; SAVEIMG adds ".bmp".
      const std::u16string name = folder / (u"saved" + U16(std::to_string(-format)));
      const SaveImgOutcome outcome = Save(name, area.x, area.y, area.width, area.height, format);
      ASSERT_EQ(outcome.status, SaveImgStatus::kSaved) << what;
      EXPECT_EQ(outcome.file, name + u".bmp") << what;
      const std::string bytes = testing::ReadBytes(outcome.file);
      ASSERT_GE(bytes.size(), 54u) << what;

      // Files of 8 bits or fewer carry a colour table of 2^bits four-byte entries: 256 entries at
      // 8 bits.
      const size_t palette = bits <= 8 ? size_t{1} << bits : 0;
      // Rows are padded to whole 32-bit words: 51 pixels at 4 bits are 204 bits, rounded up to 224
      // bits, or 28 bytes.
      const size_t stride = (static_cast<size_t>(w) * bits + 31) / 32 * 4;
      EXPECT_EQ(bytes.substr(0, 2), "BM") << what;
      // Offset 2 holds the file size, 10 the pixel offset, 14 the info header size (40 for
      // BITMAPINFOHEADER), 18 and 22 the width and height, 28 the depth and 30 the compression.
      EXPECT_EQ(U32(bytes, 2), bytes.size()) << what << ": the size in the header";
      EXPECT_EQ(U32(bytes, 10), 54 + 4 * palette) << what << ": where the pixels start";
      EXPECT_EQ(U32(bytes, 14), 40u) << what;
      EXPECT_EQ(static_cast<int32_t>(U32(bytes, 18)), w) << what;
      EXPECT_EQ(static_cast<int32_t>(U32(bytes, 22)), h) << what << ": rows from the bottom";
      EXPECT_EQ(U16At(bytes, 28), bits) << what;
      EXPECT_EQ(U32(bytes, 30), 0u) << what << ": uncompressed";
      EXPECT_EQ(bytes.size(), 54 + 4 * palette + stride * h) << what;

      Bitmap decoded;
      ASSERT_TRUE(testing::DecodeWithSystem(bytes, decoded)) << what;
      ASSERT_EQ(decoded.width, w) << what;
      ASSERT_EQ(decoded.height, h) << what;
      int wrong = 0, firstX = -1, firstY = -1;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // At 16 bits only the five kept bits of each channel are compared, whatever the decoder
          // puts in the low bits.
          const uint32_t got = bits == 16 ? decoded.at(x, y) & 0xF8F8F8 : decoded.at(x, y);
          // wrong++ == 0 is true only at the first mismatch, whose position is kept for the
          // message.
          if (got != AtDepth(expected.at(x, y), bits) && wrong++ == 0) firstX = x, firstY = y;
        }
      EXPECT_EQ(wrong, 0) << what << ": first at " << firstX << "," << firstY;
    }
  }
}

// How far two pictures differ, channel by channel.
struct Difference {
  double mean = 0;
  double withinSixteen = 0;  // the share of channel values within 16 of each other
  int largest = 0;
};
// Compares the red, green and blue bytes of each pixel (shifts 0, 8 and 16) and ignores the top
// byte. `b` must have at least as many pixels as `a`.
Difference Compare(const Bitmap& a, const Bitmap& b) {
  Difference d;
  double sum = 0, withinSixteen = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift : {0, 8, 16}) {
      const int delta = std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) - static_cast<int>((b.pixels[i] >> shift) & 0xFF));
      sum += delta;
      withinSixteen += delta <= 16;
      d.largest = std::max(d.largest, delta);
    }
  // Averaged over three channels a pixel: 300 pixels with a total difference of 900 give a mean of
  // 1.
  d.mean = sum / (3.0 * static_cast<double>(a.pixels.size()));
  d.withinSixteen = withinSixteen / (3.0 * static_cast<double>(a.pixels.size()));
  return d;
}

TEST_F(ImageSaveTest, JpegFilesReadBackWithinATolerance) {
  struct Case {
    std::u16string name;  // as given
    int64_t quality;
    std::u16string file;  // as written
  };
  // A name with no extension gets ".jpg"; names ending in .JPEG or .jpe are kept as given.
  const Case cases[] = {{u"high", 95, u"high.jpg"}, {u"low.JPEG", 10, u"low.JPEG"}, {u"odd.jpe", 50, u"odd.jpe"}};
  std::vector<size_t> sizes;
  std::vector<Difference> differences;
  for (const Case& c : cases) {
    const SaveImgOutcome outcome = Save(folder / c.name, 0, 0, 0, 0, c.quality);
    ASSERT_EQ(outcome.status, SaveImgStatus::kSaved) << c.quality;
    EXPECT_EQ(outcome.file, folder / c.file);
    const std::string bytes = testing::ReadBytes(outcome.file);
    Bitmap decoded;
    ASSERT_TRUE(testing::DecodeWithSystem(bytes, decoded)) << c.quality;
    ASSERT_EQ(decoded.width, image_board::kBoardWidth);
    ASSERT_EQ(decoded.height, image_board::kBoardHeight);
    sizes.push_back(bytes.size());
    differences.push_back(Compare(decoded, board.picture()));
    std::printf("quality %lld: %zu bytes, mean difference %.2f, %.2f%% within 16, largest %d\n",
                static_cast<long long>(c.quality), bytes.size(), differences.back().mean, 100 * differences.back().withinSixteen,
                differences.back().largest);
  }
  // Sharp edges of saturated colours (the swatches) lose most: the colour
  // is kept at half resolution.
  EXPECT_LT(differences[0].mean, 1.0) << "quality 95";
  EXPECT_GT(differences[0].withinSixteen, 0.98) << "quality 95";
  EXPECT_LT(differences[1].mean, 4.0) << "quality 10: still the same picture";
  // A lower quality gives a larger mean difference: 10 is worse than 50, and 50 worse than 95.
  EXPECT_GT(differences[1].mean, differences[2].mean) << "quality 10 below 50";
  EXPECT_GT(differences[2].mean, differences[0].mean) << "quality 50 below 95";
  EXPECT_LT(sizes[1], sizes[2]);
  EXPECT_LT(sizes[2], sizes[0]);
  // The file at quality 10 is under two thirds the size of the file at quality 95.
  EXPECT_LT(sizes[1] * 3, sizes[0] * 2) << "quality 10 gives a much smaller file than 95";
}

// The clipboard's bitmap (a DIB at the asked depth) read by GDI.
TEST_F(ImageSaveTest, TheClipboardHoldsTheBitmap) {
  // A 40 by 100 area at client 330, 90; the board's own picture supplies the expected pixels.
  const Bitmap expected = images::CopyArea(board.picture(), 330, 90, 40, 100);
  for (const auto& [format, bits] : {std::pair<int64_t, int>{-24, 24}, {-8, 8}, {-32, 32}}) {
    // An empty file name sends the picture to the clipboard.
    ASSERT_EQ(Save(u"", 330, 90, 40, 100, format).status, SaveImgStatus::kSaved) << bits;
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_DIB);
    ASSERT_NE(data, nullptr) << bits;
    // The CF_DIB data is a packed DIB: the info header, then any colour table, then the pixels.
    const auto* info = static_cast<const BITMAPINFO*>(GlobalLock(data));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bmiHeader.biWidth, 40);
    EXPECT_EQ(info->bmiHeader.biHeight, 100);
    EXPECT_EQ(info->bmiHeader.biBitCount, bits);
    const size_t colours = bits <= 8 ? size_t{1} << bits : 0;
    // The pixels start after biSize bytes and the colour table; at 24 and 32 bits there is no
    // table here.
    const void* pixels = reinterpret_cast<const char*>(info) + info->bmiHeader.biSize + colours * 4;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, pixels, info, DIB_RGB_COLORS);
    GlobalUnlock(data);
    // The clipboard is unlocked and closed on each pass, before the next SaveImg puts its own
    // bitmap there.
    CloseClipboard();
    ASSERT_NE(bitmap, nullptr);
    BITMAPINFO asked{};
    asked.bmiHeader.biSize = sizeof asked.bmiHeader;
    asked.bmiHeader.biWidth = 40;
    // A negative height asks GetDIBits for rows from the top down, the order of Bitmap's pixels.
    asked.bmiHeader.biHeight = -100;
    asked.bmiHeader.biPlanes = 1;
    asked.bmiHeader.biBitCount = 32;
    Bitmap read(40, 100);
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 100, read.pixels.data(), &asked, DIB_RGB_COLORS), 100);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    int wrong = 0;
    for (size_t i = 0; i < read.pixels.size(); ++i)
      wrong += (read.pixels[i] & images::kColourBits) != AtDepth(expected.pixels[i], bits);
    EXPECT_EQ(wrong, 0) << bits << " bits";
  }
}

}  // namespace
}  // namespace orba::automation
