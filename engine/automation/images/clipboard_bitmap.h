// Bitmaps on the clipboard (as a device-independent bitmap).
#pragma once

#include "engine/images/bitmap.h"

namespace orba::automation {

// Puts `picture` on the clipboard at `bitsPerPixel` (1, 4, 8, 16, 24 or
// 32); false when the clipboard could not be opened or written.
bool PutClipboardBitmap(const images::Bitmap& picture, int bitsPerPixel);

// The clipboard's bitmap; false when it holds none (or is held by another
// program).
bool ReadClipboardBitmap(images::Bitmap& picture);

}  // namespace orba::automation
