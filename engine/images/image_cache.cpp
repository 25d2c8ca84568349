/*
 * Get checks that the file exists and reads its time outside the lock, then under the lock either
 * returns the cached bitmap when the time matches or reads and decodes the file again.
 */
#include "engine/images/image_cache.h"

#include "engine/images/bmp_file.h"
#include "engine/platform/platform.h"

namespace orba::images {

ImageCache::Status ImageCache::Get(const std::u16string& path, std::shared_ptr<const Bitmap>& image) {
  if (!platform::FileExists(path)) return Status::kMissing;
  const double modified = platform::FileModifiedTime(path);
  std::lock_guard<std::mutex> guard(lock_);
  Entry* entry = nullptr;
  for (Entry& e : entries_)
    if (e.path == path) entry = &e;
  // The time must match exactly; any change, earlier or later, reloads the file.
  if (entry && entry->modified == modified) {
    image = entry->image;
    return Status::kLoaded;
  }
  std::string bytes;
  auto loaded = std::make_shared<Bitmap>();
  if (!platform::ReadWholeFile(path, bytes) || !DecodeBmp(bytes, *loaded)) {
    // A file that no longer decodes loses its stale entry, so its old picture is not returned
    // later.
    if (entry) entries_.erase(entries_.begin() + (entry - entries_.data()));
    return Status::kNotABitmap;
  }
  if (!entry) entry = &entries_.emplace_back();
  entry->path = path;
  entry->modified = modified;
  entry->image = std::move(loaded);
  image = entry->image;
  return Status::kLoaded;
}

void ImageCache::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  entries_.clear();
}

size_t ImageCache::Size() const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.size();
}

std::u16string BitmapFileName(std::u16string_view name) {
  const size_t slash = name.find_last_of(u"\\/");
  const size_t dot = name.find_last_of(u'.');
  // A dot counts only after the last slash: "pics.v2/logo" becomes "pics.v2/logo.BMP" and
  // "logo.png" becomes "logo.BMP".
  const bool hasExtension = dot != std::u16string_view::npos && (slash == std::u16string_view::npos || dot > slash);
  return std::u16string(hasExtension ? name.substr(0, dot) : name) + u".BMP";
}

}  // namespace orba::images
