/*
 * Moves bitmaps between the engine's BMP codec and the clipboard's CF_DIB format, which is a BMP
 * file without its 14-byte file header. PutClipboardBitmap encodes a BMP file and hands everything
 * after that header to the clipboard. ReadClipboardBitmap rebuilds the header in front of the
 * clipboard's bytes so that the same decoder can read them. Once either function has opened the
 * clipboard, it closes it before returning.
 */
#include "engine/automation/images/clipboard_bitmap.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "engine/images/bmp_file.h"

namespace orba::automation {

namespace {
constexpr size_t kFileHeader = 14;  // a BMP file is a file header and a DIB
}

bool PutClipboardBitmap(const images::Bitmap& picture, int bitsPerPixel) {
  const std::string file = images::EncodeBmp(picture, bitsPerPixel);
  if (!OpenClipboard(nullptr)) return false;
  bool ok = false;
  if (EmptyClipboard()) {
    // The clipboard copy leaves out the file header, and SetClipboardData needs memory allocated
    // as moveable.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, file.size() - kFileHeader);
    if (void* bytes = memory ? GlobalLock(memory) : nullptr) {
      std::memcpy(bytes, file.data() + kFileHeader, file.size() - kFileHeader);
      GlobalUnlock(memory);
      // On success the system owns the memory, so it is only freed below when the data was not
      // set.
      ok = SetClipboardData(CF_DIB, memory) != nullptr;
    }
    if (!ok && memory) GlobalFree(memory);
  }
  CloseClipboard();
  return ok;
}

bool ReadClipboardBitmap(images::Bitmap& picture) {
  if (!IsClipboardFormatAvailable(CF_DIB) || !OpenClipboard(nullptr)) return false;
  bool ok = false;
  if (HANDLE data = GetClipboardData(CF_DIB)) {
    const size_t size = GlobalSize(data);
    if (const auto* bytes = static_cast<const char*>(GlobalLock(data))) {
      if (size >= sizeof(BITMAPINFOHEADER)) {
        // Rebuild the file header: the pixels follow the header, the colour
        // masks and the palette.
        BITMAPINFOHEADER header;
        std::memcpy(&header, bytes, sizeof header);
        // The palette has biClrUsed entries when that is set; otherwise 2^bitCount entries for 8
        // bits or fewer (256 for 8-bit), and none above 8 bits.
        size_t colours = header.biClrUsed ? header.biClrUsed : header.biBitCount <= 8 ? (size_t{1} << header.biBitCount) : 0;
        // Three 4-byte masks follow a plain 40-byte header when the compression is BI_BITFIELDS;
        // larger headers carry the masks inside themselves.
        size_t masks = header.biSize == sizeof header && header.biCompression == BI_BITFIELDS ? 12 : 0;
        std::string file(kFileHeader, '\0');
        file[0] = 'B';
        file[1] = 'M';
        // This is where the pixels start, stored at byte 10; for example, an 8-bit DIB with a
        // 40-byte header and 256 colours gives 14 + 40 + 1024 = 1078. The file-size field stays
        // zero.
        const uint32_t offset = static_cast<uint32_t>(kFileHeader + header.biSize + masks + colours * 4);
        std::memcpy(file.data() + 10, &offset, 4);
        file.append(bytes, size);
        ok = images::DecodeBmp(file, picture);
      }
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return ok;
}

}  // namespace orba::automation
