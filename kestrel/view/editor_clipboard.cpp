// Cut, copy and paste. Copies carry the text twice: as plain text and as
// rich text in the editor's colours; a paste puts the pasted text back on
// the clipboard coloured the same way.
#include <algorithm>
#include <cstring>

#include "engine/common/message_box.h"
#include "engine/common/message_language.h"
#include "engine/common/pump.h"
#include "kestrel/editor/rich_text.h"
#include "kestrel/view/tfmyedit.h"

namespace orba::kestrel {
namespace {

constexpr int kClipboardAttempts = 100;
constexpr DWORD kClipboardPause = 3;  // ms

// Another program may hold the clipboard for a moment: retry, keeping the
// windows alive.
bool OpenClipboardPatiently(HWND owner) {
  for (int attempt = 0; attempt < kClipboardAttempts; ++attempt) {
    if (OpenClipboard(owner)) return true;
    Sleep(kClipboardPause);
    PumpMessages(1);
  }
  return false;
}

HGLOBAL GlobalCopy(const void* data, size_t bytes) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) return nullptr;
  if (void* target = GlobalLock(memory)) {
    std::memcpy(target, data, bytes);
    GlobalUnlock(memory);
  }
  return memory;
}

void ClipboardBusy(HWND window, std::u16string_view english, std::u16string_view japanese) {
  MessageBoxText(GetAncestor(window, GA_ROOT), Msg(japanese, english), kMbOk | kMbIconWarning, u"Kestrel");
}

}  // namespace

// Puts text and rich text on the clipboard; false when it stayed busy.
static bool PutOnClipboard(HWND window, const std::u16string& text, const std::string& rich) {
  if (!OpenClipboardPatiently(window)) return false;
  EmptyClipboard();
  std::u16string terminated = text + u'\0';
  if (HGLOBAL plain = GlobalCopy(terminated.data(), terminated.size() * sizeof(char16_t)))
    if (!SetClipboardData(CF_UNICODETEXT, plain)) GlobalFree(plain);
  static const UINT richFormat = RegisterClipboardFormatW(L"Rich Text Format");
  if (HGLOBAL coloured = GlobalCopy(rich.c_str(), rich.size() + 1))
    if (!SetClipboardData(richFormat, coloured)) GlobalFree(coloured);
  CloseClipboard();
  return true;
}

bool TFMyEdit::CopySelection() {
  if (anchor_ == caret_ || inClipboard_) return false;
  inClipboard_ = true;
  TextPos from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
  bool copied = PutOnClipboard(window_, model_.Text(from, to), ColouredRichText(model_, from, to, settings_));
  inClipboard_ = false;
  if (!copied) {
    ClipboardBusy(window_, u"The clipboard is in use by another program; nothing was copied.",
                  u"クリップボードを他のプログラムが使用中のため、コピーできませんでした。");
  }
  return copied;
}

void TFMyEdit::CutSelection() {
  if (readOnly_) {
    MessageBeep(MB_OK);
    return;
  }
  // The text goes only once it is safe on the clipboard.
  if (!CopySelection()) return;
  DeleteSelectionOr(true);
  ClearBlankMarkAt(caret_.line);
}

void TFMyEdit::Paste() {
  if (readOnly_) {
    MessageBeep(MB_OK);
    return;
  }
  if (inClipboard_) return;
  inClipboard_ = true;
  std::u16string text;
  bool opened = OpenClipboardPatiently(window_);
  if (opened) {
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* chars = static_cast<const char16_t*>(GlobalLock(data))) {
        size_t limit = GlobalSize(data) / sizeof(char16_t);
        text.assign(chars, std::find(chars, chars + limit, u'\0'));
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
  }
  inClipboard_ = false;
  if (!opened) {
    ClipboardBusy(window_, u"The clipboard is in use by another program; nothing was pasted.",
                  u"クリップボードを他のプログラムが使用中のため、貼り付けできませんでした。");
    return;
  }
  if (text.empty()) return;
  TextPos from = std::min(anchor_, caret_);
  model_.BreakUndoGroup();
  ReplaceSelection(text, EditKind::kOther);
  model_.BreakUndoGroup();
  // The pasted text's statement is new: no breakpoint on the caret's line.
  SetBreakpoint(caret_.line, false);
  // The clipboard keeps the same text, now coloured.
  inClipboard_ = true;
  PutOnClipboard(window_, model_.Text(from, caret_), ColouredRichText(model_, from, caret_, settings_));
  inClipboard_ = false;
}

}  // namespace orba::kestrel
