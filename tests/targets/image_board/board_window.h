// ImageBoard's pictures and windows, shared by ImageBoard.exe and by the
// tests that host a board on a thread of their own process (what Wine does
// not do across processes: a window painting itself into another process's
// bitmap).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "engine/images/bitmap.h"

namespace orba::image_board {

inline constexpr int kBoardWidth = 400, kBoardHeight = 300;
// The colour of the framed picture's border (transparent for CHKIMG's
// corner modes); the board shows white there.
inline constexpr uint32_t kFrameColour = images::Rgb(255, 0, 255);

// 24 x 16, many colours; `lift` raises every channel (the near-duplicate).
images::Bitmap Pattern(int lift);
// 20 x 20: a core in a border of kFrameColour.
images::Bitmap Framed();

// What the client area shows, and one line per picture placed on it
// ("PICTURE name=pattern x=20 y=30", "SWATCH colour=red x=340 y=100").
struct Board {
  images::Bitmap picture;
  std::vector<std::string> placed;
};
Board MakeBoard();

// A board window of the window class `className` showing `picture` (which
// must outlive the window) at (x, y), client area kBoardWidth x kBoardHeight.
// It paints on WM_PAINT and WM_PRINTCLIENT, and ends its thread's message
// loop when it is destroyed. Not shown yet.
HWND CreateBoardWindow(const images::Bitmap& picture, const std::wstring& title, int x, int y,
                       const wchar_t* className = L"OrbaImageBoard");
// A grey, topmost tool window over the board's client area (shown).
HWND CreateCover(HWND board);

}  // namespace orba::image_board
