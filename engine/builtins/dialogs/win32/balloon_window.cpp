/*
 * Keeps one pop-up window per balloon and redraws it for each request. Show measures the text and
 * sizes the window to it, rebuilding the font, the clipping region and the layered style only when
 * the look or size differs from the request stored in shown_. The window procedure is swapped in
 * after creation: it refuses activation, skips erasing, and lets Paint draw everything from
 * shown_, width_ and height_. The destructor clears the user-data pointer before destroying the
 * window, so any message arriving during destruction goes to DefWindowProcW.
 */
#include "engine/builtins/dialogs/win32/balloon_window.h"

#include "engine/builtins/dialogs/balloon_model.h"
#include "engine/builtins/dialogs/win32/dialog_box.h"

namespace orba::builtins::dialogs {
namespace {

constexpr wchar_t kClassName[] = L"TFfukidsi";
constexpr UINT kTextFormat = DT_NOPREFIX | DT_EXPANDTABS | DT_LEFT;

void RegisterClassOnce() {
  // No background brush is given because Paint fills the whole client itself.
  RegisterBoxClass(kClassName, DefWindowProcW, nullptr);
}

// Compares every field except the text and the position; when all of them match, the font and
// region can be kept.
bool SameLook(const BalloonRequest& a, const BalloonRequest& b) {
  return a.shape == b.shape && a.fontPixels == b.fontPixels && a.fontName == b.fontName && a.colour == b.colour &&
         a.background == b.background && a.transparency == b.transparency && a.smooth == b.smooth;
}

}  // namespace

BalloonWindow::BalloonWindow(HWND owner, bool toolWindow) {
  RegisterClassOnce();
  const DWORD exStyle = WS_EX_TOPMOST | WS_EX_NOACTIVATE | (toolWindow ? WS_EX_TOOLWINDOW : 0);
  // With toolWindow the owner is the desktop window instead of `owner`.
  window_ = CreateWindowExW(exStyle, kClassName, L"", WS_POPUP, 0, 0, 10, 10, toolWindow ? GetDesktopWindow() : owner,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window_) return;
  // The pointer is stored before the procedure is swapped, so Procedure finds its object from the
  // first message it receives.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BalloonWindow::Procedure));
}

BalloonWindow::~BalloonWindow() {
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (font_) DeleteObject(font_);
}

void BalloonWindow::Show(const BalloonRequest& request) {
  if (!window_) return;
  // The first Show always counts as a change because no font exists yet.
  const bool lookChanged = !hasShown_ || !SameLook(request, shown_);
  if (lookChanged) {
    if (font_) DeleteObject(font_);
    font_ = MakeFont(request.fontName, request.fontPixels, request.smooth);
  }
  const SIZE label = MeasureText(font_, request.text, 0);
  // Adds 10 pixels of margin on each side, so a 100 × 16 text makes a 120 × 36 window.
  const int width = label.cx + 20;
  const int height = label.cy + 20;
  const bool sizeChanged = width != width_ || height != height_;
  // shown_ is updated before the repaint below because Paint reads it.
  shown_ = request;
  hasShown_ = true;
  width_ = width;
  height_ = height;

  if (lookChanged || sizeChanged) {
    // Shape 0 gets no region, so the window stays rectangular.
    const int shape = NormalizedShape(request.shape);
    HRGN region = nullptr;
    if (shape != 0) {
      const auto outline = BalloonOutline(shape, width, height);
      POINT points[7];
      for (size_t i = 0; i < outline.size(); ++i) points[i] = POINT{outline[i].x, outline[i].y};
      region = CreatePolygonRgn(points, 7, WINDING);
    }
    // The window owns the region from here on (null: no clipping).
    SetWindowRgn(window_, region, TRUE);
    const BalloonLook look = BalloonLookOf(request.colour, request.background, request.transparency);
    LONG_PTR exStyle = GetWindowLongPtrW(window_, GWL_EXSTYLE);
    if (look.kind == BalloonLook::Kind::kOpaque) {
      // An opaque look removes WS_EX_LAYERED, which an earlier translucent or keyed request may
      // have set.
      SetWindowLongPtrW(window_, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    } else {
      SetWindowLongPtrW(window_, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
      // Translucent applies one alpha value to the whole window; otherwise the window colour
      // becomes an invisible colour key.
      if (look.kind == BalloonLook::Kind::kTranslucent)
        SetLayeredWindowAttributes(window_, 0, static_cast<BYTE>(look.alpha), LWA_ALPHA);
      else
        SetLayeredWindowAttributes(window_, look.windowColour, 0, LWA_COLORKEY);
    }
  }
  // The position is applied on every call, even when nothing else changed, and the window is shown
  // without activating it.
  SetWindowPos(window_, HWND_TOPMOST, request.x, request.y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Painted now: the script may read the screen at its next statement.
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
}

LRESULT CALLBACK BalloonWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<BalloonWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Once the destructor has cleared the user data, messages go to the default procedure.
  if (!self) return DefWindowProcW(window, message, w, l);
  switch (message) {
    // Clicks don't activate the balloon, so the focus stays where it was.
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    // Returning nonzero skips erasing, since Paint fills the whole client anyway.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      self->Paint();
      return 0;
    default:
      return DefWindowProcW(window, message, w, l);
  }
}

void BalloonWindow::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  const BalloonRequest& r = shown_;
  const BalloonLook look = BalloonLookOf(r.colour, r.background, r.transparency);
  RECT all{0, 0, width_, height_};
  HBRUSH back = CreateSolidBrush(look.windowColour);
  FillRect(dc, &all, back);
  DeleteObject(back);
  const int shape = NormalizedShape(r.shape);
  if (shape != 0 && look.outline) {
    const auto outline = BalloonOutline(shape, width_, height_);
    POINT points[8];
    for (size_t i = 0; i < outline.size(); ++i) points[i] = POINT{outline[i].x, outline[i].y};
    // The first point is repeated at the end so that Polyline closes the outline.
    points[7] = points[0];
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polyline(dc, points, 8);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  // The text starts at the offset given for the shape and is clipped to the window's right and
  // bottom edges.
  const Point at = LabelOffset(shape);
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  // Only the low 24 bits form the COLORREF.
  SetTextColor(dc, static_cast<COLORREF>(r.colour & 0xFFFFFF));
  RECT text{at.x, at.y, width_, height_};
  DrawTextW(dc, Wide(r.text), static_cast<int>(r.text.size()), &text, kTextFormat);
  SelectObject(dc, oldFont);
  EndPaint(window_, &ps);
}

}  // namespace orba::builtins::dialogs
