/*
 * Builds the board picture in memory by copying pictures and colour swatches onto a white 400 ×
 * 300 bitmap, recording one log line per placement. It then shows that bitmap in a window that
 * paints it unscaled at its top-left corner. The window finds the picture through its user data,
 * which is set from the creation parameter at WM_NCCREATE. The same painting serves WM_PAINT and
 * WM_PRINTCLIENT, so PrintWindow captures match the screen. A grey topmost popup can be laid over
 * the client area, and each window class is registered on first use.
 */
#include "tests/targets/image_board/board_window.h"

namespace orba::image_board {
namespace {

using images::Bitmap;
using images::Rgb;

// The pixels are passed as 32 bits each, so picture.pixels must hold width × height values.
void PaintPicture(HDC dc, const Bitmap& picture) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(picture.width), static_cast<DWORD>(picture.height), 0, 0, 0,
                    static_cast<UINT>(picture.height), picture.pixels.data(), &info, DIB_RGB_COLORS);
}

LRESULT CALLBACK BoardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Until WM_NCCREATE stores it, the user data is zero, so picture is null and painting is
  // skipped.
  const auto* picture = reinterpret_cast<const Bitmap*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      // break rather than return, so DefWindowProcW still handles WM_NCCREATE and creation goes
      // on.
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (picture) PaintPicture(dc, *picture);
      EndPaint(window, &ps);
      return 0;
    }
    // What PrintWindow's WM_PRINT asks of the client area.
    case WM_PRINTCLIENT:
      if (picture) PaintPicture(reinterpret_cast<HDC>(wParam), *picture);
      return 0;
    // Reports the background as erased without drawing it, so only the picture is painted.
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK CoverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(window, &r);
    // The brush is made for each erase and deleted right after filling.
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(reinterpret_cast<HDC>(wParam), &r, grey);
    DeleteObject(grey);
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Registers only if the class is not yet known in this module, so several boards or covers can be
// created in one process.
void RegisterClassOnce(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSW wc{};
  if (GetClassInfoW(GetModuleHandleW(nullptr), name, &wc)) return;
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

// The picture must fit inside the board at (x, y). Pixels equal to transparent are written as
// white, so Framed at (250, 200) shows only its 14 × 14 core.
void Place(Board& board, const Bitmap& picture, int x, int y, const std::string& line, uint32_t transparent = 0xFFFFFFFF) {
  for (int v = 0; v < picture.height; ++v)
    for (int u = 0; u < picture.width; ++u) {
      const uint32_t p = picture.at(u, v);
      board.picture.at(x + u, y + v) = p == transparent ? Rgb(255, 255, 255) : p;
    }
  board.placed.push_back(line + " x=" + std::to_string(x) + " y=" + std::to_string(y));
}

}  // namespace

// At u = 0, v = 0 with lift 0 the pixel is (40, 30, 20). lift 2 gives (42, 32, 22), a near copy.
// The largest channel stays below 256.
Bitmap Pattern(int lift) {
  Bitmap p(24, 16);
  for (int v = 0; v < 16; ++v)
    for (int u = 0; u < 24; ++u) p.at(u, v) = Rgb(40 + 8 * u + lift, 30 + 12 * v + lift, (u * v * 7) % 200 + 20 + lift);
  return p;
}

// The core covers u and v from 3 to 16. At (3, 3) it is (30, 185, 90).
Bitmap Framed() {
  Bitmap f(20, 20, kFrameColour);
  for (int v = 3; v < 17; ++v)
    for (int u = 3; u < 17; ++u) f.at(u, v) = Rgb(10 * u, 200 - 5 * v, 90);
  return f;
}

// Later placements overwrite earlier ones where they overlap, and the log lines come out in
// placement order.
Board MakeBoard() {
  Board board;
  board.picture = Bitmap(kBoardWidth, kBoardHeight, Rgb(255, 255, 255));
  Place(board, Pattern(0), 20, 30, "PICTURE name=pattern");
  Place(board, Pattern(0), 300, 30, "PICTURE name=pattern");
  Place(board, Pattern(0), 40, 200, "PICTURE name=pattern");
  Place(board, Pattern(2), 150, 120, "PICTURE name=near");
  Place(board, Framed(), 250, 200, "PICTURE name=framed", kFrameColour);
  Place(board, Bitmap(20, 20, Rgb(255, 0, 0)), 340, 100, "SWATCH colour=red");
  Place(board, Bitmap(20, 20, Rgb(0, 255, 0)), 340, 130, "SWATCH colour=green");
  Place(board, Bitmap(20, 20, Rgb(0, 0, 255)), 340, 160, "SWATCH colour=blue");
  return board;
}

HWND CreateBoardWindow(const Bitmap& picture, const std::wstring& title, int x, int y, const wchar_t* className) {
  RegisterClassOnce(className, BoardProc);
  // AdjustWindowRect grows the frame so that the client area, not the outer window, is 400 × 300.
  RECT frame{0, 0, kBoardWidth, kBoardHeight};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  return CreateWindowW(className, title.c_str(), WS_OVERLAPPEDWINDOW, x, y, frame.right - frame.left,
                       frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr),
                       const_cast<Bitmap*>(&picture));
}

HWND CreateCover(HWND board) {
  RegisterClassOnce(L"OrbaBoardCover", CoverProc);
  POINT origin{0, 0};
  ClientToScreen(board, &origin);
  // Sized to the board constants at the board's client origin. WS_EX_TOOLWINDOW keeps it off the
  // taskbar.
  HWND cover = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"OrbaBoardCover", L"Board Cover", WS_POPUP | WS_VISIBLE,
                               origin.x, origin.y, kBoardWidth, kBoardHeight, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  // Paints at once, so the grey is drawn before the handle is returned.
  UpdateWindow(cover);
  return cover;
}

}  // namespace orba::image_board
