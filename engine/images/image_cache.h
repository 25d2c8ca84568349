// The images CHKIMG looks for, loaded once: an entry per file path with the
// file's last-write time; a file whose time changed is loaded again. One
// lock, held while an entry is looked up or loaded. The search gets a shared
// pointer to the (never changed) bitmap, so it needs no copy and no lock.
// The engine empties the cache at the end of every run.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/images/bitmap.h"

namespace orba::images {

class ImageCache {
 public:
  enum class Status { kLoaded, kMissing, kNotABitmap };

  // The bitmap of the BMP file at `path` (kLoaded), or why there is none.
  Status Get(const std::u16string& path, std::shared_ptr<const Bitmap>& image);
  void Clear();
  size_t Size() const;

 private:
  struct Entry {
    std::u16string path;
    double modified = 0;
    std::shared_ptr<const Bitmap> image;
  };
  mutable std::mutex lock_;
  std::vector<Entry> entries_;
};

// The file CHKIMG reads for `name`: its extension changed to ".BMP" (added
// when it has none).
std::u16string BitmapFileName(std::u16string_view name);

}  // namespace orba::images
