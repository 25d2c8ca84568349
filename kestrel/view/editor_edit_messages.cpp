// The standard edit-control messages, so that other programs (and the
// language's own GETSTR and SENDSTR) read and drive the editor like an edit
// control. Character positions count every line end as two characters, as
// in the text WM_GETTEXT returns.
#include <windows.h>
#include <richedit.h>
#include <windowsx.h>

#include <algorithm>

#include "engine/common/text_file.h"
#include "kestrel/view/tfmyedit.h"

namespace orba::kestrel {
namespace {

// Copies into a caller's buffer of `capacity` characters.
LRESULT CopyOut(const std::u16string& text, wchar_t* buffer, size_t capacity, bool terminate) {
  // A missing or zero-size buffer receives nothing. With terminate one slot is kept for the zero,
  // so a 5-slot buffer takes "abcd" of "abcdef" and the result is 4; without it the text may fill
  // every slot, and a zero follows only when room is left.
  if (!buffer || capacity == 0) return 0;
  size_t room = terminate ? capacity - 1 : capacity;
  size_t n = std::min(room, text.size());
  std::copy_n(text.data(), n, buffer);
  if (terminate || n < capacity) buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

// A null pointer gives the empty text.
std::u16string FromWide(const wchar_t* text) {
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

}  // namespace

LRESULT TFMyEdit::HandleEditMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  // Reset to false at the end for messages the switch does not take, so the caller falls back to
  // default handling.
  handled = true;
  auto offset = [&](TextPos pos) { return static_cast<LRESULT>(model_.OffsetOf(pos)); };
  // Start and end are character offsets; an end below zero or past the text means the text's end,
  // so (3, -1) on a 10-character text selects 3 to 10.
  auto selectOffsets = [&](int64_t start, int64_t end) {
    const int64_t length = model_.TextLength();
    if (start < 0) {  // -1: no selection, the caret stays
      SetSelection(caret_, caret_);
      return;
    }
    if (end < 0 || end > length) end = length;
    start = std::min(start, length);
    SetSelection(model_.PosOf(start), model_.PosOf(end));
  };

  switch (message) {
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(model_.TextLength());
    case WM_GETTEXT:
      return CopyOut(model_.AllText(), reinterpret_cast<wchar_t*>(lParam), wParam, true);
    case WM_SETTEXT: {
      // A replacement of the whole text that undo can take back.
      TextPos end{model_.LineCount() - 1, model_.LineLength(model_.LineCount() - 1)};
      // The undo breaks make the whole replacement one undo step; the new text then counts as
      // unmodified and the caret goes to the start.
      model_.BreakUndoGroup();
      TextPos after = model_.Replace({0, 0}, end, FromWide(reinterpret_cast<const wchar_t*>(lParam)));
      model_.BreakUndoGroup();
      model_.SetModified(false);
      anchor_ = caret_ = {0, 0};
      (void)after;
      AfterEdit();
      InvalidateRect(window_, nullptr, FALSE);
      return TRUE;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(fonts_[0]);
    case EM_GETSEL: {
      LRESULT start = offset(std::min(anchor_, caret_)), end = offset(std::max(anchor_, caret_));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      // The packed result holds two 16-bit offsets, so it is -1 when either exceeds 0xFFFF; the
      // pointers still receive the full values.
      return start > 0xFFFF || end > 0xFFFF ? -1 : MAKELRESULT(start, end);
    }
    case EM_SETSEL:
      selectOffsets(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case EM_EXGETSEL: {
      auto* range = reinterpret_cast<CHARRANGE*>(lParam);
      if (range) {
        range->cpMin = static_cast<LONG>(offset(std::min(anchor_, caret_)));
        range->cpMax = static_cast<LONG>(offset(std::max(anchor_, caret_)));
      }
      return 0;
    }
    case EM_EXSETSEL: {
      auto* range = reinterpret_cast<CHARRANGE*>(lParam);
      if (range) selectOffsets(range->cpMin, range->cpMax);
      // Returns the offset of the selection end after clamping.
      return range ? offset(std::max(anchor_, caret_)) : 0;
    }
    case EM_GETSELTEXT:
      return CopyOut(SelectedText(), reinterpret_cast<wchar_t*>(lParam),
                     lParam ? SelectedText().size() + 1 : 0, true);
    case EM_GETLINECOUNT:
      return model_.LineCount();
    case EM_LINEINDEX: {
      // A negative line means the caret's line; a line past the last gives -1.
      int line = static_cast<int>(wParam) < 0 ? caret_.line : static_cast<int>(wParam);
      return line < model_.LineCount() ? offset({line, 0}) : -1;
    }
    case EM_LINELENGTH: {
      if (static_cast<int>(wParam) < 0) {
        // The characters of the selected lines that are not selected.
        TextPos from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
        return from.col + (model_.LineLength(to.line) - to.col);
      }
      // The length, without the line end, of the line that holds the given offset.
      return model_.LineLength(model_.PosOf(static_cast<int64_t>(wParam)).line);
    }
    case EM_LINEFROMCHAR:
      return static_cast<int>(wParam) < 0 ? caret_.line : model_.PosOf(static_cast<int64_t>(wParam)).line;
    case EM_EXLINEFROMCHAR:
      return model_.PosOf(static_cast<int64_t>(lParam)).line;
    case EM_GETLINE: {
      int line = static_cast<int>(wParam);
      auto* buffer = reinterpret_cast<wchar_t*>(lParam);
      if (!buffer || line < 0 || line >= model_.LineCount()) return 0;
      // As with the standard control, the buffer's first WORD holds its capacity, and a line that
      // fills it is copied without a terminating zero.
      return CopyOut(model_.Line(line), buffer, *reinterpret_cast<WORD*>(buffer), false);
    }
    case EM_REPLACESEL:
      model_.BreakUndoGroup();
      ReplaceSelection(FromWide(reinterpret_cast<const wchar_t*>(lParam)), EditKind::kOther);
      model_.BreakUndoGroup();
      return 0;
    case EM_GETFIRSTVISIBLELINE:
      return firstLine_;
    case EM_LINESCROLL:
      // Horizontal units are columns, turned into pixels as tab pixels over tab width: 32 pixels
      // for 4 columns gives 8 pixels a column, never less than 1.
      ScrollX(scrollX_ + static_cast<int>(wParam) * std::max(1, tabPixels_ / std::max(1, settings_.tabWidth)));
      ScrollByLines(static_cast<int>(lParam));
      return TRUE;
    case EM_SCROLL: {
      int before = firstLine_;
      if (wParam == SB_LINEUP) ScrollByLines(-1);
      else if (wParam == SB_LINEDOWN) ScrollByLines(1);
      else if (wParam == SB_PAGEUP) ScrollByLines(-std::max(1, VisibleRows() - 1));
      else if (wParam == SB_PAGEDOWN) ScrollByLines(std::max(1, VisibleRows() - 1));
      else return FALSE;
      // The low word is the number of lines actually scrolled, which is smaller near the ends;
      // unknown codes return FALSE without scrolling.
      return MAKELRESULT(static_cast<WORD>(firstLine_ - before), TRUE);
    }
    case EM_SCROLLCARET:
      EnsureCaretVisible();
      return 0;
    case EM_POSFROMCHAR: {
      TextPos pos = model_.PosOf(static_cast<int64_t>(wParam));
      int x = TextLeft() + XOf(pos.line, pos.col), y = (pos.line - firstLine_) * lineHeight_;
      // Client coordinates measured from the first visible line; the casts to short keep negative
      // values, such as lines above the view, in the packed words.
      return MAKELRESULT(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
    }
    case EM_CHARFROMPOS: {
      TextPos pos = PosFromPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      // The low word holds the character offset and the high word the line, each cut to 16 bits.
      return MAKELRESULT(static_cast<WORD>(offset(pos)), static_cast<WORD>(pos.line));
    }
    case EM_CANUNDO:
      // A read-only editor reports that it can neither undo nor redo, matching the refusals below.
      return model_.CanUndo() && !readOnly_;
    case EM_CANREDO:
      return model_.CanRedo() && !readOnly_;
    case EM_UNDO:
    case WM_UNDO:
      if (!model_.CanUndo() || readOnly_) return FALSE;
      UndoRedo(false);
      return TRUE;
    case EM_REDO:
      if (!model_.CanRedo() || readOnly_) return FALSE;
      UndoRedo(true);
      return TRUE;
    case EM_EMPTYUNDOBUFFER:
      model_.ClearUndo();
      return 0;
    case EM_GETMODIFY:
      return model_.IsModified();
    case EM_SETMODIFY:
      model_.SetModified(wParam != 0);
      return 0;
    case EM_SETREADONLY:
      readOnly_ = wParam != 0;
      return TRUE;
    case WM_CUT:
      CutSelection();
      return 0;
    case WM_COPY:
      CopySelection();
      return 0;
    case WM_PASTE:
      Paste();
      return 0;
    case WM_CLEAR:
      // Only a selection is deleted; either way a line left blank loses its breakpoint mark.
      if (!(anchor_ == caret_)) DeleteSelectionOr(true);
      ClearBlankMarkAt(caret_.line);
      return 0;
  }
  handled = false;
  return 0;
}

}  // namespace orba::kestrel
