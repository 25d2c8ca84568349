// The BMP file format: reading every kind the system writes (1, 4, 8, 16,
// 24 and 32 bits a pixel; uncompressed, run-length encoded or with colour
// masks; rows bottom-up or top-down; the old short header too) and writing
// 1, 4, 8, 16, 24 and 32 bits a pixel. A file that does not hold what its
// header claims is refused before anything large is allocated.
#pragma once

#include <string>
#include <string_view>

#include "engine/images/bitmap.h"

namespace orba::images {

// The most pixels a decoded picture may have (128 MiB of memory).
inline constexpr int64_t kMaxDecodedPixels = int64_t{1} << 25;

// False (with the reason in `why`, for tests) when `bytes` is no BMP file
// this reader takes.
bool DecodeBmp(std::string_view bytes, Bitmap& out, std::string* why = nullptr);

// The file's bytes at 1, 4, 8, 16, 24 or 32 bits a pixel (any other depth
// writes 24). Fewer bits map each colour to its nearest palette entry
// (colour_reduction.h); 16 bits keep five a channel.
std::string EncodeBmp(const Bitmap& bitmap, int bitsPerPixel);

}  // namespace orba::images
