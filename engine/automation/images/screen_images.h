// CHKIMG, SAVEIMG and PEEKCOLOR on the automation state: where the area
// lies (the mouse origin of the calling thread), the capture, the search or
// the saving. They report what happened; the built-ins turn that into
// script values and messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/automation/automation_state.h"
#include "engine/images/image_cache.h"
#include "engine/images/image_search.h"

namespace orba::automation {

// The most rows an image to look for may have.
inline constexpr int kMaxImageRows = 1081;
inline constexpr int kMaxHits = 4096;

struct ChkImgArgs {
  std::u16string file;
  int64_t transparency = 0;
  std::optional<int64_t> x1, y1, x2, y2;  // the area, corners included; omitted: the whole
  int64_t number = 0;                     // n: the n-th hit (0 is 1); negative: every hit
  uint32_t tolerance = 0;                 // below 0xFFFFFF (the caller checks)
};

enum class ChkImgStatus {
  kSearched,        // hits holds what was found (perhaps nothing)
  kWindowMissing,   // the origin window is gone or minimised: nothing done
  kCaptureFailed,
  kFileMissing,     // path names the file that is not there
  kNotABitmap,      // path names the file that is no BMP
  kUnusableImage,   // the image cannot be prepared (too many rows)
  kHitOverflow,     // every hit was asked for and there were more than kMaxHits
};

struct ChkImgOutcome {
  ChkImgStatus status = ChkImgStatus::kSearched;
  std::u16string path;
  std::vector<images::Hit> hits;  // in the script's coordinates (screen or origin window)
};

ChkImgOutcome ChkImg(AutomationState& state, images::ImageCache& cache, int threadNumber, const ChkImgArgs& args);

struct SaveImgArgs {
  std::u16string file;              // empty: the clipboard
  std::optional<int64_t> id;        // the window, when given
  std::optional<int64_t> x, y;
  int64_t width = 0, height = 0;    // 0: to the edge
  int64_t area = 0;                 // 1 or 3: the client area
  int64_t format = 0;               // -32 ... -1: BMP depth; 1 ... 100: JPEG quality
  int64_t source = 0;               // MORG_FORE, MORG_BACK, or chosen
};

enum class SaveImgStatus { kSaved, kCaptureFailed, kSaveFailed };

struct SaveImgOutcome {
  SaveImgStatus status = SaveImgStatus::kSaved;
  std::u16string file;  // the name written (with the extension added)
};

SaveImgOutcome SaveImg(AutomationState& state, int threadNumber, const SaveImgArgs& args);

// The file name SAVEIMG writes: a trailing "." dropped, ".bmp" or ".jpg"
// added unless the name has a fitting extension.
std::u16string SavedFileName(std::u16string name, bool jpeg);
// The bits per pixel of a BMP format argument (24 for anything else).
int BmpDepth(int64_t format);

// PEEKCOLOR's kinds.
enum ColourKind : int64_t { kColourBgr = 0, kColourRgb = 3, kColourRed = 4, kColourGreen = 5, kColourBlue = 6 };

// PEEKCOLOR (x, y, kind, clipboard): the colour, or -1.
int64_t PeekColor(AutomationState& state, int threadNumber, int64_t x, int64_t y, int64_t kind, bool clipboard);

}  // namespace orba::automation
