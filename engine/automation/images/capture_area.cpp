#include "engine/automation/images/capture_area.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "engine/automation/mouse_input.h"
#include "engine/automation/window_geometry.h"
#include "engine/automation/window_search.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

// Reads the w x h picture at (x, y) of `dc` into `picture` (one copy, into
// our own memory, top-down 32-bit).
bool ReadPixels(HDC source, int x, int y, int w, int h, images::Bitmap& picture) {
  HDC memory = CreateCompatibleDC(source);
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(source, w, h) : nullptr;
  bool ok = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, w, h, source, x, y, SRCCOPY | CAPTUREBLT) != FALSE;
    SelectObject(memory, old);
    if (ok) {
      images::Bitmap out(w, h);
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof info.bmiHeader;
      info.bmiHeader.biWidth = w;
      info.bmiHeader.biHeight = -h;  // top-down
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      ok = GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), out.pixels.data(), &info, DIB_RGB_COLORS) == h;
      if (ok) picture = std::move(out);
    }
    DeleteObject(bitmap);
  }
  if (memory) DeleteDC(memory);
  return ok;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

bool Touches(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether the screen area of `window` is hidden in part: off the desktop
// (unless maximised), or touched by a window above it in the z-order.
bool PartlyHidden(AutomationState& state, HWND window, const RECT& area) {
  const Rect desk = DesktopRect();
  const bool maximised = IsZoomed(window) != FALSE;
  if (!maximised && (area.left < desk.left || area.top < desk.top || area.right > desk.right || area.bottom > desk.bottom))
    return true;
  HWND from = window;
  if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_MDICHILD) from = H(TopLevelOf(state, WindowHandle(window), false));
  for (HWND above = GetWindow(from, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
    if (!IsWindowVisible(above) || WindowHandle(above) == state.host().StopWindow()) continue;
    const Rect r = VisibleRect(WindowHandle(above));
    if (r.width() <= 0 || r.height() <= 0) continue;
    if (GetWindowTextLengthW(above) == 0) {
      const std::wstring name = ClassOf(above);
      if (_wcsicmp(name.c_str(), L"SysShadow") == 0 || _wcsicmp(name.c_str(), L"tooltips_class32") == 0) continue;
    }
    const LONG_PTR ex = GetWindowLongPtrW(above, GWL_EXSTYLE);
    if (maximised && (ex & WS_EX_TOPMOST) && (ex & WS_EX_TOOLWINDOW)) continue;
    if (Touches(RECT{r.left, r.top, r.right, r.bottom}, area)) return true;
  }
  return false;
}

constexpr UINT kRenderFullContent = 2;  // PW_RENDERFULLCONTENT: composed content too

// `window` paints itself (PrintWindow with `flags`) into a new w x h bitmap,
// which is copied to `target` at (x, y).
bool PrintCopy(HWND window, UINT flags, HDC screen, int w, int h, HDC target, int x, int y) {
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(screen, w, h) : nullptr;
  bool ok = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = PrintWindow(window, memory, flags) != FALSE && BitBlt(target, x, y, w, h, memory, 0, 0, SRCCOPY) != FALSE;
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  if (memory) DeleteDC(memory);
  return ok;
}

// The window paints itself into a bitmap, from which the area (relative to
// the window's rectangle, or to its client area in client mode) is taken.
// An area inside the client area needs only the client area painted. For
// the whole window, the client area is painted once more on its own and put
// in its place: where PrintWindow works through WM_PRINT, the window's
// WM_PRINTCLIENT paints at the bitmap's origin, over the frame.
bool PaintedPixels(HWND window, bool client, int x, int y, int w, int h, images::Bitmap& picture) {
  RECT frame{}, inner{};
  if (!GetWindowRect(window, &frame) || !GetClientRect(window, &inner)) return false;
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  const int cx = origin.x - frame.left, cy = origin.y - frame.top;  // the client area in the window's bitmap
  const int cw = inner.right, ch = inner.bottom;
  const bool clientOnly = client || (x >= cx && y >= cy && x + w <= cx + cw && y + h <= cy + ch);
  if (clientOnly && !client) {
    x -= cx;
    y -= cy;
  }
  const int bw = clientOnly ? cw : frame.right - frame.left, bh = clientOnly ? ch : frame.bottom - frame.top;
  if (bw <= 0 || bh <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(screen, bw, bh) : nullptr;
  bool ok = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = PrintWindow(window, memory, (clientOnly ? PW_CLIENTONLY : 0) | kRenderFullContent) != FALSE;
    if (ok && !clientOnly && cw > 0 && ch > 0)
      ok = PrintCopy(window, PW_CLIENTONLY | kRenderFullContent, screen, cw, ch, memory, cx, cy);
    if (ok) ok = ReadPixels(memory, x, y, w, h, picture);
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

}  // namespace

bool CaptureArea(AutomationState& state, const CaptureRequest& request, images::Bitmap& picture) {
  const Rect desk = DesktopRect();
  HWND window = H(request.window);
  bool client = request.client;
  int64_t x = request.x, y = request.y, w = request.width, h = request.height;
  Rect frame = desk;  // the area's frame of reference, in screen coordinates
  if (window) {
    if (!IsWindow(window)) return false;
    // A window inside another is captured as part of its top-level window.
    const HWND top = H(TopLevelOf(state, request.window, true));
    const Rect own = VisibleRect(request.window);
    POINT origin{own.left, own.top};
    if (client) {
      origin = POINT{0, 0};
      ClientToScreen(window, &origin);
    }
    if (top && top != window) {
      const Rect topFrame = VisibleRect(WindowHandle(top));
      x += origin.x - topFrame.left;
      y += origin.y - topFrame.top;
      if (w == 0) w = own.right - (origin.x + request.x);
      if (h == 0) h = own.bottom - (origin.y + request.y);
      window = top;
      client = false;
    }
    if (client) {
      RECT c{};
      GetClientRect(window, &c);
      frame = Rect{origin.x, origin.y, origin.x + c.right, origin.y + c.bottom};
    } else {
      frame = VisibleRect(WindowHandle(window));
    }
  }
  if (w == 0) w = frame.width() - x;
  if (h == 0) h = frame.height() - y;
  w = std::min<int64_t>(w, desk.width());
  h = std::min<int64_t>({h, int64_t{desk.height()}, int64_t{kMaxCaptureRows}});
  if (w <= 0 || h <= 0 || x < -(int64_t{1} << 30) || y < -(int64_t{1} << 30) || x > (int64_t{1} << 30) ||
      y > (int64_t{1} << 30))
    return false;
  const int ix = static_cast<int>(x), iy = static_cast<int>(y), iw = static_cast<int>(w), ih = static_cast<int>(h);

  bool background = request.source == kBackground;
  if (window && request.source != kForeground && request.source != kBackground &&
      _wcsicmp(ClassOf(window).c_str(), L"ApplicationFrameWindow") == 0) {
    const RECT area{frame.left + ix, frame.top + iy, frame.left + ix + iw, frame.top + iy + ih};
    background = PartlyHidden(state, window, area);
  }
  if (window && background) {
    int bx = ix, by = iy;
    if (!client) {  // the bitmap holds the whole window, its invisible frame too
      const FrameSize m = FrameMargins(WindowHandle(window));
      bx += m.width / 2;
      by += m.height - m.width / 2;
    }
    return PaintedPixels(window, client, bx, by, iw, ih, picture);
  }
  // Foreground: what the screen shows, limited to the desktop.
  const int sx = frame.left + ix, sy = frame.top + iy;
  if (sx < desk.left || sy < desk.top || sx + iw > desk.right || sy + ih > desk.bottom) {
    const int left = std::max(sx, desk.left), top = std::max(sy, desk.top);
    const int right = std::min(sx + iw, desk.right), bottom = std::min(sy + ih, desk.bottom);
    if (right <= left || bottom <= top) return false;
  }
  HDC screen = GetDC(nullptr);
  const bool ok = screen && ReadPixels(screen, sx, sy, iw, ih, picture);
  if (screen) ReleaseDC(nullptr, screen);
  return ok;
}

}  // namespace orba::automation
