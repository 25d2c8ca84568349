// ImageBoard: a window that paints known pictures at known places and logs
// them (README.md). Not shipped; the image tests start it.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/images/bitmap.h"
#include "engine/images/bmp_file.h"

namespace {

using orba::images::Bitmap;
using orba::images::Rgb;

constexpr int kBoardWidth = 400, kBoardHeight = 300;

FILE* logFile = nullptr;
Bitmap board;  // what the client area shows

void Log(const std::string& line) {
  if (!logFile) return;
  std::fputs((line + "\n").c_str(), logFile);
  std::fflush(logFile);
}

std::string Hex(uintptr_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
  return text;
}

Bitmap Pattern(int lift) {
  Bitmap p(24, 16);
  for (int v = 0; v < 16; ++v)
    for (int u = 0; u < 24; ++u) p.at(u, v) = Rgb(40 + 8 * u + lift, 30 + 12 * v + lift, (u * v * 7) % 200 + 20 + lift);
  return p;
}

Bitmap Framed() {
  Bitmap f(20, 20, Rgb(255, 0, 255));
  for (int v = 3; v < 17; ++v)
    for (int u = 3; u < 17; ++u) f.at(u, v) = Rgb(10 * u, 200 - 5 * v, 90);
  return f;
}

void Place(const Bitmap& picture, int x, int y, const char* name, uint32_t transparent = 0xFFFFFFFF) {
  for (int v = 0; v < picture.height; ++v)
    for (int u = 0; u < picture.width; ++u) {
      const uint32_t p = picture.at(u, v);
      board.at(x + u, y + v) = p == transparent ? Rgb(255, 255, 255) : p;
    }
  if (name) Log(std::string("PICTURE name=") + name + " x=" + std::to_string(x) + " y=" + std::to_string(y));
}

void Swatch(uint32_t colour, int x, int y, const char* name) {
  Place(Bitmap(20, 20, colour), x, y, nullptr);
  Log(std::string("SWATCH colour=") + name + " x=" + std::to_string(x) + " y=" + std::to_string(y));
}

void PaintBoard(HDC dc, int x = 0, int y = 0) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = board.width;
  info.bmiHeader.biHeight = -board.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(board.width), static_cast<DWORD>(board.height), 0, 0, 0,
                    static_cast<UINT>(board.height), board.pixels.data(), &info, DIB_RGB_COLORS);
}

LRESULT CALLBACK BoardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      PaintBoard(dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: PaintBoard(reinterpret_cast<HDC>(wParam)); return 0;
    case WM_PRINT: {
      // Wine's PrintWindow asks for the frame and the children but not for
      // the client area (no PRF_CLIENT): the board paints it all the same,
      // below its frame when the frame is drawn too.
      HDC dc = reinterpret_cast<HDC>(wParam);
      if (!(lParam & PRF_NONCLIENT)) {
        PaintBoard(dc);
        return 0;
      }
      DefWindowProcW(window, WM_PRINT, wParam, lParam & ~PRF_CLIENT);
      RECT frame;
      GetWindowRect(window, &frame);
      POINT origin{0, 0};
      ClientToScreen(window, &origin);
      PaintBoard(dc, origin.x - frame.left, origin.y - frame.top);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK CoverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(window, &r);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(reinterpret_cast<HDC>(wParam), &r, grey);
    DeleteObject(grey);
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

std::wstring Option(int argc, wchar_t** argv, const wchar_t* name, const wchar_t* fallback) {
  const std::wstring prefix = std::wstring(L"/") + name + L"=";
  for (int i = 3; i < argc; ++i)
    if (std::wstring(argv[i]).rfind(prefix, 0) == 0) return std::wstring(argv[i]).substr(prefix.size());
  return fallback;
}

bool Flag(int argc, wchar_t** argv, const wchar_t* name) {
  for (int i = 3; i < argc; ++i)
    if (std::wstring(argv[i]) == std::wstring(L"/") + name) return true;
  return false;
}

void WriteFile(const std::wstring& path, const std::string& bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 3) return 2;
  logFile = _wfopen(argv[1], L"ab");
  const std::wstring folder = argv[2];
  const std::wstring title = Option(argc, argv, L"title", L"Image Board");
  const int x = _wtoi(Option(argc, argv, L"x", L"100").c_str()), y = _wtoi(Option(argc, argv, L"y", L"100").c_str());
  const int exitAfter = _wtoi(Option(argc, argv, L"exitafter", L"0").c_str());
  const bool cover = Flag(argc, argv, L"cover");
  Log("START pid=" + std::to_string(GetCurrentProcessId()));

  // The pictures a test looks for, as files, and the board that shows them.
  WriteFile(folder + L"pattern.bmp", orba::images::EncodeBmp(Pattern(0), 24));
  WriteFile(folder + L"framed.bmp", orba::images::EncodeBmp(Framed(), 24));
  board = Bitmap(kBoardWidth, kBoardHeight, Rgb(255, 255, 255));
  Place(Pattern(0), 20, 30, "pattern");
  Place(Pattern(0), 300, 30, "pattern");
  Place(Pattern(0), 40, 200, "pattern");
  Place(Pattern(2), 150, 120, "near");
  Place(Framed(), 250, 200, "framed", Rgb(255, 0, 255));
  Swatch(Rgb(255, 0, 0), 340, 100, "red");
  Swatch(Rgb(0, 255, 0), 340, 130, "green");
  Swatch(Rgb(0, 0, 255), 340, 160, "blue");

  WNDCLASSW wc{};
  wc.lpfnWndProc = BoardProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = L"OrbaImageBoard";
  RegisterClassW(&wc);
  wc.lpfnWndProc = CoverProc;
  wc.lpszClassName = L"OrbaBoardCover";
  RegisterClassW(&wc);

  RECT frame{0, 0, kBoardWidth, kBoardHeight};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowW(L"OrbaImageBoard", title.c_str(), WS_OVERLAPPEDWINDOW, x, y, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  if (cover) {
    HWND over = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"OrbaBoardCover", L"Board Cover", WS_POPUP | WS_VISIBLE,
                                origin.x, origin.y, kBoardWidth, kBoardHeight, nullptr, nullptr, instance, nullptr);
    UpdateWindow(over);
    Log("COVER hwnd=" + Hex(reinterpret_cast<uintptr_t>(over)));
  }
  GdiFlush();
  Log("READY hwnd=" + Hex(reinterpret_cast<uintptr_t>(window)) + " client=" + std::to_string(origin.x) + "," +
      std::to_string(origin.y));
  if (exitAfter > 0) SetTimer(window, 1, static_cast<UINT>(exitAfter), [](HWND w, UINT, UINT_PTR, DWORD) { DestroyWindow(w); });

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  Log("QUIT");
  if (logFile) std::fclose(logFile);
  LocalFree(argv);
  return 0;
}
