// ScriptBox: what the message, input and selection boxes share: their window (a
// topmost pop-up owned by the engine window, with the script's caption and
// dialog font), the keyboard handling of a dialog (Tab, Enter for the
// default button, Escape as cancel), their place on the screen, and the
// modal loop, which keeps the main thread's messages flowing (hot keys and
// work from script threads run inside it) and closes the box as cancelled
// when the run stops.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/builtins/dialogs/dialog_placement.h"

namespace orba::builtins::dialogs {

// Registers a window class of this process once (later calls with the same
// name do nothing): the arrow cursor and the given background brush (none
// when the window paints all of itself).
void RegisterBoxClass(const wchar_t* name, WNDPROC procedure,
                      HBRUSH background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));

// Caption and font of the script's windows.
struct DialogLook {
  std::u16string caption;
  std::u16string fontName = u"Tahoma";
  int fontPixels = 12;
};

// A font of `look`'s name, `pixels` high (DeleteObject when done).
HFONT MakeFont(const std::u16string& name, int pixels, bool smooth = true);
// Width and height of `text` in `font`, wrapped at `maxWidth` (0: no wrap).
SIZE MeasureText(HFONT font, const std::u16string& text, int maxWidth);
// The width of the widest of `texts` (one line each) in `font`.
int WidestText(HFONT font, const std::vector<std::u16string>& texts);
// The work area of the monitor that holds `window` (the primary one when
// there is none), and the whole desktop.
Rect WorkAreaOf(HWND window);
Rect DesktopRect();

const wchar_t* Wide(const std::u16string& text);

class ScriptBox {
 public:
  ScriptBox(const wchar_t* className, const DialogLook& look, HWND owner);
  virtual ~ScriptBox();
  ScriptBox(const ScriptBox&) = delete;
  ScriptBox& operator=(const ScriptBox&) = delete;

  // Makes the window, lets the box build its controls, places it, shows
  // it and runs until the box closes itself or `mustClose` says the run
  // stops (then OnCancel decides the result). The place where it closed is
  // stored in `lastPlace`.
  void RunModal(const BoxPosition& position, std::optional<Placed>& lastPlace, const std::function<bool()>& mustClose);

 protected:
  // Creates the controls and calls SetClientSize.
  virtual void Build() = 0;
  // WM_COMMAND of a control or of the dialog keys (IDOK for Enter without a
  // default button); Escape, the close box and a stop call OnCancel.
  virtual void OnCommand(int id, int code, HWND control) {}
  virtual void OnCancel() = 0;
  // Any other message; return true when handled (with `result`).
  virtual bool OnMessage(UINT message, WPARAM w, LPARAM l, LRESULT& result) { return false; }

  HWND Window() const { return window_; }
  HFONT Font() const { return font_; }
  const Rect& WorkArea() const { return workArea_; }
  // The client width the caption needs beside the close box (at most 90 %
  // of the screen).
  int CaptionWidth() const;
  HWND AddControl(HWND parent, const wchar_t* className, const std::u16string& text, DWORD style, int x, int y,
                  int width, int height, int id, DWORD exStyle = 0);
  void SetClientSize(int width, int height);
  void SetDefaultButton(int id) { defaultId_ = id; }
  void SetFirstFocus(HWND control) { firstFocus_ = control; }
  // Ends the modal loop after the current message. The box disappears at
  // once, also while a box opened after it (a script thread's, nested in
  // its loop) keeps that loop from ending yet.
  void Close();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  bool PressesFocusedButton(const MSG& message);
  LRESULT Dispatch(UINT message, WPARAM w, LPARAM l);

  const wchar_t* className_;
  DialogLook look_;
  HWND owner_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HWND firstFocus_ = nullptr;
  Rect workArea_;
  int defaultId_ = 0;
  bool closed_ = false;
  RECT closedAt_{};
};

}  // namespace orba::builtins::dialogs
