// ImageBoard: a window that paints known pictures at known places and logs
// them (README.md). Not shipped; the image tests start it.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "engine/images/bmp_file.h"
#include "tests/targets/image_board/board_window.h"

namespace {

using namespace orba::image_board;

// Opened for appending, so lines from several runs accumulate. It stays null if the open fails,
// and Log then writes nothing.
FILE* logFile = nullptr;

// Each line is flushed at once, so a test reading the file sees it while the board still runs.
void Log(const std::string& line) {
  if (!logFile) return;
  std::fputs((line + "\n").c_str(), logFile);
  std::fflush(logFile);
}

std::string Hex(uintptr_t v) {
  char text[32];
  // Handles are logged as upper-case hex with a 0x prefix, e.g. 0x1A2B.
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
  return text;
}

// Searching starts at the fourth argument, after the program name, log path and folder. The first
// match wins, so "/x=250" yields "250".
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

// Creates or truncates the file. A path that cannot be opened is skipped silently.
void WriteFile(const std::wstring& path, const std::string& bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 3) return 2;
  logFile = _wfopen(argv[1], L"ab");
  // File names are appended directly, so the folder must end in a path separator.
  const std::wstring folder = argv[2];
  const std::wstring title = Option(argc, argv, L"title", L"Image Board");
  const int x = _wtoi(Option(argc, argv, L"x", L"100").c_str()), y = _wtoi(Option(argc, argv, L"y", L"100").c_str());
  const int exitAfter = _wtoi(Option(argc, argv, L"exitafter", L"0").c_str());
  const bool cover = Flag(argc, argv, L"cover");
  Log("START pid=" + std::to_string(GetCurrentProcessId()));

  // The pictures a test looks for, as files, and the board that shows them.
  WriteFile(folder + L"pattern.bmp", orba::images::EncodeBmp(Pattern(0), 24));
  WriteFile(folder + L"framed.bmp", orba::images::EncodeBmp(Framed(), 24));
  // A single column of 1082 white pixels.
  WriteFile(folder + L"tall.bmp", orba::images::EncodeBmp(orba::images::Bitmap(1, 1082, orba::images::Rgb(255, 255, 255)), 24));
  const Board board = MakeBoard();
  for (const std::string& line : board.placed) Log(line);

  HWND window = CreateBoardWindow(board.picture, title, x, y);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  // The client origin in screen coordinates goes into READY, so a test can map the board's logged
  // positions to the screen.
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  if (cover) Log("COVER hwnd=" + Hex(reinterpret_cast<uintptr_t>(CreateCover(window))));
  // Pending GDI drawing of this thread is flushed before READY is logged.
  GdiFlush();
  Log("READY hwnd=" + Hex(reinterpret_cast<uintptr_t>(window)) + " client=" + std::to_string(origin.x) + "," +
      std::to_string(origin.y));
  // With /exitafter the window destroys itself after that many milliseconds, which ends the loop
  // below.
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
