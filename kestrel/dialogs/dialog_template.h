// Dialog boxes described in code: an in-memory dialog template (dialog
// units, the system's dialog font in the message language) shown with the
// system's modal dialog loop, so Tab, Enter, Escape and the default button
// behave as in every other dialog.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace orba::kestrel {

// Predefined control classes of dialog templates.
enum class ControlClass : WORD { kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kComboBox = 0x85 };

class DialogTemplate {
 public:
  // A modal dialog with a caption and a close box, `width` x `height`
  // dialog units, centred on its owner's monitor.
  DialogTemplate(std::u16string_view caption, short width, short height);

  void Add(ControlClass cls, std::u16string_view text, WORD id, short x, short y, short cx, short cy,
           DWORD style = 0, DWORD exStyle = 0);
  // A control of a registered class (an up-down control, ...).
  void Add(std::u16string_view cls, std::u16string_view text, WORD id, short x, short y, short cx, short cy,
           DWORD style = 0, DWORD exStyle = 0);

  // Runs the dialog; `procedure` gets `param` with WM_INITDIALOG. Returns
  // the code EndDialog gave (-1 when the dialog could not be created).
  INT_PTR Run(HWND owner, DLGPROC procedure, LPARAM param) const;

 private:
  void AddItem(const std::vector<WORD>& classPart, std::u16string_view text, WORD id, short x, short y, short cx,
               short cy, DWORD style, DWORD exStyle);
  std::vector<WORD> header_;
  std::vector<WORD> items_;
  WORD count_ = 0;
};

// Makes a shown dialog topmost without moving it (the small dialogs do it
// when they open, so they never hide behind a topmost debugger window).
inline constexpr UINT kMsgMakeTopmost = 0x8032;
void MakeTopmost(HWND dialog);

// Text of a dialog item as UTF-16.
std::u16string ItemText(HWND dialog, int id);
void SetItemText(HWND dialog, int id, std::u16string_view text);

}  // namespace orba::kestrel
