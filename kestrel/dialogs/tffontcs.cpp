/*
 * Runs the editor options dialog. ShowModal builds the dialog template in memory and copies
 * settings_ into pending_. DialogProc stores the object pointer on the window and passes every
 * later message to Handle. Handle fills the controls, paints the colour panels and the owner-drawn
 * preview, and sends button clicks to the font and colour pickers, which edit only pending_. Only
 * OK copies pending_ into settings_, and the destructor writes settings_ to iniPath_, so edits
 * made before Cancel are never saved.
 */
#include "kestrel/dialogs/tffontcs.h"

#include <commdlg.h>

#include <algorithm>
#include <cwchar>

#include "engine/common/message_language.h"
#include "engine/common/string_helpers.h"
#include "kestrel/dialogs/dialog_template.h"
#include "kestrel/editor/colour_runs.h"

namespace orba::kestrel {
namespace {


// These are the six coloured classes, kSyntax to kString. Row k of the dialog shows
// classes[kSyntax + k], which is classes[k + 1], and uses panel 2 + k.
constexpr int kClassCount = 6;
using namespace options_ids;

// A few lines that show every class in the preview.
constexpr std::u16string_view kPreviewLines[] = {
    u"// preview",
    u"ID = GETID(\"Notepad\")",
    u"IFB ID <> -1 THEN CLKITEM(ID, \"OK\", CLK_BTN)",
    u"PRINT G_SCREEN_W",
};

// Widens each char16_t to a wchar_t. On Windows both are 16-bit, so the code units pass through
// unchanged.
std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
// The reinterpret_cast relies on wchar_t and char16_t having the same size on Windows. It copies
// up to the terminating null.
std::u16string Narrow(const wchar_t* text) { return std::u16string(reinterpret_cast<const char16_t*>(text)); }

// The digits and '-' from std::to_string are ASCII, so widening each char gives the same text.
std::u16string Decimal(int value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The face GDI really uses for a name.
std::u16string RealFace(std::u16string_view name) {
  LOGFONTW font{};
  font.lfHeight = -12;
  font.lfCharSet = DEFAULT_CHARSET;
  // The LOGFONTW is zero-initialised and at most LF_FACESIZE - 1 characters are copied, so the
  // face name stays null-terminated. Longer names are cut off.
  wcsncpy(font.lfFaceName, Wide(name).c_str(), LF_FACESIZE - 1);
  HFONT handle = CreateFontIndirectW(&font);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, handle);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(handle);
  return Narrow(face);
}

// Sets the flag on the first family reported. Returning 0 stops the enumeration there.
int CALLBACK CountFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

}  // namespace

bool FontInstalled(std::u16string_view name) {
  // An empty face name would make EnumFontFamiliesExW list every family and set the flag, so it is
  // rejected first.
  if (name.empty()) return false;
  LOGFONTW font{};
  font.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(font.lfFaceName, Wide(name).c_str(), LF_FACESIZE - 1);
  bool found = false;
  HDC dc = GetDC(nullptr);
  // Calls CountFamily only for families whose name matches lfFaceName. When none match, found
  // stays false and the substitution check in the return decides.
  EnumFontFamiliesExW(dc, &font, CountFamily, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  // Names that the system maps to another font (font replacements) count
  // as installed when the replacement exists.
  return found || !EqualsIgnoreCase(RealFace(u"No Such Font 7f3a"), RealFace(name));
}

TFfontCs::TFfontCs(std::u16string iniPath) : iniPath_(std::move(iniPath)) {
  settings_ = ReadEditorSettings(iniPath_, MessagesInJapanese());
}

// Saves settings_, not pending_. Brushes still cached from the last session are freed here.
TFfontCs::~TFfontCs() {
  SaveSettings();
  for (HBRUSH brush : panelBrushes_) {
    if (brush) DeleteObject(brush);
  }
}

bool TFfontCs::SaveSettings() const { return WriteEditorSettings(settings_, iniPath_); }

// Panel 0 is the text colour, panel 1 the background, and panels 2 to 7 are classes[1] to
// classes[6]. For example, panel 4 gives classes[3]. A reference is returned so that
// ChoosePanelColour can assign through it.
uint32_t& TFfontCs::PanelColour(int panel) {
  if (panel == 0) return pending_.textColour;
  if (panel == 1) return pending_.background;
  return pending_.classes[panel - 1].colour;
}

bool TFfontCs::ShowModal(HWND owner) {
  const bool japanese = MessagesInJapanese();
  const std::u16string classNames[kClassCount] = {
      Msg(u"構文", u"Syntax"),  Msg(u"定数", u"Constant"),      Msg(u"特殊変数", u"Special variable"),
      Msg(u"コメント", u"Comment"), Msg(u"ORBA関数", u"ORBA Function"), Msg(u"文字列", u"String")};
  // SS_NOTIFY and WS_BORDER on a plain static give a bordered box. Its fill comes from the brush
  // that Handle returns for WM_CTLCOLORSTATIC.
  const DWORD panelStyle = SS_NOTIFY | WS_BORDER;
  DialogTemplate form(u"Option", 236, 300);
  form.Add(ControlClass::kStatic, u"Tab", kTabLabel, 10, 10, 30, 10);
  form.Add(ControlClass::kComboBox, u"", kTabCount, 44, 8, 44, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
  form.Add(ControlClass::kStatic, u"", kFontLabel, 10, 30, 150, 12, SS_SUNKEN | SS_CENTERIMAGE);
  form.Add(ControlClass::kButton, u"Font", kFontButton, 166, 29, 60, 14, BS_PUSHBUTTON | WS_TABSTOP);
  form.Add(ControlClass::kStatic, u"", kFontNotice, 10, 44, 216, 10);
  form.Add(ControlClass::kButton, u"Font Color", kTextColourButton, 10, 58, 70, 14, BS_PUSHBUTTON | WS_TABSTOP);
  form.Add(ControlClass::kStatic, u"", kPanelFirst + 0, 84, 58, 26, 14, panelStyle);
  form.Add(ControlClass::kButton, u"Background", kBackgroundButton, 122, 58, 70, 14, BS_PUSHBUTTON | WS_TABSTOP);
  form.Add(ControlClass::kStatic, u"", kPanelFirst + 1, 196, 58, 26, 14, panelStyle);
  form.Add(ControlClass::kButton, u"", kClassGroup, 8, 78, 220, 124, BS_GROUPBOX);
  form.Add(ControlClass::kStatic, japanese ? u"太字  斜体" : u"Bold    Italic", kEffectsHeading, 150, 88, 70, 10);
  for (int k = 0; k < kClassCount; ++k) {
    // The class rows are 16 dialog units apart from y = 100. Row 5 sits at 180, so its 14-unit
    // buttons end at 194, inside the group box that spans 78 to 202.
    short y = static_cast<short>(100 + k * 16);
    form.Add(ControlClass::kButton, classNames[k], static_cast<WORD>(kClassButtonFirst + k), 16, y, 86, 14,
             BS_PUSHBUTTON | WS_TABSTOP);
    form.Add(ControlClass::kStatic, u"", static_cast<WORD>(kPanelFirst + 2 + k), 108, y, 26, 14, panelStyle);
    form.Add(ControlClass::kButton, u"", static_cast<WORD>(kBoldFirst + k), 156, static_cast<short>(y + 2), 12, 10,
             BS_AUTOCHECKBOX | WS_TABSTOP);
    form.Add(ControlClass::kButton, u"", static_cast<WORD>(kItalicFirst + k), 184, static_cast<short>(y + 2), 12, 10,
             BS_AUTOCHECKBOX | WS_TABSTOP);
  }
  form.Add(ControlClass::kStatic, u"", kPreview, 8, 208, 220, 48, SS_OWNERDRAW);
  form.Add(ControlClass::kStatic, u"", kDialogFontLabel, 10, 262, 150, 12, SS_SUNKEN | SS_CENTERIMAGE);
  form.Add(ControlClass::kButton, Msg(u"ダイアログ", u"Dialog Font"), kDialogFontButton, 166, 261, 60, 14,
           BS_PUSHBUTTON | WS_TABSTOP);
  form.Add(ControlClass::kButton, u"&OK", IDOK, 120, 280, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP);
  form.Add(ControlClass::kButton, u"Cancel", IDCANCEL, 176, 280, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
  // pending_ must be set before Run, because WM_INITDIALOG calls FillControls from it. Copying
  // here also drops edits from an earlier cancelled session.
  pending_ = settings_;
  INT_PTR result = form.Run(owner, DialogProc, reinterpret_cast<LPARAM>(this));
  // The window is gone once Run returns, so the handle is cleared.
  dialog_ = nullptr;
  return result == IDOK;
}

// Stores the object pointer that arrives with WM_INITDIALOG in DWLP_USER. Messages that come
// before it find a null pointer and get FALSE, which means default handling.
INT_PTR CALLBACK TFfontCs::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    // dialog_ is set before Handle runs for WM_INITDIALOG, because FillControls needs it.
    reinterpret_cast<TFfontCs*>(lParam)->dialog_ = dialog;
  }
  auto* self = reinterpret_cast<TFfontCs*>(GetWindowLongPtrW(dialog, DWLP_USER));
  return self ? self->Handle(message, wParam, lParam) : FALSE;
}

void TFfontCs::FillControls() {
  HWND tabs = GetDlgItem(dialog_, kTabCount);
  SendMessageW(tabs, CB_RESETCONTENT, 0, 0);
  for (int width : kTabWidths) {
    // Adds each allowed width as decimal text, so list position i matches kTabWidths[i], which
    // Commit relies on.
    int item = static_cast<int>(SendMessageW(tabs, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(Decimal(width)).c_str())));
    // Selects the entry equal to the current width. If none is equal, nothing is selected.
    if (width == pending_.tabWidth) SendMessageW(tabs, CB_SETCURSEL, item, 0);
  }
  for (int k = 0; k < kClassCount; ++k) {
    // Checkbox pair k shows the effect bits of class k + 1.
    const ClassStyle& style = pending_.classes[kSyntax + k];
    CheckDlgButton(dialog_, kBoldFirst + k, (style.effects & kEffectBold) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog_, kItalicFirst + k, (style.effects & kEffectItalic) ? BST_CHECKED : BST_UNCHECKED);
  }
  ShowFontLabels();
}

void TFfontCs::ShowFontLabels() {
  SetItemText(dialog_, kFontLabel, pending_.fontName + u", " + Decimal(pending_.fontSize));
  std::u16string notice;
  // When the font is not installed, the notice names the face GDI will substitute. Otherwise
  // notice stays empty and clears any earlier notice.
  if (!FontInstalled(pending_.fontName)) {
    notice = Msg(u"未インストール: " + RealFace(pending_.fontName) + u" で表示します",
                 u"Not installed: shown in " + RealFace(pending_.fontName));
  }
  SetItemText(dialog_, kFontNotice, notice);
  SetItemText(dialog_, kDialogFontLabel,
              pending_.dialogFontName.empty() ? Msg(u"(標準のダイアログフォント)", u"(standard dialog font)")
                                              : pending_.dialogFontName + u", " + Decimal(pending_.dialogFontSize));
  // The preview is redrawn because the editor font it uses may have changed.
  InvalidateRect(GetDlgItem(dialog_, kPreview), nullptr, TRUE);
}

// The effects and tab width the controls show, into the pending settings.
void TFfontCs::Commit() {
  int item = static_cast<int>(SendDlgItemMessageW(dialog_, kTabCount, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL gives -1 when nothing is selected. The range check then leaves tabWidth
  // unchanged.
  if (item >= 0 && item < static_cast<int>(kTabWidths.size())) pending_.tabWidth = kTabWidths[item];
  for (int k = 0; k < kClassCount; ++k) {
    pending_.classes[kSyntax + k].effects = (IsDlgButtonChecked(dialog_, kBoldFirst + k) == BST_CHECKED ? kEffectBold : 0) |
                                            (IsDlgButtonChecked(dialog_, kItalicFirst + k) == BST_CHECKED ? kEffectItalic : 0);
  }
}

void TFfontCs::ChooseEditorFont() {
  LOGFONTW font{};
  HDC dc = GetDC(dialog_);
  // Converts points to a negative pixel height, which asks for that character height. For 10 pt at
  // 96 dpi, MulDiv(10, 96, 72) is 13, so lfHeight is -13.
  font.lfHeight = -MulDiv(pending_.fontSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(dialog_, dc);
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  wcsncpy(font.lfFaceName, Wide(pending_.fontName).c_str(), LF_FACESIZE - 1);
  CHOOSEFONTW choose{};
  choose.lStructSize = sizeof(choose);
  choose.hwndOwner = dialog_;
  choose.lpLogFont = &font;
  // The picker offers only fixed-pitch screen fonts, sizes 8 to 48, and starts on the current face
  // and size.
  choose.Flags = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_LIMITSIZE | CF_INITTOLOGFONTSTRUCT | CF_NOVERTFONTS;
  choose.nSizeMin = 8;
  choose.nSizeMax = 48;
  // A cancelled or failed picker leaves pending_ untouched.
  if (!ChooseFontW(&choose)) return;
  pending_.fontName = Narrow(font.lfFaceName);
  // iPointSize is in tenths of a point, so 105 becomes 10. The result is kept at 8 or more.
  pending_.fontSize = std::max(8, choose.iPointSize / 10);
  ShowFontLabels();
}

void TFfontCs::ChooseDialogFont() {
  LOGFONTW font{};
  // Uses a fixed 96 dpi instead of the device's, and 9 pt when no size is set. That gives
  // MulDiv(9, 96, 72) = 12, so lfHeight is -12.
  font.lfHeight = -MulDiv(pending_.dialogFontSize > 0 ? pending_.dialogFontSize : 9, 96, 72);
  font.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(font.lfFaceName, Wide(pending_.dialogFontName.empty() ? u"Tahoma" : pending_.dialogFontName).c_str(),
          LF_FACESIZE - 1);
  CHOOSEFONTW choose{};
  choose.lStructSize = sizeof(choose);
  choose.hwndOwner = dialog_;
  choose.lpLogFont = &font;
  // Unlike the editor font, any pitch is allowed, and sizes go down to 6.
  choose.Flags = CF_SCREENFONTS | CF_LIMITSIZE | CF_INITTOLOGFONTSTRUCT | CF_NOVERTFONTS;
  choose.nSizeMin = 6;
  choose.nSizeMax = 48;
  if (!ChooseFontW(&choose)) return;
  pending_.dialogFontName = Narrow(font.lfFaceName);
  pending_.dialogFontSize = std::max(6, choose.iPointSize / 10);
  ShowFontLabels();
}

void TFfontCs::ChoosePanelColour(int panel) {
  // The static array keeps custom colours between calls for the whole run of the program.
  static COLORREF custom[16] = {};
  CHOOSECOLORW choose{};
  choose.lStructSize = sizeof(choose);
  choose.hwndOwner = dialog_;
  choose.rgbResult = PanelColour(panel);
  choose.lpCustColors = custom;
  choose.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (!ChooseColorW(&choose)) return;
  // Only the low 24 RGB bits are kept, which matches the 0 to 0xFFFFFF range the settings reader
  // accepts.
  PanelColour(panel) = choose.rgbResult & 0xFFFFFF;
  // Dropping the cached brush makes the next WM_CTLCOLORSTATIC, triggered by the invalidation
  // below, create one in the new colour.
  if (panelBrushes_[panel]) DeleteObject(panelBrushes_[panel]);
  panelBrushes_[panel] = nullptr;
  InvalidateRect(GetDlgItem(dialog_, kPanelFirst + panel), nullptr, TRUE);
  InvalidateRect(GetDlgItem(dialog_, kPreview), nullptr, TRUE);
}

void TFfontCs::DrawPreview(const DRAWITEMSTRUCT& item) {
  // Reads the checkboxes into pending_ first, so the preview shows effects that have not been
  // confirmed yet.
  Commit();
  HDC dc = item.hDC;
  RECT area = item.rcItem;
  HBRUSH background = CreateSolidBrush(pending_.background);
  FillRect(dc, &area, background);
  DeleteObject(background);
  FrameRect(dc, &area, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  LOGFONTW font{};
  font.lfHeight = -MulDiv(pending_.fontSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  font.lfQuality = ANTIALIASED_QUALITY;
  wcsncpy(font.lfFaceName, Wide(pending_.fontName).c_str(), LF_FACESIZE - 1);
  // Builds one font for each combination of the two effect bits, so style.effects & 3 picks the
  // font for a run.
  HFONT fonts[4];
  for (int effects = 0; effects < 4; ++effects) {
    font.lfWeight = (effects & kEffectBold) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (effects & kEffectItalic) ? TRUE : FALSE;
    fonts[effects] = CreateFontIndirectW(&font);
  }
  HGDIOBJ old = SelectObject(dc, fonts[0]);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SetBkMode(dc, TRANSPARENT);
  // The clip region is inset by one pixel so that text never paints over the grey frame.
  HRGN clip = CreateRectRgn(area.left + 1, area.top + 1, area.right - 1, area.bottom - 1);
  SelectClipRgn(dc, clip);
  int y = area.top + 3;
  for (std::u16string_view line : kPreviewLines) {
    ColourRuns runs = LineColourRuns(line, classifier_, pending_);
    int x = area.left + 6;
    size_t at = 0, run = 0;
    // Each step draws one piece. The piece is either the run starting at `at`, or plain text up to
    // the next run's start or the end of the line. With runs at 0 (length 5) and at 6 (length 10),
    // the pieces are [0,5), [5,6) and [6,16).
    while (at < line.size()) {
      bool inRun = run < runs.size() && runs[run].start == at;
      size_t end = inRun ? at + runs[run].length : (run < runs.size() ? runs[run].start : line.size());
      // Class 0 makes StyleOf return the text colour with no effects, so plain pieces use
      // fonts[0].
      ClassStyle style = pending_.StyleOf(inRun ? runs[run].wordClass : 0);
      SelectObject(dc, fonts[style.effects & 3]);
      SetTextColor(dc, style.colour);
      std::wstring piece = Wide(line.substr(at, end - at));
      SIZE size{};
      // Advances of the plain font keep the columns of a fixed-pitch font.
      SelectObject(dc, fonts[0]);
      GetTextExtentPoint32W(dc, piece.c_str(), static_cast<int>(piece.size()), &size);
      SelectObject(dc, fonts[style.effects & 3]);
      TextOutW(dc, x, y, piece.c_str(), static_cast<int>(piece.size()));
      // Adding the plain-font width keeps columns aligned even where bold glyphs are wider.
      x += size.cx;
      at = end;
      if (inRun) ++run;
    }
    // Each line steps down by the plain font's height.
    y += metrics.tmHeight;
  }
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  SelectObject(dc, old);
  // The original font is selected back above, so none of the four fonts is still selected when it
  // is deleted.
  for (HFONT handle : fonts) DeleteObject(handle);
}

INT_PTR TFfontCs::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      FillControls();
      return TRUE;
    case WM_CTLCOLORSTATIC: {
      int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      // Only panel ids 110 to 117 get a brush. Any other static returns FALSE and is drawn the
      // default way.
      if (id < kPanelFirst || id >= kPanelFirst + 8) return FALSE;
      int panel = id - kPanelFirst;
      // Each brush is created on first use and kept until its colour changes or the window is
      // destroyed.
      if (!panelBrushes_[panel]) panelBrushes_[panel] = CreateSolidBrush(PanelColour(panel));
      return reinterpret_cast<INT_PTR>(panelBrushes_[panel]);
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->CtlID != kPreview) return FALSE;
      DrawPreview(*item);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // This covers ids 130 to 145, which include both the bold and the italic checkboxes. Auto
      // checkboxes toggle themselves, so only a redraw is needed, and DrawPreview reads their
      // state through Commit.
      if (id >= kBoldFirst && id < kItalicFirst + kClassCount) {
        InvalidateRect(GetDlgItem(dialog_, kPreview), nullptr, TRUE);
        return TRUE;
      }
      switch (id) {
        case kFontButton: ChooseEditorFont(); return TRUE;
        case kDialogFontButton: ChooseDialogFont(); return TRUE;
        case kTextColourButton: ChoosePanelColour(0); return TRUE;
        case kBackgroundButton: ChoosePanelColour(1); return TRUE;
        // Commit runs before the copy, so the checkbox states and the tab width are part of
        // settings_.
        case IDOK:
          Commit();
          settings_ = pending_;
          EndDialog(dialog_, IDOK);
          return TRUE;
        // settings_ is left as it was. pending_ is overwritten by the next ShowModal.
        case IDCANCEL:
          EndDialog(dialog_, IDCANCEL);
          return TRUE;
        case kTabCount:
          if (HIWORD(wParam) == CBN_SELCHANGE) InvalidateRect(GetDlgItem(dialog_, kPreview), nullptr, TRUE);
          return TRUE;
      }
      if (id >= kClassButtonFirst && id < kClassButtonFirst + kClassCount) {
        // Class buttons 120 to 125 map to panels 2 to 7. For example, id 123 gives panel 5, which
        // is classes[4].
        ChoosePanelColour(2 + id - kClassButtonFirst);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      // The brushes are nulled after deletion, so neither the destructor nor a later session
      // deletes them a second time.
      for (HBRUSH& brush : panelBrushes_) {
        if (brush) DeleteObject(brush);
        brush = nullptr;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace orba::kestrel
