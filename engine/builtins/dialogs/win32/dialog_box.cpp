/*
 * Supplies the window plumbing shared by the script's dialog boxes: class registration, font
 * creation, text measurement, screen rectangles, and ScriptBox. RunModal creates the window, has
 * the subclass build its controls, places and shows the box, then pumps messages until Close sets
 * closed_ or mustClose returns true. Procedure links each window to its ScriptBox through the
 * create parameter and the user data. Dispatch lets OnMessage look first, then handles the default
 * button, IDCANCEL, the close box and destruction. Close only hides the window and records its
 * rectangle; after the loop, RunModal stores that place in lastPlace and destroys the window.
 */
#include "engine/builtins/dialogs/win32/dialog_box.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "engine/automation/foreground.h"

namespace orba::builtins::dialogs {
namespace {

// The loop looks at the stop request this often while no message comes.
constexpr DWORD kStopPollMs = 50;

// Enter on a focused push button of the box presses that button (the
// dialog keys would press the default button instead).
bool IsPushButton(HWND control) {
  // A 16-character buffer is enough to recognise "BUTTON"; longer class names are truncated and
  // fail the comparison.
  wchar_t name[16] = {};
  GetClassNameW(control, name, 16);
  if (lstrcmpiW(name, L"BUTTON") != 0) return false;
  // Check boxes and radio buttons also have the class BUTTON, so only the push-button styles
  // qualify.
  const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

}  // namespace

void RegisterBoxClass(const wchar_t* name, WNDPROC procedure, HBRUSH background) {
  // This state is shared by every thread that registers a class; the mutex makes the check and the
  // insert one step.
  static std::mutex lock;
  static std::set<std::wstring> registered;
  std::lock_guard guard(lock);
  // The name is recorded before RegisterClassExW runs, so any later call with the same name
  // returns at once.
  if (!registered.insert(name).second) return;
  WNDCLASSEXW c{};
  c.cbSize = sizeof(c);
  c.lpfnWndProc = procedure;
  c.hInstance = GetModuleHandleW(nullptr);
  c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  c.hbrBackground = background;
  c.lpszClassName = name;
  RegisterClassExW(&c);
}

bool ScriptBox::PressesFocusedButton(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN) return false;
  HWND focus = GetFocus();
  // Only a push button inside this box qualifies; an Enter anywhere else goes on to
  // IsDialogMessageW.
  if (!focus || !IsChild(window_, focus) || !IsPushButton(focus)) return false;
  SendMessageW(focus, BM_CLICK, 0, 0);
  return true;
}

// Reinterprets the UTF-16 text in place as wchar_t, which is also 16 bits on Windows. The pointer
// stays valid only while `text` is unchanged.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

HFONT MakeFont(const std::u16string& name, int pixels, bool smooth) {
  // A negative height asks for the character height in pixels rather than the cell height.
  return CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, smooth ? DEFAULT_QUALITY : NONANTIALIASED_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, Wide(name));
}

SIZE MeasureText(HFONT font, const std::u16string& text, int maxWidth) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  // With a wrap width, the rectangle starts that wide and DT_WORDBREAK wraps inside it. With 0,
  // DT_CALCRECT widens the rectangle to the longest line.
  RECT r{0, 0, maxWidth > 0 ? maxWidth : 0, 0};
  UINT format = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | DT_LEFT;
  if (maxWidth > 0) format |= DT_WORDBREAK;
  // An empty text still has the height of a line.
  const std::u16string measured = text.empty() ? std::u16string(u" ") : text;
  DrawTextW(dc, Wide(measured), static_cast<int>(measured.size()), &r, format);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

int WidestText(HFONT font, const std::vector<std::u16string>& texts) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  int widest = 0;
  for (const std::u16string& text : texts) {
    SIZE size{};
    // Measures a single line: unlike MeasureText, line breaks and tabs are not interpreted here.
    GetTextExtentPoint32W(dc, Wide(text), static_cast<int>(text.size()), &size);
    if (size.cx > widest) widest = size.cx;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return widest;
}

Rect WorkAreaOf(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // Without a window, the monitor at the screen origin is used, which is the primary one.
  HMONITOR monitor = window ? MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY)
                            : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  GetMonitorInfoW(monitor, &info);
  return Rect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

Rect DesktopRect() {
  // The virtual screen spans all monitors and may start at negative coordinates.
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return Rect{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

ScriptBox::ScriptBox(const wchar_t* className, const DialogLook& look, HWND owner)
    : className_(className), look_(look), owner_(owner) {}

ScriptBox::~ScriptBox() {
  if (window_) DestroyWindow(window_);
  if (font_) DeleteObject(font_);
}

HWND ScriptBox::AddControl(HWND parent, const wchar_t* className, const std::u16string& text, DWORD style, int x,
                           int y, int width, int height, int id, DWORD exStyle) {
  HWND control = CreateWindowExW(exStyle, className, Wide(text), WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                                 parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                 nullptr);
  // Every control takes the box's font, set without a redraw.
  if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  return control;
}

void ScriptBox::Close() {
  if (closed_) return;
  closed_ = true;
  if (window_) {
    // The rectangle is kept here because the hidden window can live on while a nested loop still
    // runs.
    GetWindowRect(window_, &closedAt_);
    ShowWindow(window_, SW_HIDE);
  }
}

int ScriptBox::CaptionWidth() const {
  // Adds room for two caption buttons plus 16 pixels to the caption text. For example, a 200-pixel
  // text with SM_CXSIZE 18 gives 252, capped at 90 % of the work area's width.
  const int needed = MeasureText(font_, look_.caption, 0).cx + 2 * GetSystemMetrics(SM_CXSIZE) + 16;
  return std::min(needed, workArea_.Width() * 9 / 10);
}

void ScriptBox::SetClientSize(int width, int height) {
  RECT r{0, 0, width, height};
  // Turns the wanted client size into a window size using the window's current styles; FALSE
  // because there is no menu.
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
  SetWindowPos(window_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ScriptBox::RunModal(const BoxPosition& position, std::optional<Placed>& lastPlace,
                         const std::function<bool()>& mustClose) {
  RegisterBoxClass(className_, &ScriptBox::Procedure);
  // The work area and the font must exist before Build, which measures text and calls
  // CaptionWidth.
  workArea_ = WorkAreaOf(owner_);
  font_ = MakeFont(look_.fontName, look_.fontPixels);
  // Passing `this` as the create parameter lets Procedure link the window during WM_NCCREATE, so
  // messages sent during creation already reach Dispatch.
  window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, className_, Wide(look_.caption),
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 0, 0, 100, 100, owner_, nullptr,
                            GetModuleHandleW(nullptr), this);
  if (!window_) return;
  Build();

  RECT r{};
  GetWindowRect(window_, &r);
  // Placement needs the final size, so it comes after Build has called SetClientSize.
  const Placed at = PlaceBox(position, r.right - r.left, r.bottom - r.top, workArea_, lastPlace, DesktopRect());
  SetWindowPos(window_, HWND_TOPMOST, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  automation::BringToFront(reinterpret_cast<automation::WindowHandle>(window_));
  if (firstFocus_) SetFocus(firstFocus_);

  // Modal: the owner takes no input while the box is open.
  const bool ownerEnabled = owner_ && IsWindowEnabled(owner_);
  if (ownerEnabled) EnableWindow(owner_, FALSE);
  while (!closed_) {
    // The stop test runs before every wait, so a stop is noticed within about kStopPollMs even
    // when no messages arrive.
    if (mustClose()) {
      OnCancel();
      break;
    }
    // Returns when input arrives or after kStopPollMs. MWMO_INPUTAVAILABLE also wakes for messages
    // already queued but not yet looked at.
    MsgWaitForMultipleObjectsEx(0, nullptr, kStopPollMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (!closed_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // The program is ending: the box is cancelled, the quit goes on.
        PostQuitMessage(static_cast<int>(message.wParam));
        OnCancel();
        break;
      }
      // This check runs before IsDialogMessageW, which would otherwise turn Enter into the default
      // button's command.
      if (PressesFocusedButton(message)) continue;
      if (IsDialogMessageW(window_, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // If the loop ended without Close, the rectangle is read here instead.
  if (!closed_) GetWindowRect(window_, &closedAt_);
  lastPlace = Placed{closedAt_.left, closedAt_.top};
  if (ownerEnabled) EnableWindow(owner_, TRUE);
  DestroyWindow(window_);
  window_ = nullptr;
}

LRESULT CALLBACK ScriptBox::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  // WM_NCCREATE is the first message that carries the create parameter, so the object and the
  // window are linked here.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    reinterpret_cast<ScriptBox*>(create->lpCreateParams)->window_ = window;
  }
  auto* self = reinterpret_cast<ScriptBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that arrive before the link, or after WM_DESTROY cleared it, go to the default
  // procedure.
  if (!self || self->window_ != window) return DefWindowProcW(window, message, w, l);
  return self->Dispatch(message, w, l);
}

LRESULT ScriptBox::Dispatch(UINT message, WPARAM w, LPARAM l) {
  LRESULT result = 0;
  if (OnMessage(message, w, l, result)) return result;
  switch (message) {
    case DM_GETDEFID:
      // IsDialogMessageW asks this to learn which button Enter presses. 0 means none, and Enter
      // then sends IDOK.
      return defaultId_ ? MAKELRESULT(defaultId_, DC_HASDEFID) : 0;
    case WM_COMMAND:
      // Escape, or a control with the cancel identifier (a Cancel button).
      if (LOWORD(w) == IDCANCEL) {
        OnCancel();
        return 0;
      }
      OnCommand(LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l));
      return 0;
    case WM_CLOSE:
      OnCancel();
      return 0;
    case WM_DESTROY:
      // Unlinks the object so that later messages, such as WM_NCDESTROY, no longer reach the
      // ScriptBox.
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      return 0;
    default:
      return DefWindowProcW(window_, message, w, l);
  }
}

}  // namespace orba::builtins::dialogs
