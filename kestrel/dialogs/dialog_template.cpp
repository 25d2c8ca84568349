/*
 * Builds an extended dialog template in memory and runs it modally. The constructor writes the
 * header, and each Add appends one item to a separate item buffer and counts it. Run joins the two
 * buffers, patches the item count into the header, and passes a DWORD-aligned copy to
 * DialogBoxIndirectParamW. The remaining helpers make a dialog topmost and read or write item text
 * as UTF-16.
 */
#include "kestrel/dialogs/dialog_template.h"

#include "engine/common/message_language.h"

namespace orba::kestrel {
namespace {

void PutDword(std::vector<WORD>& out, DWORD value) {
  out.push_back(LOWORD(value));
  out.push_back(HIWORD(value));
}

void PutText(std::vector<WORD>& out, std::u16string_view text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

}  // namespace

DialogTemplate::DialogTemplate(std::u16string_view caption, short width, short height) {
  // DS_SETFONT is what makes the system read the font fields written at the end of the header.
  const DWORD style = DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  header_.push_back(1);       // dlgVer
  header_.push_back(0xFFFF);  // signature: an extended template
  PutDword(header_, 0);       // help id
  PutDword(header_, 0);       // extended style
  PutDword(header_, style);
  header_.push_back(0);  // item count, set when run
  // The 0,0 position is only a placeholder, since DS_CENTER places the dialog.
  for (short value : {short(0), short(0), width, height}) header_.push_back(static_cast<WORD>(value));
  header_.push_back(0);  // no menu
  header_.push_back(0);  // the standard dialog class
  PutText(header_, caption);
  // The font of the system's dialogs in the message language.
  const bool japanese = MessagesInJapanese();
  header_.push_back(9);  // points
  header_.push_back(FW_NORMAL);
  // The low byte is the italic flag and the high byte the character set.
  header_.push_back(MAKEWORD(FALSE, japanese ? SHIFTJIS_CHARSET : DEFAULT_CHARSET));
  PutText(header_, japanese ? u"MS UI Gothic" : u"Tahoma");
}

void DialogTemplate::AddItem(const std::vector<WORD>& classPart, std::u16string_view text, WORD id, short x, short y,
                             short cx, short cy, DWORD style, DWORD exStyle) {
  // Padding is counted within items_, and Run pads the header to an even number of WORDs before
  // appending items_, so these offsets stay DWORD aligned in the whole template.
  if (items_.size() % 2) items_.push_back(0);  // items start on a DWORD boundary
  PutDword(items_, 0);
  PutDword(items_, exStyle);
  // WS_CHILD and WS_VISIBLE are always added, so callers pass only the control-specific styles.
  PutDword(items_, style | WS_CHILD | WS_VISIBLE);
  for (short value : {x, y, cx, cy}) items_.push_back(static_cast<WORD>(value));
  PutDword(items_, id);
  items_.insert(items_.end(), classPart.begin(), classPart.end());
  PutText(items_, text);
  items_.push_back(0);  // no creation data
  ++count_;
}

void DialogTemplate::Add(ControlClass cls, std::u16string_view text, WORD id, short x, short y, short cx, short cy,
                         DWORD style, DWORD exStyle) {
  // A predefined class is written as 0xFFFF followed by its ordinal instead of a name.
  AddItem({0xFFFF, static_cast<WORD>(cls)}, text, id, x, y, cx, cy, style, exStyle);
}

void DialogTemplate::Add(std::u16string_view cls, std::u16string_view text, WORD id, short x, short y, short cx,
                         short cy, DWORD style, DWORD exStyle) {
  // A registered class name is written as a null-terminated UTF-16 string.
  std::vector<WORD> classPart(cls.begin(), cls.end());
  classPart.push_back(0);
  AddItem(classPart, text, id, x, y, cx, cy, style, exStyle);
}

INT_PTR DialogTemplate::Run(HWND owner, DLGPROC procedure, LPARAM param) const {
  std::vector<WORD> whole = header_;
  // Index 8 is the item-count WORD: dlgVer and signature take one WORD each, while help id,
  // extended style and style take two each.
  whole[8] = count_;  // after dlgVer, signature, help id, exStyle, style
  if (whole.size() % 2) whole.push_back(0);
  whole.insert(whole.end(), items_.begin(), items_.end());
  // The template must be DWORD aligned in memory.
  std::vector<DWORD> aligned((whole.size() + 1) / 2);
  // The DWORD vector was sized by rounding up, so an odd WORD count leaves one zero WORD at the
  // end.
  std::copy(whole.begin(), whole.end(), reinterpret_cast<WORD*>(aligned.data()));
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(aligned.data()), owner,
                                 procedure, param);
}

void MakeTopmost(HWND dialog) {
  SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

std::u16string ItemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  // A missing item reads as empty text.
  int length = item ? GetWindowTextLengthW(item) : 0;
  std::u16string text(length, u'\0');
  // The size passed includes the terminator, which lands at text[length].
  if (length > 0) GetWindowTextW(item, reinterpret_cast<wchar_t*>(text.data()), length + 1);
  return text;
}

void SetItemText(HWND dialog, int id, std::u16string_view text) {
  // The copy supplies the terminating null that a string_view need not have.
  std::u16string terminated(text);
  SetDlgItemTextW(dialog, id, reinterpret_cast<const wchar_t*>(terminated.c_str()));
}

}  // namespace orba::kestrel
