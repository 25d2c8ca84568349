/*
 * Carries out CHKIMG, SAVEIMG and PEEKCOLOR. Each works out an area, either in screen coordinates
 * or relative to the calling thread's origin window, captures it with CaptureArea, and then
 * searches it, saves it or reads one pixel. ChkImg clips the corners to the window or desktop,
 * fetches the wanted image from the cache, and shifts the hits back into script coordinates.
 * SaveImg writes to the clipboard when no file is named; otherwise it writes a BMP or JPEG under
 * the name SavedFileName settles, retrying failed writes. PeekColor reads one pixel from the
 * screen or from the clipboard's bitmap.
 */
#include "engine/automation/images/screen_images.h"

#include <windows.h>

#include <algorithm>

#include "engine/automation/direct_input.h"
#include "engine/automation/images/capture_area.h"
#include "engine/automation/images/clipboard_bitmap.h"
#include "engine/automation/mouse_input.h"
#include "engine/common/string_helpers.h"
#include "engine/automation/window_geometry.h"
#include "engine/images/bmp_file.h"
#include "engine/images/jpeg_file.h"
#include "engine/platform/platform.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

// The calling thread's origin window (MOUSEORG), 0 for the screen; in
// direct mode the raw handle it holds.
WindowHandle OriginWindow(AutomationState& state, int threadNumber) {
  const ThreadRecord& record = state.thread(threadNumber);
  if (record.mouseOriginWindow == 0) return 0;
  // A raw handle whose window has been destroyed gives 0, which the callers treat as a missing
  // window.
  if (record.mouseOriginMode == 2) {
    const WindowHandle raw = static_cast<WindowHandle>(record.mouseOriginWindow);
    return IsWindow(H(raw)) ? raw : 0;
  }
  return state.ids().WindowOfId(record.mouseOriginWindow, true);
}

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return std::clamp(v, lo, hi); }

}  // namespace

ChkImgOutcome ChkImg(AutomationState& state, images::ImageCache& cache, int threadNumber, const ChkImgArgs& args) {
  ChkImgOutcome outcome;
  const ThreadRecord& record = state.thread(threadNumber);
  CaptureRequest capture;
  // Clamping to 2^40 keeps x2 - x1 + 1 and the later comparisons inside int64_t, whatever the
  // script passes.
  constexpr int64_t kFar = int64_t{1} << 40;
  int64_t x1 = Clamp(args.x1.value_or(0), -kFar, kFar), y1 = Clamp(args.y1.value_or(0), -kFar, kFar);
  int64_t x2 = Clamp(args.x2.value_or(0), -kFar, kFar), y2 = Clamp(args.y2.value_or(0), -kFar, kFar);
  // With a mouse origin, the corners are relative to the window: its client area for any mode
  // above 0, and its visible frame otherwise.
  if (record.mouseOriginWindow != 0) {
    const WindowHandle origin = OriginWindow(state, threadNumber);
    if (!origin || IsIconic(H(origin))) {
      outcome.status = ChkImgStatus::kWindowMissing;
      return outcome;
    }
    capture.window = origin;
    capture.client = record.mouseOriginMode > 0;
    int64_t width = 0, height = 0;
    if (capture.client) {
      RECT c{};
      GetClientRect(H(origin), &c);
      width = c.right;
      height = c.bottom;
    } else {
      const Rect frame = VisibleRect(origin);
      width = frame.width();
      height = frame.height();
    }
    x1 = std::max<int64_t>(x1, 0);
    y1 = std::max<int64_t>(y1, 0);
    // A right or bottom corner of 0, or one that is not beyond the first corner, means "to the
    // edge"; for example, x1=10 and x2=5 in a 200-wide client give x2=199.
    if (x2 == 0 || x2 <= x1) x2 = width - 1;
    if (y2 == 0 || y2 <= y1) y2 = height - 1;
    x2 = std::min(x2, width - 1);
    y2 = std::min(y2, height - 1);
    capture.source = record.mouseOriginOption;
  } else {
    // On the screen, omitted corners take the desktop's edges and given ones are clipped to it;
    // here a given 0 stays 0, unlike in a window.
    const Rect desk = DesktopRect();
    if (!args.x1) x1 = desk.left;
    if (!args.y1) y1 = desk.top;
    if (!args.x2) x2 = desk.right - 1;
    if (!args.y2) y2 = desk.bottom - 1;
    x1 = std::max<int64_t>(x1, desk.left);
    y1 = std::max<int64_t>(y1, desk.top);
    x2 = std::min<int64_t>(x2, desk.right - 1);
    y2 = std::min<int64_t>(y2, desk.bottom - 1);
    capture.source = kForeground;
  }
  capture.x = x1;
  capture.y = y1;
  // Both corners are included, so x1=10 and x2=19 give a width of 10.
  capture.width = x2 - x1 + 1;
  capture.height = y2 - y1 + 1;
  images::Bitmap picture;
  // An empty area is a failed capture (a width of 0 would mean "to the edge").
  if (capture.width <= 0 || capture.height <= 0 || !CaptureArea(state, capture, picture)) {
    outcome.status = ChkImgStatus::kCaptureFailed;
    return outcome;
  }

  // The resolved file name goes into every later outcome, so the caller can name the file in its
  // message.
  outcome.path = images::BitmapFileName(args.file);
  std::shared_ptr<const images::Bitmap> image;
  switch (cache.Get(outcome.path, image)) {
    case images::ImageCache::Status::kMissing: outcome.status = ChkImgStatus::kFileMissing; return outcome;
    case images::ImageCache::Status::kNotABitmap: outcome.status = ChkImgStatus::kNotABitmap; return outcome;
    case images::ImageCache::Status::kLoaded: break;
  }
  if (image->height > kMaxImageRows) {
    outcome.status = ChkImgStatus::kUnusableImage;
    return outcome;
  }

  images::SearchRequest request;
  // Transparency outside -2 to 5 is clamped to the nearer end.
  request.transparency = static_cast<int>(Clamp(args.transparency, -2, 5));
  request.tolerance = args.tolerance;
  // A negative number becomes wanted 0, the request for every hit; 0 and 1 both ask for the first
  // hit.
  request.wanted = args.number < 0 ? 0 : std::max<int64_t>(args.number, 1);
  request.maxHits = kMaxHits;
  images::SearchResult found = images::FindImage(picture, *image, request);
  // FindImage reports positions inside the capture, so the area's corner is added back; a hit at
  // (3,4) in an area starting at (100,50) is reported at (103,54).
  for (images::Hit& hit : found.hits) {
    hit.x += static_cast<int>(x1);
    hit.y += static_cast<int>(y1);
  }
  outcome.hits = std::move(found.hits);
  // Overflow is reported only when every hit was asked for; a search for the n-th hit stays
  // kSearched.
  if (found.overflow && args.number < 0) outcome.status = ChkImgStatus::kHitOverflow;
  return outcome;
}

std::u16string SavedFileName(std::u16string name, bool jpeg) {
  // A trailing dot is dropped first, so "shot." becomes "shot.bmp".
  if (!name.empty() && name.back() == u'.') name.pop_back();
  const size_t slash = name.find_last_of(u"\\/");
  const size_t dot = name.find_last_of(u'.');
  std::u16string extension;
  // A dot only starts an extension when it comes after the last slash, so "dir.v2\shot" gets
  // ".bmp". The comparison ignores case, so "a.Jpeg" is kept for JPEG while "a.png" becomes
  // "a.png.jpg".
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) {
    extension = UpperCase(std::u16string_view(name).substr(dot));
  }
  if (jpeg) {
    if (extension != u".JPG" && extension != u".JPE" && extension != u".JPEG") name += u".jpg";
  } else if (extension != u".BMP") {
    name += u".bmp";
  }
  return name;
}

// A JPEG quality also maps to 24 here, and that is the depth the clipboard receives when SAVEIMG
// asks for JPEG without a file.
int BmpDepth(int64_t format) {
  switch (format) {
    case -32: return 32;
    case -16: return 16;
    case -8: return 8;
    case -4: return 4;
    case -1: return 1;
    default: return 24;
  }
}

SaveImgOutcome SaveImg(AutomationState& state, int threadNumber, const SaveImgArgs& args) {
  SaveImgOutcome outcome;
  AutomationHost& host = state.host();
  CaptureRequest capture;
  // An id that maps to no window fails the save, except an id of 0, which goes on without a window
  // and so captures the screen.
  if (args.id) {
    capture.window = state.ids().WindowOfId(*args.id, true);
    if (!capture.window && *args.id != 0) {  // a window that is gone: nothing to save
      outcome.status = SaveImgStatus::kCaptureFailed;
      return outcome;
    }
  }
  const Rect desk = DesktopRect();
  // Without a window, an omitted x or y starts at the desktop's corner, which can be negative with
  // several monitors; inside a window it starts at 0.
  capture.x = args.x.value_or(capture.window ? 0 : desk.left);
  capture.y = args.y.value_or(capture.window ? 0 : desk.top);
  capture.width = std::max<int64_t>(args.width, 0);
  capture.height = std::max<int64_t>(args.height, 0);
  // Areas 1 and 3 capture the client area; any other value captures the whole window.
  capture.client = args.area == 1 || args.area == 3;
  capture.source = args.source;
  images::Bitmap picture;
  bool captured = CaptureArea(state, capture, picture);
  // A background capture of a window gets one more try before the save fails.
  if (!captured && capture.window && capture.source == kBackground) captured = CaptureArea(state, capture, picture);
  if (!captured) {
    outcome.status = SaveImgStatus::kCaptureFailed;
    return outcome;
  }

  // Formats 1 to 100 are JPEG qualities; any other value writes a BMP at BmpDepth.
  const bool jpeg = args.format >= 1 && args.format <= 100;
  if (args.file.empty()) {
    // Up to 250 tries, 3 ms apart with messages pumped between, in case another program holds the
    // clipboard. Success returns kSaved with an empty file name.
    for (int attempt = 0; attempt < 250; ++attempt) {
      if (PutClipboardBitmap(picture, BmpDepth(args.format))) return outcome;
      host.SleepMs(3);
      PumpRounds(host, 2);
    }
    outcome.status = SaveImgStatus::kSaveFailed;
    return outcome;
  }
  outcome.file = SavedFileName(args.file, jpeg);
  const std::string bytes = jpeg ? images::EncodeJpeg(picture, static_cast<int>(args.format))
                                 : images::EncodeBmp(picture, BmpDepth(args.format));
  if (bytes.empty()) {
    outcome.status = SaveImgStatus::kSaveFailed;
    return outcome;
  }
  // Up to 16 writes, 100 ms apart; a stop request ends the retries early, and the save then fails.
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (attempt > 0) {
      host.SleepMs(100);
      PumpRounds(host, 2);
    }
    if (platform::WriteWholeFile(outcome.file, bytes)) return outcome;
    if (host.StopRequested()) break;
  }
  outcome.status = SaveImgStatus::kSaveFailed;
  return outcome;
}

int64_t PeekColor(AutomationState& state, int threadNumber, int64_t x, int64_t y, int64_t kind, bool clipboard) {
  const Rect desk = DesktopRect();
  // A point off the desktop gives -1 before anything is read, even when the clipboard is the
  // source.
  if (x < desk.left || y < desk.top || x >= desk.right || y >= desk.bottom) return -1;
  AutomationHost& host = state.host();
  uint32_t pixel = 0;
  if (clipboard) {
    images::Bitmap picture;
    bool read = false;
    // Up to 250 reads, 3 ms apart, because another program may have the clipboard open.
    for (int attempt = 0; attempt < 250 && !(read = ReadClipboardBitmap(picture)); ++attempt) host.SleepMs(3);
    if (!read || x >= picture.width || y >= picture.height || x < 0 || y < 0) return -1;
    pixel = picture.at(static_cast<int>(x), static_cast<int>(y));
  } else {
    const ThreadRecord& record = state.thread(threadNumber);
    CaptureRequest capture;
    capture.x = x;
    capture.y = y;
    capture.width = capture.height = 1;
    capture.source = kForeground;
    if (record.mouseOriginWindow != 0) {
      capture.window = OriginWindow(state, threadNumber);
      if (!capture.window) return -1;
      capture.client = record.mouseOriginMode > 0;
      // Of the origin's options only the background one is kept; every other option is captured as
      // foreground.
      capture.source = record.mouseOriginOption == kBackground ? kBackground : kForeground;
    }
    images::Bitmap picture;
    // A failed read is tried again twice, after a pause that lets the
    // windows paint.
    bool read = CaptureArea(state, capture, picture);
    for (int retry = 0; retry < 2 && !read && !host.StopRequested(); ++retry) {
      host.SleepMs(200);
      PumpRounds(host, 80);
      read = CaptureArea(state, capture, picture);
    }
    if (!read) return -1;
    pixel = picture.at(0, 0);
  }
  // Kind 0 and any unknown kind give the script's BGR value, while kColourRgb gives the pixel's
  // own colour bits.
  const uint32_t bgr = images::ScriptColourOfPixel(pixel);
  switch (kind) {
    case kColourRgb: return pixel & images::kColourBits;
    case kColourRed: return images::RedOf(pixel);
    case kColourGreen: return images::GreenOf(pixel);
    case kColourBlue: return images::BlueOf(pixel);
    default: return bgr;
  }
}

}  // namespace orba::automation
