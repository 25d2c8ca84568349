// Picture files decoded by the system's imaging library (GDI+), for tests
// that read back what the engine wrote with a decoder that is not ours.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <mutex>
#include <string>

#include "engine/images/bitmap.h"

namespace orba::testing {

// Any picture file the system reads (JPEG, BMP of any depth, PNG, ...) as
// 32-bit pixels; false when it cannot.
inline bool DecodeWithSystem(const std::string& bytes, images::Bitmap& picture) {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  });
  if (bytes.empty() || !started) return false;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!memory) return false;
  std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);
  IStream* stream = nullptr;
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
      if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppRGB,
                          &data) == Gdiplus::Ok) {
        bitmap.UnlockBits(&data);
        for (uint32_t& p : out.pixels) p &= images::kColourBits;
        picture = std::move(out);
        ok = true;
      }
    }
  }
  stream->Release();
  return ok;
}

}  // namespace orba::testing
