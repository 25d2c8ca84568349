// TFfukidsi: the balloon of FUKIDASI / BALLOON. A borderless topmost
// window that never takes the focus, painted with one text, cut to the
// outline of its shape, opaque, translucent or with an invisible
// background. One per script thread; it lives until an empty text hides
// it or its thread ends.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace orba::builtins::dialogs {

struct BalloonRequest {
  std::u16string text;
  int x = 0;
  int y = 0;
  int64_t shape = 0;
  int fontPixels = 12;      // the text's height
  std::u16string fontName;  // never empty here
  int64_t colour = 0;       // text colour 0x00BBGGRR
  int64_t background = 0;   // 0 or less: yellow
  int64_t transparency = 0;
  bool smooth = true;
};

class BalloonWindow {
 public:
  // `owner` null: a tool window owned by the desktop (OPTION FIXBALLOON).
  explicit BalloonWindow(HWND owner, bool toolWindow);
  ~BalloonWindow();
  BalloonWindow(const BalloonWindow&) = delete;
  BalloonWindow& operator=(const BalloonWindow&) = delete;

  // Shows the request, rebuilding the shape where the look or the size
  // changed.
  void Show(const BalloonRequest& request);
  HWND Handle() const { return window_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  void Paint();

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  BalloonRequest shown_;
  bool hasShown_ = false;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace orba::builtins::dialogs
