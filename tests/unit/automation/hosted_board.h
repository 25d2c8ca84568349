// ImageBoard's window hosted on a thread of the test process, with the grey
// cover window on demand. Under Wine a window cannot paint into a bitmap of
// another process (PrintWindow's WM_PRINT never reaches it), so background
// capture is tested on a board of our own process.
#pragma once

#include <windows.h>

#include <atomic>
#include <thread>

#include "engine/automation/automation_state.h"
#include "engine/automation/images/capture_area.h"
#include "tests/targets/image_board/board_window.h"
#include "tests/unit/automation/zoo_process.h"

namespace orba::testing {

class HostedBoard {
 public:
  // A board whose client area's top-left is near (x, y) on the screen,
  // of the window class `className`; shown and in front.
  explicit HostedBoard(int x, int y, const wchar_t* className = L"OrbaImageBoard") : board_(image_board::MakeBoard()) {
    thread_ = std::thread([this, x, y, className] {
      HWND window = image_board::CreateBoardWindow(board_.picture, L"Hosted Board", x, y, className);
      if (window) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
      }
      threadId_ = GetCurrentThreadId();
      window_.store(window);
      ready_.store(true);
      MSG msg;
      while (window && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == nullptr && msg.message == kCoverMessage) {
          cover_.store(image_board::CreateCover(window));
        } else if (msg.hwnd == nullptr && msg.message == kCloseMessage) {
          DestroyWindow(window);  // its WM_DESTROY ends this loop
        } else {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
      }
    });
    WaitUntil([this] { return ready_.load(); });
  }
  ~HostedBoard() {
    if (window_.load()) PostThreadMessageW(threadId_, kCloseMessage, 0, 0);
    thread_.join();
  }
  HostedBoard(const HostedBoard&) = delete;
  HostedBoard& operator=(const HostedBoard&) = delete;

  HWND window() const { return window_.load(); }
  automation::WindowHandle handle() const { return reinterpret_cast<automation::WindowHandle>(window_.load()); }
  const images::Bitmap& picture() const { return board_.picture; }

  // Puts the grey cover over the client area; true once the screen shows it.
  bool Cover(automation::AutomationState& state) {
    PostThreadMessageW(threadId_, kCoverMessage, 0, 0);
    return WaitUntil([this] { return cover_.load() != nullptr; }) &&
           WaitUntil([&] { return ScreenShows(state, images::Rgb(128, 128, 128)); });
  }
  // True once the screen shows the board's client area (the pattern's
  // first pixel where the board has it).
  bool Shown(automation::AutomationState& state) {
    return WaitUntil([&] { return ScreenShows(state, image_board::Pattern(0).at(0, 0)); });
  }

 private:
  static constexpr UINT kCoverMessage = WM_APP + 1, kCloseMessage = WM_APP + 2;

  // Whether the screen shows `colour` where the board paints its first
  // pattern (client 20, 30).
  bool ScreenShows(automation::AutomationState& state, uint32_t colour) const {
    automation::CaptureRequest request;
    request.window = handle();
    request.client = true;
    request.source = automation::kForeground;
    request.x = 20;
    request.y = 30;
    request.width = request.height = 1;
    images::Bitmap pixel;
    return automation::CaptureArea(state, request, pixel) && (pixel.at(0, 0) & images::kColourBits) == colour;
  }

  image_board::Board board_;
  std::thread thread_;
  std::atomic<HWND> window_{nullptr};
  std::atomic<HWND> cover_{nullptr};
  std::atomic<bool> ready_{false};
  DWORD threadId_ = 0;
};

}  // namespace orba::testing
