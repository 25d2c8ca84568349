// Foreground and background capture of a board window hosted in this
// process: a covered window is found by CHKIMG only when it paints itself
// into the capture, at the same positions as when it was in view; CHKIMG's
// image cache lasts one run.
#include <gtest/gtest.h>

#include "engine/automation/images/capture_area.h"
#include "engine/automation/images/screen_images.h"
#include "engine/automation/mouse_input.h"
#include "engine/automation/window_geometry.h"
#include "engine/automation/window_list.h"
#include "engine/images/bmp_file.h"
#include "engine/images/image_cache.h"
#include "tests/unit/automation/hosted_board.h"
#include "tests/unit/builtins/script_runner.h"
#include "tests/unit/common/temp_folder.h"

namespace orba::automation {
namespace {

using images::Hit;
using testing::HostedBoard;
using testing::TestHost;

constexpr int64_t kClientMode = 1, kFrameMode = 0;
constexpr int64_t kChosen = 0;

class ImageCaptureTest : public ::testing::Test {
 protected:
  TestHost host;
  AutomationState state{host};
  images::ImageCache cache;
  testing::TempFolder folder;
  std::u16string patternFile = folder / u"pattern.bmp";

  void SetUp() override { ASSERT_TRUE(platform::WriteWholeFile(patternFile, images::EncodeBmp(image_board::Pattern(0), 24))); }

  // Every hit of the pattern with the board as the origin window.
  std::vector<Hit> FindAll(const HostedBoard& board, int64_t mode, int64_t source) {
    MouseOrg(state, 0, HndToId(state, board.handle()), mode, source);
    ChkImgArgs args;
    args.file = patternFile;
    args.number = -1;
    const ChkImgOutcome outcome = ChkImg(state, cache, 0, args);
    EXPECT_EQ(outcome.status, ChkImgStatus::kSearched);
    return outcome.hits;
  }

  // Where the board has its three patterns, in scan order, relative to its
  // client area (client mode) or to its visible frame.
  static std::vector<Hit> Patterns(const HostedBoard& board, int64_t mode) {
    int dx = 0, dy = 0;
    if (mode == kFrameMode) {
      POINT client{0, 0};
      ClientToScreen(board.window(), &client);
      const Rect frame = VisibleRect(board.handle());
      dx = client.x - frame.left;
      dy = client.y - frame.top;
    }
    return {{20 + dx, 30 + dy}, {300 + dx, 30 + dy}, {40 + dx, 200 + dy}};
  }
};

TEST_F(ImageCaptureTest, ACoveredWindowIsFoundOnlyByBackgroundCapture) {
  HostedBoard board(120, 90);
  ASSERT_NE(board.window(), nullptr);
  ASSERT_TRUE(board.Shown(state));
  for (int64_t mode : {kClientMode, kFrameMode}) {
    EXPECT_EQ(FindAll(board, mode, kForeground), Patterns(board, mode)) << "in view, mode " << mode;
    EXPECT_EQ(FindAll(board, mode, kBackground), Patterns(board, mode)) << "in view, mode " << mode;
  }

  ASSERT_TRUE(board.Cover(state));
  for (int64_t mode : {kClientMode, kFrameMode}) {
    EXPECT_TRUE(FindAll(board, mode, kForeground).empty()) << "the screen shows the cover, mode " << mode;
    EXPECT_TRUE(FindAll(board, mode, kChosen).empty()) << "an ordinary window is captured from the screen";
    EXPECT_EQ(FindAll(board, mode, kBackground), Patterns(board, mode)) << "covered, mode " << mode;
  }

  // The background picture of the client area is the board, pixel for pixel.
  CaptureRequest request;
  request.window = board.handle();
  request.client = true;
  request.source = kBackground;
  images::Bitmap picture;
  ASSERT_TRUE(CaptureArea(state, request, picture));
  ASSERT_EQ(picture.width, image_board::kBoardWidth);
  ASSERT_EQ(picture.height, image_board::kBoardHeight);
  int different = 0;
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    different += (picture.pixels[i] & images::kColourBits) != board.picture().pixels[i];
  EXPECT_EQ(different, 0);
  request.source = kForeground;
  ASSERT_TRUE(CaptureArea(state, request, picture));
  EXPECT_EQ(picture.at(200, 150) & images::kColourBits, images::Rgb(128, 128, 128)) << "the cover";
}

// A window of the application-frame class is captured in the background by
// itself when something covers the area.
TEST_F(ImageCaptureTest, ACoveredApplicationFrameIsCapturedInTheBackgroundByItself) {
  HostedBoard board(140, 110, L"ApplicationFrameWindow");
  ASSERT_NE(board.window(), nullptr);
  ASSERT_TRUE(board.Shown(state));
  EXPECT_EQ(FindAll(board, kClientMode, kChosen), Patterns(board, kClientMode));
  ASSERT_TRUE(board.Cover(state));
  EXPECT_TRUE(FindAll(board, kClientMode, kForeground).empty());
  EXPECT_EQ(FindAll(board, kClientMode, kChosen), Patterns(board, kClientMode));
}

// The images CHKIMG loaded are forgotten when a run ends: a file changed
// without a new write time (a copy that kept its time) is read afresh by the
// next run of the same engine.
TEST_F(ImageCaptureTest, EachRunReadsTheImageFilesAfresh) {
  HostedBoard board(130, 100);
  ASSERT_NE(board.window(), nullptr);
  ASSERT_TRUE(board.Shown(state));
  testing::ScriptRunner runner;
  const std::vector<std::u16string> script{u"PRINT CHKIMG(\"" + patternFile + u"\")"};
  ASSERT_EQ(runner.Run(script), lang::RunResult::kFinished);

  const double cacheKey = platform::FileModifiedTime(patternFile);
  const std::wstring name(patternFile.begin(), patternFile.end());
  WIN32_FILE_ATTRIBUTE_DATA before{};
  ASSERT_TRUE(GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &before));
  ASSERT_TRUE(platform::WriteWholeFile(patternFile, images::EncodeBmp(images::Bitmap(24, 16, images::Rgb(1, 2, 3)), 24)));
  HANDLE file = CreateFileW(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &before.ftLastWriteTime));
  CloseHandle(file);
  ASSERT_EQ(platform::FileModifiedTime(patternFile), cacheKey) << "the file looks unchanged to the cache";

  ASSERT_EQ(runner.Run(script), lang::RunResult::kFinished);
  EXPECT_EQ(runner.host.printed, (std::vector<std::u16string>{u"True", u"False"}));
  EXPECT_TRUE(runner.host.errors.empty());
}

}  // namespace
}  // namespace orba::automation
