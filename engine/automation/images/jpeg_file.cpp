/*
 * Encodes bitmaps to JPEG and decodes picture files through GDI+, which StartImaging starts once
 * per process before either codec runs. EncodeJpeg wraps the bitmap's 32-bit rows in a GDI+
 * bitmap, saves it into a memory stream and copies the stream's bytes out. DecodePictureFile
 * copies its input into moveable memory, loads a GDI+ bitmap from a stream on that memory and
 * reads the pixels back into an engine bitmap. Both return false on failure and then leave their
 * output untouched.
 */
#include "engine/automation/images/jpeg_file.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <mutex>

namespace orba::automation {
namespace {

// GDI+ is started once for the process and left running.
bool StartImaging() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // A failed start stays failed, because call_once does not run the lambda again, so every later
    // call returns false.
    started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  });
  return started;
}

// Finds the CLSID of the encoder whose MIME type is image/jpeg, and returns false when GDI+ lists
// no such encoder.
bool JpegEncoder(CLSID& clsid) {
  UINT count = 0, size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  // GetImageEncoders fills a single block of `size` bytes, holding the ImageCodecInfo array
  // followed by the strings it points to, so the buffer is sized in bytes rather than by count.
  std::string buffer(size, '\0');
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, L"image/jpeg") == 0) {
      clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

}  // namespace

bool EncodeJpeg(const images::Bitmap& picture, int quality, std::string& bytes) {
  CLSID encoder;
  if (picture.empty() || !StartImaging() || !JpegEncoder(encoder)) return false;
  // The 32-bit rows as they are; the unused byte is not read (no alpha).
  Gdiplus::Bitmap bitmap(picture.width, picture.height, picture.width * 4, PixelFormat32bppRGB,
                         reinterpret_cast<BYTE*>(const_cast<uint32_t*>(picture.pixels.data())));
  IStream* stream = nullptr;
  // With TRUE the stream frees its memory on Release, so the JPEG bytes must be copied out before
  // the stream is released at the end.
  if (CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK) return false;
  // GDI+ reads the quality as a LONG through the parameter's Value pointer, so `value` must stay
  // alive until Save returns.
  ULONG value = static_cast<ULONG>(quality);
  Gdiplus::EncoderParameters parameters;
  parameters.Count = 1;
  parameters.Parameter[0].Guid = Gdiplus::EncoderQuality;
  parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
  parameters.Parameter[0].NumberOfValues = 1;
  parameters.Parameter[0].Value = &value;
  bool ok = bitmap.Save(stream, &encoder, &parameters) == Gdiplus::Ok;
  if (ok) {
    HGLOBAL memory = nullptr;
    ok = GetHGlobalFromStream(stream, &memory) == S_OK;
    STATSTG stat{};
    // The stream's memory block can be larger than what was written, so Stat's cbSize gives the
    // JPEG's true length.
    ok = ok && stream->Stat(&stat, STATFLAG_NONAME) == S_OK;
    const void* data = ok ? GlobalLock(memory) : nullptr;
    if (data) {
      bytes.assign(static_cast<const char*>(data), static_cast<size_t>(stat.cbSize.QuadPart));
      GlobalUnlock(memory);
    }
    ok = data != nullptr;
  }
  stream->Release();
  return ok;
}

bool DecodePictureFile(const std::string& bytes, images::Bitmap& picture) {
  if (bytes.empty() || !StartImaging()) return false;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!memory) return false;
  std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);
  IStream* stream = nullptr;
  // If no stream was made, the memory was never handed over and is freed here; otherwise Release
  // frees it.
  if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK) {
    GlobalFree(memory);
    return false;
  }
  bool ok = false;
  {
    Gdiplus::Bitmap bitmap(stream);
    const int w = static_cast<int>(bitmap.GetWidth()), h = static_cast<int>(bitmap.GetHeight());
    if (bitmap.GetLastStatus() == Gdiplus::Ok && w > 0 && h > 0) {
      images::Bitmap out(w, h);
      Gdiplus::Rect all(0, 0, w, h);
      Gdiplus::BitmapData data{};
      data.Width = static_cast<UINT>(w);
      data.Height = static_cast<UINT>(h);
      data.Stride = w * 4;
      data.PixelFormat = PixelFormat32bppRGB;
      data.Scan0 = out.pixels.data();
      // ImageLockModeUserInputBuf makes LockBits convert the rows straight into `out`'s pixels at
      // w*4 bytes per row, and UnlockBits finishes that copy.
      if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppRGB,
                          &data) == Gdiplus::Ok) {
        bitmap.UnlockBits(&data);
        // Only the kColourBits of each pixel are kept, because the fourth byte of
        // PixelFormat32bppRGB carries no colour.
        for (uint32_t& p : out.pixels) p &= images::kColourBits;
        picture = std::move(out);
        ok = true;
      }
    }
  }
  stream->Release();
  return ok;
}

}  // namespace orba::automation
