// JPEG files, encoded by the system's imaging library (GDI+).
#pragma once

#include <string>

#include "engine/images/bitmap.h"

namespace orba::automation {

// The JPEG file of `picture` at `quality` (1 to 100); false when the
// system cannot encode it.
bool EncodeJpeg(const images::Bitmap& picture, int quality, std::string& bytes);

// Decodes any picture file the system reads (JPEG, PNG, BMP, ...); for
// tests that read back what SAVEIMG wrote.
bool DecodePictureFile(const std::string& bytes, images::Bitmap& picture);

}  // namespace orba::automation
