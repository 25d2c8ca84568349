// The editor's popup menu and the help lookup for the word under the mouse
// or the caret.
#include <windows.h>
#include <richedit.h>

#include <algorithm>

#include "engine/common/message_box.h"
#include "engine/common/message_language.h"
#include "engine/common/startup.h"
#include "engine/common/string_helpers.h"
#include "kestrel/view/tfmyedit.h"

namespace orba::kestrel {
namespace {

// The items start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when the menu is
// dismissed, and the switch in ShowPopup ignores 0.
enum MenuItem : UINT { kUndo = 1, kRedo, kCut, kCopy, kPaste, kDelete, kSelectAll, kHelp };

// Only characters whose upper case is an ASCII letter count, so words stop at digits, underscores
// and non-Latin text.
bool IsLetter(char16_t c) { return UpperChar(c) >= u'A' && UpperChar(c) <= u'Z'; }

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

// Sets helpWord_ to the upper-cased letter run around `at` when the classifier gives it a help
// kind. Kind 2 adds ",MATHFUNC", which ShowHelp uses as the topic anchor. Any other case leaves
// helpWord_ empty, and ShowHelp then opens the contents.
void TFMyEdit::ChooseHelpWord(TextPos at) {
  helpWord_.clear();
  at = model_.Clamp(at);
  const std::u16string& line = model_.Line(at.line);
  // The caret must sit on a letter; a position just after a word finds no word.
  if (at.col >= static_cast<int>(line.size()) || !IsLetter(line[at.col])) return;
  int start = at.col, end = at.col;
  while (start > 0 && IsLetter(line[start - 1])) --start;
  while (end < static_cast<int>(line.size()) && IsLetter(line[end])) ++end;
  std::u16string word = UpperCase(std::u16string_view(line).substr(start, end - start));
  int kind = classifier_.HelpKind(word);
  if (kind == 0) return;
  helpWord_ = kind == 2 ? word + u",MATHFUNC" : word;
}

// Builds the popup menu, whose items are enabled to match the editor's state, and acts on the
// chosen item. Opened from the keyboard, it uses the word at the caret and appears just below the
// caret's row; opened by the mouse, it uses the word under the pointer.
void TFMyEdit::ShowPopup(int screenX, int screenY, bool byKey) {
  POINT at{screenX, screenY};
  if (byKey) {
    ChooseHelpWord(caret_);
    at = {TextLeft() + XOf(caret_.line, caret_.col), (caret_.line - firstLine_ + 1) * lineHeight_};
    ClientToScreen(window_, &at);
  } else {
    POINT client = at;
    ScreenToClient(window_, &client);
    ChooseHelpWord(PosFromPoint(client.x, client.y));
  }
  // Only the part before the comma is shown in the Help item's caption.
  std::u16string word = helpWord_.substr(0, helpWord_.find(u','));
  std::wstring helpCaption = word.empty() ? L"ORBA Help" : L"Help " + Wide(word);
  helpCaption += L"\tCtrl+H";

  const bool selected = !(anchor_ == caret_);
  auto state = [](bool enabled) { return MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED); };
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, state(model_.CanUndo() && !readOnly_), kUndo, L"Undo\tCtrl+Z");
  AppendMenuW(menu, state(model_.CanRedo() && !readOnly_), kRedo, L"Redo\tCtrl+Y");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, state(selected), kCut, L"Cut\tCtrl+X");
  AppendMenuW(menu, state(selected), kCopy, L"Copy\tCtrl+C");
  AppendMenuW(menu, state(IsClipboardFormatAvailable(CF_UNICODETEXT)), kPaste, L"Paste\tCtrl+V");
  AppendMenuW(menu, state(selected), kDelete, L"Delete");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, state(model_.LineCount() > 0), kSelectAll, L"Select All     \tCtrl+A");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kHelp, helpCaption.c_str());
  // TPM_RETURNCMD makes the call return the chosen item instead of sending WM_COMMAND. The edit
  // commands are then posted, so they run through Handle after the menu has closed.
  UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, window_, nullptr);
  DestroyMenu(menu);
  switch (chosen) {
    case kUndo: PostMessageW(window_, WM_UNDO, 0, 0); break;
    case kRedo: PostMessageW(window_, EM_REDO, 0, 0); break;
    case kCut: PostMessageW(window_, WM_CUT, 0, 0); break;
    case kCopy: PostMessageW(window_, WM_COPY, 0, 0); break;
    case kPaste: PostMessageW(window_, WM_PASTE, 0, 0); break;
    case kDelete: PostMessageW(window_, WM_CLEAR, 0, 0); break;
    case kSelectAll:
      // Puts the anchor at the end of the text and the caret at its start, so the view stays at
      // the top.
      SetSelection({model_.LineCount() - 1, model_.LineLength(model_.LineCount() - 1)}, {0, 0});
      break;
    case kHelp: ShowHelp(); break;
  }
}

// The language's help file beside the program: its contents, or the topic
// of the chosen word.
void TFMyEdit::ShowHelp() {
  // A missing help file is reported in the message language and nothing else happens.
  const std::u16string file = ProgramFolder() + u"orba.chm";
  HWND owner = GetAncestor(window_, GA_ROOT);
  if (GetFileAttributesW(Wide(file).c_str()) == INVALID_FILE_ATTRIBUTES) {
    MessageBoxText(owner,
                   Msg(u"ヘルプファイル " + file + u" が見つかりません。", u"The help file " + file + u" was not found."),
                   kMbOk | kMbIconWarning, u"Kestrel");
    return;
  }
  using HtmlHelpFunction = HWND(WINAPI*)(HWND, const wchar_t*, UINT, DWORD_PTR);
  // The help library is loaded once, on first use, and kept for the life of the process.
  static HMODULE library = LoadLibraryW(L"hhctrl.ocx");
  auto htmlHelp = library ? reinterpret_cast<HtmlHelpFunction>(reinterpret_cast<void*>(GetProcAddress(library, "HtmlHelpW")))
                          : nullptr;
  if (!htmlHelp) {
    MessageBoxText(owner, Msg(u"ヘルプを表示できません。", u"Help cannot be shown on this system."),
                   kMbOk | kMbIconWarning, u"Kestrel");
    return;
  }
  // These values are the HtmlHelp commands for showing a topic, the contents and the index.
  constexpr UINT kDisplayTopic = 0, kDisplayToc = 1, kDisplayIndex = 2;
  std::wstring path = Wide(file);
  if (helpWord_.empty()) {
    htmlHelp(owner, path.c_str(), kDisplayToc, 0);
    return;
  }
  size_t comma = helpWord_.find(u',');
  std::wstring keyword = Wide(helpWord_.substr(0, comma));
  // Without a comma, the word itself is the anchor within function.htm.
  std::wstring anchor = comma == std::u16string::npos ? keyword : Wide(helpWord_.substr(comma + 1));
  // The index is first opened at the keyword, and then the topic page is shown at the anchor.
  htmlHelp(owner, path.c_str(), kDisplayIndex, reinterpret_cast<DWORD_PTR>(keyword.c_str()));
  std::wstring topic = path + L"::/_RESOURCE/function.htm#" + anchor;
  htmlHelp(owner, topic.c_str(), kDisplayTopic, 0);
}

}  // namespace orba::kestrel
