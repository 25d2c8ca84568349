// The engine's own window (class "TUScript_orba"): a stay-on-top window
// holding one memo without word wrap that shows the PRINT output, hidden
// until the script shows it (LOGPRINT). It belongs to the thread that runs
// the main script and is where the rest of the engine's window work
// arrives: work handed over by script threads, hot keys, the schedule's
// wake-up and the restart message (each through a handler set here).
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/builtins/dialogs/dialog_placement.h"

namespace orba::builtins::dialogs {

// Private messages of the engine window.
inline constexpr UINT kMessageRunCalls = WM_APP + 1;     // work from script threads waits
inline constexpr UINT kMessageFlushPrint = WM_APP + 2;   // PRINT lines wait for the memo
inline constexpr UINT kMessageHideBalloon = WM_APP + 3;  // wParam: the thread whose balloon goes
inline constexpr UINT kMessageScheduleWakeUp = 0x80CA;   // arms the schedule's wake-up
inline constexpr UINT kMessageRestart = 0x80CC;          // saves state and starts the program again

class EngineWindow {
 public:
  using Handler = std::function<LRESULT(WPARAM, LPARAM)>;

  EngineWindow() = default;
  ~EngineWindow();
  EngineWindow(const EngineWindow&) = delete;
  EngineWindow& operator=(const EngineWindow&) = delete;

  // Makes the window on the calling thread, unless it has one there
  // already (a window of an earlier run's thread is given up).
  void MakeOnThisThread();
  HWND Handle() const { return window_.load(); }
  bool OnItsThread() const { return Handle() && GetCurrentThreadId() == threadId_.load(); }

  // Another part's handler of `message` (WM_HOTKEY, WM_TIMER, ...).
  void SetHandler(UINT message, Handler handler);

  // ---- The print window (the calls marked "main" on the window's thread) ----
  // Any thread: the line is kept (at most MaxLines) and, while the window
  // is shown or output to it is on, goes to the memo.
  void PrintLine(const std::u16string& text);
  void SetMaxLines(int lines);
  // main: the caption ("ORBA - <script>") and the memo font.
  void SetCaption(const std::u16string& caption);
  void SetMemoFont(const std::u16string& name, int points);
  // main: LOGPRINT. Showing turns output to the window on: a PRINT shows
  // it again while it is minimised away or hidden by another part; hiding,
  // by LOGPRINT or the close box, turns it off.
  void Show(bool show);
  bool Visible() const;
  void MoveTo(int left, int top);
  void Resize(int width, int height);
  // main: OPTION POSITION's placement below or above a point.
  void PlaceAt(int x, int y);
  // The window's rectangle (screen) and its kept lines.
  RECT Bounds() const;
  std::vector<std::u16string> Lines() const;
  // main: the start of a run: output off, the lines of the last run kept.
  void StartRun();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT OnMessage(UINT message, WPARAM w, LPARAM l);
  void FlushToMemo();
  void ReloadMemo();
  void Layout();
  void KeepInsideAfterPrint();
  void Destroy();

  std::atomic<HWND> window_{nullptr};
  std::atomic<DWORD> threadId_{0};
  HWND memo_ = nullptr;
  HFONT memoFont_ = nullptr;
  std::map<UINT, Handler> handlers_;

  mutable std::mutex linesLock_;
  std::deque<std::u16string> lines_;    // the engine's copy of the printed lines
  std::vector<std::u16string> pending_;  // printed since the memo was last brought up to date
  size_t memoLines_ = 0;
  int maxLines_ = 2000;
  std::atomic<bool> visible_{false};
  std::atomic<bool> output_{false};     // PRINT shows the window (set by LOGPRINT)
  std::atomic<bool> flushPosted_{false};
};

}  // namespace orba::builtins::dialogs
