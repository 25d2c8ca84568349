// The image cache: loaded once, loaded again when the file changes, and the
// file name CHKIMG reads.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/images/bmp_file.h"
#include "engine/images/image_cache.h"
#include "engine/platform/platform.h"
#include "tests/unit/common/temp_folder.h"

namespace orba::images {
namespace {

// Get hands back the image through a shared pointer and returns a status.
TEST(ImageCache, LoadsOnceAndAgainWhenTheFileChanges) {
  testing::TempFolder folder;
  const std::u16string path = folder / u"a.BMP";
  ASSERT_TRUE(platform::WriteWholeFile(path, EncodeBmp(Bitmap(3, 2, Rgb(1, 2, 3)), 24)));
  ImageCache cache;
  std::shared_ptr<const Bitmap> first, again;
  ASSERT_EQ(cache.Get(path, first), ImageCache::Status::kLoaded);
  ASSERT_EQ(cache.Get(path, again), ImageCache::Status::kLoaded);
  EXPECT_EQ(first.get(), again.get()) << "the same file is loaded once";

  ASSERT_TRUE(platform::WriteWholeFile(path, EncodeBmp(Bitmap(5, 4, Rgb(9, 9, 9)), 24)));
  // The write time is moved two seconds on, so that the change shows even if the rewrite lands in
  // the same clock tick as the first write.
  const auto later = std::filesystem::last_write_time(std::filesystem::path(path)) + std::chrono::seconds(2);
  std::filesystem::last_write_time(std::filesystem::path(path), later);
  std::shared_ptr<const Bitmap> changed;
  ASSERT_EQ(cache.Get(path, changed), ImageCache::Status::kLoaded);
  EXPECT_EQ(changed->width, 5) << "a changed file is loaded again";
  // The cache hands out shared pointers, so replacing its entry leaves an earlier holder's image
  // alive.
  EXPECT_EQ(first->width, 3) << "a search still holding the old image keeps it";
  // The reload replaced the path's entry rather than adding a second one.
  EXPECT_EQ(cache.Size(), 1u);

  ASSERT_TRUE(platform::WriteWholeFile(path, "not a bitmap"));
  // Moved later again, so that the cache reads the new content and finds it is no bitmap.
  std::filesystem::last_write_time(std::filesystem::path(path), later + std::chrono::seconds(2));
  EXPECT_EQ(cache.Get(path, changed), ImageCache::Status::kNotABitmap);
  EXPECT_EQ(cache.Get(folder / u"none.BMP", changed), ImageCache::Status::kMissing);
  cache.Clear();
  EXPECT_EQ(cache.Size(), 0u);
}

// The last extension is replaced by upper-case .BMP, or .BMP is added when there is none. A dot in
// a folder name does not count as an extension.
TEST(ImageCache, TheFileNameEndsInBmp) {
  EXPECT_EQ(BitmapFileName(u"c:\\pics\\button.png"), u"c:\\pics\\button.BMP");
  EXPECT_EQ(BitmapFileName(u"button"), u"button.BMP");
  EXPECT_EQ(BitmapFileName(u"dir.v2/button"), u"dir.v2/button.BMP");
  EXPECT_EQ(BitmapFileName(u"a.b.bmp"), u"a.b.BMP");
}

}  // namespace
}  // namespace orba::images
