/*
 * Implements three modal dialogs on DialogTemplate: a translucency chooser, a variable value
 * editor and an About box. Each ShowModal builds its template and runs it with a static
 * DialogProc. TFTransp and TFvarChg pass `this` as the init parameter, which the procedure stores
 * in DWLP_USER and reads back for later messages. All three route messages through HandleTopmost
 * first, and results reach the objects' public fields only on OK.
 */
#include "kestrel/dialogs/small_dialogs.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "engine/common/message_language.h"
#include "kestrel/dialogs/dialog_template.h"

#ifndef KESTREL_WEB_ADDRESS
// This address is shown on the About box button when the build supplies none.
#define KESTREL_WEB_ADDRESS L"https://orba.example.org/"
#endif

namespace orba::kestrel {
namespace {

using namespace small_dialog_ids;


// Shared by the three dialogs: topmost once shown.
bool HandleTopmost(HWND dialog, UINT message) {
  // Posting defers the change until the dialog has been created, and returning false lets each
  // procedure still handle WM_INITDIALOG itself.
  if (message == WM_INITDIALOG) PostMessageW(dialog, kMsgMakeTopmost, 0, 0);
  if (message != kMsgMakeTopmost) return false;
  MakeTopmost(dialog);
  return true;
}

void EnableLevel(HWND dialog, bool enabled) {
  EnableWindow(GetDlgItem(dialog, kTranspEdit), enabled);
  EnableWindow(GetDlgItem(dialog, kTranspSpin), enabled);
}

}  // namespace

// --- TFTransp ------------------------------------------------------------

bool TFTransp::ShowModal(HWND owner) {
  // The up-down class must be registered before the template creates a msctls_updown32 control, or
  // the dialog cannot be created.
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&controls);
  DialogTemplate form(Msg(u"Window 透過指定", u"Transparent Window"), 170, 112);
  // WS_GROUP on this first radio button starts the group, and WS_GROUP on the label below ends it,
  // so arrow keys move only among the three buttons.
  form.Add(ControlClass::kButton, u"None", kRadioNone, 12, 10, 100, 12, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP);
  form.Add(ControlClass::kButton, u"ORBA Debugger", kRadioDebugger, 12, 26, 100, 12, BS_AUTORADIOBUTTON);
  form.Add(ControlClass::kButton, u"Active Window", kRadioActive, 12, 42, 100, 12, BS_AUTORADIOBUTTON);
  form.Add(ControlClass::kStatic, Msg(u"透過率 (0-240)", u"Transparent (0-240)"), kTranspLabel, 12, 64, 80, 10,
           WS_GROUP);
  form.Add(ControlClass::kEdit, u"120", kTranspEdit, 96, 62, 40, 13, ES_NUMBER | WS_BORDER | WS_TABSTOP);
  // UDS_AUTOBUDDY takes the control created just before as its buddy, so the edit box must stay
  // added directly ahead of the spin; UDS_SETBUDDYINT then writes the position into it.
  form.Add(u"msctls_updown32", u"", kTranspSpin, 136, 62, 10, 13,
           UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS);
  form.Add(ControlClass::kButton, u"&OK", IDOK, 54, 90, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP);
  form.Add(ControlClass::kButton, u"Cancel", IDCANCEL, 110, 90, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
  // A failed dialog returns -1, which counts as not confirmed.
  return form.Run(owner, DialogProc, reinterpret_cast<LPARAM>(this)) == IDOK;
}

INT_PTR CALLBACK TFTransp::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (HandleTopmost(dialog, message)) return TRUE;
  // Messages that arrive before WM_INITDIALOG find no pointer yet and return FALSE.
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
  auto* self = reinterpret_cast<TFTransp*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!self) return FALSE;
  switch (message) {
    case WM_INITDIALOG: {
      SendDlgItemMessageW(dialog, kTranspSpin, UDM_SETRANGE32, 0, 240);
      // 120 is the level shown when translucency is off; the stored level replaces it only for
      // another mode.
      SendDlgItemMessageW(dialog, kTranspSpin, UDM_SETPOS32, 0, 120);
      int mode = std::clamp(self->mode, 0, 2);
      if (mode != kNone) SendDlgItemMessageW(dialog, kTranspSpin, UDM_SETPOS32, 0, std::clamp(self->level, 0, 240));
      // This relies on the radio ids being consecutive in Mode order: mode 2 checks kRadioNone +
      // 2, which is kRadioActive.
      CheckRadioButton(dialog, kRadioNone, kRadioActive, kRadioNone + mode);
      EnableLevel(dialog, mode != kNone);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kRadioNone:
        case kRadioDebugger:
        case kRadioActive:
          // The level controls are usable only while a translucent mode is selected.
          EnableLevel(dialog, LOWORD(wParam) != kRadioNone);
          return TRUE;
        case IDOK: {
          BOOL failed = FALSE;
          LRESULT position = SendDlgItemMessageW(dialog, kTranspSpin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed));
          // The level is stored, clamped to 0 to 240, even when None is chosen.
          self->level = std::clamp(static_cast<int>(position), 0, 240);
          // Any state with neither Debugger nor Active checked maps to kNone.
          self->mode = IsDlgButtonChecked(dialog, kRadioDebugger) ? kDebugger
                       : IsDlgButtonChecked(dialog, kRadioActive) ? kActiveWindow
                                                                  : kNone;
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// --- TFvarChg ------------------------------------------------------------

bool TFvarChg::ShowModal(HWND owner) {
  DialogTemplate form(caption, 220, 84);
  // SS_NOPREFIX shows an '&' in a name or type literally instead of as an accelerator.
  form.Add(ControlClass::kStatic, nameText, kVarName, 10, 8, 200, 10, SS_NOPREFIX);
  form.Add(ControlClass::kStatic, typeText, kVarType, 10, 20, 200, 10, SS_NOPREFIX);
  form.Add(ControlClass::kEdit, value, kVarEdit, 10, 36, 200, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
  form.Add(ControlClass::kButton, u"&OK", IDOK, 104, 60, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP);
  form.Add(ControlClass::kButton, u"Cancel", IDCANCEL, 160, 60, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
  return form.Run(owner, DialogProc, reinterpret_cast<LPARAM>(this)) == IDOK;
}

INT_PTR CALLBACK TFvarChg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (HandleTopmost(dialog, message)) return TRUE;
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
  auto* self = reinterpret_cast<TFvarChg*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!self) return FALSE;
  if (message == WM_INITDIALOG) {
    // Selects the whole value so that typing replaces it.
    SendDlgItemMessageW(dialog, kVarEdit, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dialog, kVarEdit));
    return FALSE;  // the focus is set
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    // Only OK copies the edit text back, and Cancel leaves `value` as it was.
    if (LOWORD(wParam) == IDOK) self->value = ItemText(dialog, kVarEdit);
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// --- TFVer ---------------------------------------------------------------

std::u16string TFVer::WebAddress() {
  const wchar_t* address = KESTREL_WEB_ADDRESS;
  // Reads the wide literal as UTF-16, which relies on wchar_t being 16 bits on this platform.
  return std::u16string(reinterpret_cast<const char16_t*>(address));
}

void TFVer::ShowModal(HWND owner) {
  DialogTemplate form(u"Kestrel About", 200, 100);
  form.Add(ControlClass::kStatic, std::u16string(u"Kestrel  Ver ") + kDebuggerVersion, kVerLabel1, 12, 10, 176, 12,
           SS_CENTER | SS_NOPREFIX);
  form.Add(ControlClass::kStatic, std::u16string(u"(ORBA  Ver ") + kLanguageVersion + u")", kVerLabel3, 12, 26, 176,
           10, SS_CENTER | SS_NOPREFIX);
  form.Add(ControlClass::kStatic, kBuildDate, kVerDate, 12, 40, 176, 10, SS_CENTER);
  form.Add(ControlClass::kButton, WebAddress(), kVerLink, 12, 56, 176, 14, BS_PUSHBUTTON | BS_FLAT | WS_TABSTOP);
  form.Add(ControlClass::kButton, u"&OK", IDOK, 75, 78, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP);
  // No object is needed, so the init parameter is 0 and the result is ignored.
  form.Run(owner, DialogProc, 0);
}

INT_PTR CALLBACK TFVer::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (HandleTopmost(dialog, message)) return TRUE;
  if (message == WM_INITDIALOG) {
    // The version line stands out.
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof(font), &font);
    font.lfWeight = FW_BOLD;
    // A negative character height grows in size too: -12 becomes -16.
    font.lfHeight = font.lfHeight * 4 / 3;
    HFONT bold = CreateFontIndirectW(&font);
    // The control does not own the font, so it is kept as a window property for WM_DESTROY to
    // delete.
    SetPropW(dialog, L"KestrelBoldFont", bold);
    SendDlgItemMessageW(dialog, kVerLabel1, WM_SETFONT, reinterpret_cast<WPARAM>(bold), FALSE);
    return TRUE;
  }
  if (message == WM_DESTROY) {
    if (HANDLE bold = RemovePropW(dialog, L"KestrelBoldFont")) DeleteObject(bold);
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case kVerLink: {
      std::u16string address = WebAddress();
      // Opens the address with the shell's default handler and then closes the box.
      ShellExecuteW(dialog, L"open", reinterpret_cast<const wchar_t*>(address.c_str()), nullptr, nullptr, SW_SHOWNORMAL);
      EndDialog(dialog, IDOK);
      return TRUE;
    }
    case IDOK:
    case IDCANCEL:
      EndDialog(dialog, LOWORD(wParam));
      return TRUE;
  }
  return FALSE;
}

}  // namespace orba::kestrel
