/*
 * Keeps the engine's PRINT lines and shows them in a read-only multi-line edit control, which is
 * the child of a top-most window that the calling thread creates and owns. Any thread may call
 * PrintLine. Under linesLock_ it appends the line to the bounded lines_ deque. While the window is
 * shown or output is on, it also appends to pending_ and posts one kMessageFlushPrint, with no
 * further post until the window's thread handles that one. Procedure passes the message to
 * OnMessage. A handler set by SetHandler may take it; otherwise pending_ is appended to the memo,
 * or the memo is rebuilt from lines_ when it would grow past its limit. MakeOnThisThread must run
 * before the other window calls.
 */
#include "engine/builtins/dialogs/win32/engine_window.h"
#include "engine/builtins/dialogs/win32/dialog_box.h"

#include <algorithm>

namespace orba::builtins::dialogs {
namespace {

constexpr wchar_t kClassName[] = L"TUScript_orba";
constexpr int kDefaultWidth = 560;
constexpr int kDefaultHeight = 320;

// Reinterprets UTF-16 storage as wchar_t, which is 16 bits on Windows; the pointer is good only
// while `text` is unchanged.
const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// The procedure is replaced per window (it needs the object).
void RegisterClassOnce() {
  // DefWindowProcW only serves until MakeOnThisThread installs Procedure on each new window
  // through GWLP_WNDPROC.
  RegisterBoxClass(kClassName, DefWindowProcW);
}

// The rectangle spanning all monitors; for example, two 1920 × 1080 monitors side by side, with
// the primary on the left, give {0, 0, 3840, 1080}.
Rect Desktop() {
  return Rect{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
              GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
              GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

Rect ToRect(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

}  // namespace

EngineWindow::~EngineWindow() { Destroy(); }

void EngineWindow::Destroy() {
  // The handle is cleared first, so Procedure stops routing to this object and a second Destroy
  // finds nothing to destroy; a window owned by another thread is left to go with that thread.
  HWND window = window_.exchange(nullptr);
  if (window && GetCurrentThreadId() == threadId_.load()) DestroyWindow(window);
  if (memoFont_) DeleteObject(memoFont_);
  memoFont_ = nullptr;
  memo_ = nullptr;
}

void EngineWindow::MakeOnThisThread() {
  // Nothing to do when this thread already owns a live window.
  if (OnItsThread() && IsWindow(Handle())) return;
  // The window of an earlier run's thread went with that thread (or goes
  // when it ends); this thread gets its own.
  HWND old = window_.exchange(nullptr);
  // window_ is already cleared, so Procedure hands this WM_CLOSE to DefWindowProcW, which destroys
  // the window on its own thread instead of hiding it.
  if (old && IsWindow(old)) PostMessageW(old, WM_CLOSE, 0, 0);
  RegisterClassOnce();
  const DWORD exStyle = WS_EX_TOPMOST;
  // Created without WS_VISIBLE at (40, 40), 560 × 320; only Show makes it visible.
  HWND window = CreateWindowExW(exStyle, kClassName, L"ORBA", WS_OVERLAPPEDWINDOW, 40, 40, kDefaultWidth,
                                kDefaultHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) return;
  // The user data is set before the procedure is swapped, so Procedure always finds the object;
  // until window_ is stored below, messages still go to DefWindowProcW.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EngineWindow::Procedure));
  // The memo starts at 10 × 10; Layout at the end stretches it over the client area.
  memo_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                              ES_AUTOHSCROLL,
                          0, 0, 10, 10, window, nullptr, GetModuleHandleW(nullptr), nullptr);
  // The memo holds as much as the kept lines need.
  SendMessageW(memo_, EM_SETLIMITTEXT, 0, 0);
  // The thread id is stored before the handle, so OnItsThread, which tests the handle first, never
  // pairs the new handle with an old thread's id.
  threadId_ = GetCurrentThreadId();
  window_ = window;
  // The new memo is empty and the window is hidden, so both counters start over.
  memoLines_ = 0;
  visible_ = false;
  Layout();
}

void EngineWindow::SetHandler(UINT message, Handler handler) { handlers_[message] = std::move(handler); }

LRESULT CALLBACK EngineWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<EngineWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // A window whose handle was exchanged away no longer matches window_, so its messages fall to
  // the default procedure.
  if (self && self->window_.load() == window) return self->OnMessage(message, w, l);
  return DefWindowProcW(window, message, w, l);
}

LRESULT EngineWindow::OnMessage(UINT message, WPARAM w, LPARAM l) {
  HWND window = Handle();
  const auto handler = handlers_.find(message);
  // A non-empty registered handler takes the message over entirely, including the built-in cases
  // below.
  if (handler != handlers_.end() && handler->second) return handler->second(w, l);
  switch (message) {
    case kMessageFlushPrint:
      // Cleared before flushing, so that a PrintLine arriving during the flush posts again instead
      // of leaving its line in pending_.
      flushPosted_ = false;
      // Showing a hidden window with output on reloads the memo from lines_, and that reload also
      // empties pending_.
      if (output_ && !Visible()) Show(true);
      FlushToMemo();
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_CLOSE:
      // The close box hides the window; it lives as long as the engine.
      Show(false);
      return 0;
    default:
      return DefWindowProcW(window, message, w, l);
  }
}

void EngineWindow::Layout() {
  RECT client{};
  GetClientRect(Handle(), &client);
  // The memo covers the whole client area; GetClientRect's origin is 0, so right and bottom are
  // the width and height.
  if (memo_) MoveWindow(memo_, 0, 0, client.right, client.bottom, TRUE);
}

void EngineWindow::SetMaxLines(int lines) {
  std::lock_guard lock(linesLock_);
  // Values below 1 become 1, and shrinking drops the oldest lines at once; the memo itself is only
  // trimmed by the reload at the next flush.
  maxLines_ = std::max(lines, 1);
  while (lines_.size() > static_cast<size_t>(maxLines_)) lines_.pop_front();
}

void EngineWindow::PrintLine(const std::u16string& text) {
  bool post = false;
  {
    std::lock_guard lock(linesLock_);
    lines_.push_back(text);
    // A single push can exceed maxLines_ by one at most, so a single pop keeps the bound.
    if (lines_.size() > static_cast<size_t>(maxLines_)) lines_.pop_front();
    // While hidden with output off, lines go only to lines_; Show's reload picks them up from
    // there.
    if (visible_ || output_) {
      pending_.push_back(text);
      // Only the caller that turns the flag from false to true posts, until the window's thread
      // clears it.
      post = !flushPosted_.exchange(true);
    }
  }
  if (post) PostMessageW(Handle(), kMessageFlushPrint, 0, 0);
}

void EngineWindow::FlushToMemo() {
  // While hidden, pending_ keeps its lines; Show(false) clears it, and Show(true) reloads
  // everything from lines_.
  if (!memo_ || !Visible()) return;
  std::u16string text;
  size_t added = 0;
  bool reload = false;
  {
    std::lock_guard lock(linesLock_);
    added = pending_.size();
    // A memo far over the limit is loaded again from the kept lines.
    const size_t limit = static_cast<size_t>(maxLines_) + static_cast<size_t>(maxLines_) / 10;
    // For example, maxLines_ 2000 gives a limit of 2200; a memo of 2150 lines getting 60 more is
    // reloaded with the last 2000 kept lines instead of appended to.
    reload = memoLines_ + added > limit;
    if (!reload) {
      for (const std::u16string& line : pending_) {
        // The separator comes before each line except the first line of an empty memo, so the text
        // never ends in CRLF.
        if (memoLines_ > 0 || !text.empty()) text += u"\r\n";
        text += line;
      }
    }
    pending_.clear();
  }
  if (reload) {
    ReloadMemo();
  } else if (added > 0) {
    // An empty selection at the end, then replaced, appends the text without resetting the memo.
    const LRESULT length = SendMessageW(memo_, WM_GETTEXTLENGTH, 0, 0);
    SendMessageW(memo_, EM_SETSEL, length, length);
    SendMessageW(memo_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(W(text)));
    memoLines_ += added;
  }
  // Each flush also moves the window back inside the desktop if it has drifted out.
  KeepInsideAfterPrint();
}

// Rebuilds the memo from every kept line and puts the caret at the end so the last line is in
// view. pending_ is dropped because its lines are already in lines_.
void EngineWindow::ReloadMemo() {
  std::u16string text;
  size_t count = 0;
  {
    std::lock_guard lock(linesLock_);
    for (const std::u16string& line : lines_) {
      if (count++ > 0) text += u"\r\n";
      text += line;
    }
    pending_.clear();
  }
  SetWindowTextW(memo_, W(text));
  const LRESULT length = SendMessageW(memo_, WM_GETTEXTLENGTH, 0, 0);
  SendMessageW(memo_, EM_SETSEL, length, length);
  SendMessageW(memo_, EM_SCROLLCARET, 0, 0);
  memoLines_ = count;
}

void EngineWindow::KeepInsideAfterPrint() {
  RECT r{};
  GetWindowRect(Handle(), &r);
  const Rect kept = KeepPrintWindowInside(ToRect(r), Desktop());
  // The window is only moved, never resized, and only when its position actually changes.
  if (kept.left != r.left || kept.top != r.top)
    SetWindowPos(Handle(), nullptr, kept.left, kept.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void EngineWindow::SetCaption(const std::u16string& caption) { SetWindowTextW(Handle(), W(caption)); }

void EngineWindow::SetMemoFont(const std::u16string& name, int points) {
  if (!memo_) return;
  HDC screen = GetDC(nullptr);
  // Converts points to pixels; the negative height asks for character height. For example, 10
  // points at 96 dpi gives -MulDiv(10, 96, 72) = -13.
  const int height = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, W(name));
  if (!font) return;
  SendMessageW(memo_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // The old font is deleted only after the memo uses the new one; memoFont_ owns the font until
  // Destroy.
  if (memoFont_) DeleteObject(memoFont_);
  memoFont_ = font;
}

void EngineWindow::Show(bool show) {
  HWND window = Handle();
  if (!window) return;
  output_ = show;
  if (show) {
    // The show step: kept inside the desktop, the memo brought up to date.
    RECT r{};
    GetWindowRect(window, &r);
    const Rect kept = KeepPrintWindowShown(ToRect(r), Desktop());
    // HWND_TOPMOST together with SWP_SHOWWINDOW and SWP_NOACTIVATE shows the window in front
    // without taking the focus.
    SetWindowPos(window, HWND_TOPMOST, kept.left, kept.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    {
      std::lock_guard lock(linesLock_);
      // Set under the lock, so each later line is either in the reload's copy of lines_ or queued
      // in pending_ after it.
      visible_ = true;
    }
    ReloadMemo();
  } else {
    {
      std::lock_guard lock(linesLock_);
      visible_ = false;
      // Lines queued for a memo that is being hidden are dropped; lines_ still holds them for the
      // next Show.
      pending_.clear();
    }
    ShowWindow(window, SW_HIDE);
  }
}

bool EngineWindow::Visible() const {
  HWND window = Handle();
  return window && IsWindowVisible(window);
}

void EngineWindow::MoveTo(int left, int top) {
  SetWindowPos(Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void EngineWindow::Resize(int width, int height) {
  // Negative sizes are clamped to 0.
  SetWindowPos(Handle(), nullptr, 0, 0, std::max(width, 0), std::max(height, 0),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void EngineWindow::PlaceAt(int x, int y) {
  RECT r{};
  GetWindowRect(Handle(), &r);
  const int height = r.bottom - r.top;
  // The STOP window of a debugger sits at (x, y), 0 × 0: the print window
  // goes directly below it, or above it when there is no room.
  const int top = y < height ? y : y - height;
  const Rect kept = KeepPrintWindowShown(Rect{x, top, x + (r.right - r.left), top + height}, Desktop(), 20);
  MoveTo(kept.left, kept.top);
}

RECT EngineWindow::Bounds() const {
  RECT r{};
  GetWindowRect(Handle(), &r);
  return r;
}

std::vector<std::u16string> EngineWindow::Lines() const {
  std::lock_guard lock(linesLock_);
  // A copy is taken under the lock, so callers never see the deque while PrintLine changes it.
  return std::vector<std::u16string>(lines_.begin(), lines_.end());
}

void EngineWindow::StartRun() {
  // Output is off, so later prints no longer reshow a hidden window; a visible one is reloaded and
  // then shows exactly the kept lines.
  output_ = false;
  if (Visible()) ReloadMemo();
}

}  // namespace orba::builtins::dialogs
