// Editing with the keyboard, the input method and the mouse.
#include <windows.h>
#include <imm.h>

#include <algorithm>
#include <cwctype>

#include "engine/common/string_helpers.h"
#include "kestrel/view/tfmyedit.h"

namespace orba::kestrel {
namespace {

// High surrogates are 0xD800 to 0xDBFF and low ones 0xDC00 to 0xDFFF; caret moves and deletions
// keep a high-low pair together as one character.
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// GetKeyState sets the high-order bit, making the value negative, while the key is down.
bool Pressed(int key) { return GetKeyState(key) < 0; }

// Characters that make up a word for double clicks and Ctrl+arrows.
bool IsWordChar(char16_t c) { return c == u'_' || c == u'$' || (c > 0x7F && !IsBlank(c)) || iswalnum(c); }

}  // namespace

// Each edit through here leaves no selection, with the caret after the inserted text, and resets
// the remembered column of Up and Down.
void TFMyEdit::ReplaceSelection(std::u16string_view text, EditKind kind) {
  if (readOnly_) return;
  TextPos from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
  // Typing over a selection starts a new undo step, so the overwrite is not merged with the typing
  // before it.
  if (!(from == to) && kind == EditKind::kTyping) model_.BreakUndoGroup();
  TextPos end = model_.Replace(from, to, text, kind);
  anchor_ = caret_ = end;
  wantedX_ = -1;
  AfterEdit();
}

void TFMyEdit::ClearBlankMarkAt(int line) {
  // A breakpoint mark is dropped only when the line holds nothing but blanks.
  if (model_.HasMark(line) && TrimBlanksView(model_.Line(line)).empty()) SetBreakpoint(line, false);
}

// Delete (forward) or Backspace: the selection, else one character (a
// surrogate pair as one), else the line end.
void TFMyEdit::DeleteSelectionOr(bool forward) {
  if (readOnly_) return;
  // Deleting a selection is an undo step of its own.
  if (!(anchor_ == caret_)) {
    model_.BreakUndoGroup();
    ReplaceSelection(u"", EditKind::kOther);
    model_.BreakUndoGroup();
    return;
  }
  TextPos from = caret_, to = caret_;
  const std::u16string& line = model_.Line(caret_.line);
  if (forward) {
    if (to.col < static_cast<int>(line.size())) {
      // A high surrogate with a unit after it goes together with that unit; at the line end the
      // next line is joined, and at the end of the text nothing happens.
      to.col += (IsHighSurrogate(line[to.col]) && to.col + 1 < static_cast<int>(line.size())) ? 2 : 1;
    } else if (to.line + 1 < model_.LineCount()) {
      to = {to.line + 1, 0};
    } else {
      return;
    }
  } else {
    if (from.col > 0) {
      // Two units go only when they form a high-low pair; at a line start the line joins the
      // previous one, and at the text start nothing happens.
      from.col -= (from.col >= 2 && IsLowSurrogate(line[from.col - 1]) && IsHighSurrogate(line[from.col - 2])) ? 2 : 1;
    } else if (from.line > 0) {
      from = {from.line - 1, model_.LineLength(from.line - 1)};
    } else {
      return;
    }
  }
  bool joinsLines = from.line != to.line;
  // Joining lines is a separate undo step; single-character deletions are marked kDeleting
  // instead.
  if (joinsLines) model_.BreakUndoGroup();
  TextPos end = model_.Replace(from, to, u"", joinsLines ? EditKind::kOther : EditKind::kDeleting);
  if (joinsLines) model_.BreakUndoGroup();
  anchor_ = caret_ = end;
  wantedX_ = -1;
  AfterEdit();
}

void TFMyEdit::TypeCharacter(wchar_t c) {
  if (readOnly_) {
    // In read-only mode printable keys, Backspace, Enter and Tab beep; other control characters
    // are ignored silently.
    if (c >= 0x20 || c == u'\b' || c == u'\r' || c == u'\t') MessageBeep(MB_OK);
    return;
  }
  switch (c) {
    case u'\b':
      if (Pressed(VK_CONTROL)) return;  // Ctrl+H is the help key
      DeleteSelectionOr(false);
      if (keyLine_ >= 0) ClearBlankMarkAt(std::min(keyLine_, caret_.line));
      return;
    case u'\r':
      model_.BreakUndoGroup();
      // Enter inserts a CR LF pair as an undo step of its own.
      ReplaceSelection(u"\r\n", EditKind::kOther);
      model_.BreakUndoGroup();
      return;
    case u'\t':
      ReplaceSelection(u"\t", EditKind::kTyping);
      return;
  }
  if (c < 0x20 || c == 0x7F) return;  // other control characters (Ctrl+letters)
  // The language reads at most 1020 characters a line: on a longer line
  // only characters beyond ASCII (an IME's) still go in.
  if (model_.LineLength(caret_.line) > kMaxLineLength && c >= 0x20 && c <= 0x7E) return;
  char16_t text[1] = {static_cast<char16_t>(c)};
  ReplaceSelection(std::u16string_view(text, 1), EditKind::kTyping);
}

void TFMyEdit::KeyDown(WPARAM key) {
  const bool ctrl = Pressed(VK_CONTROL), shift = Pressed(VK_SHIFT);
  if (key == VK_APPS || key == VK_CONTROL) popupByKey_ = true;
  // Recorded for TypeCharacter, which needs the line from before a Backspace moved the caret.
  keyLine_ = caret_.line;
  switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
      PageScroll(key == VK_PRIOR);
      return;
    case VK_RETURN:
      // Enter inside a line splits its statement: its breakpoint goes.
      if (!readOnly_ && caret_.col < model_.LineLength(caret_.line)) SetBreakpoint(caret_.line, false);
      return;
    case VK_DELETE:
      // Shift+Delete cuts, as Ctrl+Insert copies and Shift+Insert pastes below.
      if (shift && !ctrl) {
        CutSelection();
        return;
      }
      DeleteSelectionOr(true);
      ClearBlankMarkAt(caret_.line);
      return;
    case VK_INSERT:
      if (ctrl && !shift) CopySelection();
      else if (shift && !ctrl) Paste();
      return;
    case VK_F10:
      if (shift) ShowPopup(-1, -1, true);
      return;
  }
  if (ctrl && !shift) {
    switch (key) {
      case 'Z': UndoRedo(false); return;
      case 'Y': UndoRedo(true); return;
      case 'X': CutSelection(); return;
      case 'C': CopySelection(); return;
      case 'V': Paste(); return;
      // The anchor goes to the end of the text and the caret to its start.
      case 'A': SetSelection({model_.LineCount() - 1, model_.LineLength(model_.LineCount() - 1)}, {0, 0}); return;
      // Ctrl+H also produces a backspace character, which TypeCharacter ignores while Ctrl is
      // down.
      case 'H': ChooseHelpWord(caret_); ShowHelp(); return;
      case VK_END: MarkLine(-1, false); return;
    }
  }
  // Any other key is taken as a caret move; keys MoveCaret does not know change nothing.
  MoveCaret(key, shift, ctrl);
}

void TFMyEdit::MoveCaret(WPARAM key, bool shift, bool ctrl) {
  TextPos to = caret_;
  const std::u16string& line = model_.Line(caret_.line);
  bool keepColumn = false;
  switch (key) {
    case VK_LEFT:
      // Without Shift, Left on a selection only collapses it to its start, and Right to its end.
      if (!shift && !(anchor_ == caret_)) {
        to = std::min(anchor_, caret_);
      } else if (ctrl) {
        // Ctrl+Left skips blanks, then one run of characters that are all word characters or all
        // not; in "x = foo", from the end, it stops before f.
        if (to.col == 0 && to.line > 0) to = {to.line - 1, model_.LineLength(to.line - 1)};
        else {
          while (to.col > 0 && IsBlank(line[to.col - 1])) --to.col;
          bool word = to.col > 0 && IsWordChar(line[to.col - 1]);
          while (to.col > 0 && !IsBlank(line[to.col - 1]) && IsWordChar(line[to.col - 1]) == word) --to.col;
        }
      } else if (to.col > 0) {
        to.col -= (to.col >= 2 && IsLowSurrogate(line[to.col - 1]) && IsHighSurrogate(line[to.col - 2])) ? 2 : 1;
      } else if (to.line > 0) {
        to = {to.line - 1, model_.LineLength(to.line - 1)};
      }
      break;
    case VK_RIGHT:
      if (!shift && !(anchor_ == caret_)) {
        to = std::max(anchor_, caret_);
      } else if (ctrl) {
        int n = static_cast<int>(line.size());
        // Ctrl+Right at the line end goes to the next line's start; otherwise it passes one run of
        // the same kind, then the blanks after it.
        if (to.col >= n && to.line + 1 < model_.LineCount()) to = {to.line + 1, 0};
        else {
          bool word = to.col < n && IsWordChar(line[to.col]);
          while (to.col < n && !IsBlank(line[to.col]) && IsWordChar(line[to.col]) == word) ++to.col;
          while (to.col < n && IsBlank(line[to.col])) ++to.col;
        }
      } else if (to.col < static_cast<int>(line.size())) {
        to.col += (IsHighSurrogate(line[to.col]) && to.col + 1 < static_cast<int>(line.size())) ? 2 : 1;
      } else if (to.line + 1 < model_.LineCount()) {
        to = {to.line + 1, 0};
      }
      break;
    case VK_UP:
    case VK_DOWN: {
      if (ctrl) {
        ScrollByLines(key == VK_UP ? -1 : 1);
        return;
      }
      // wantedX_ keeps the pixel position the vertical move started from, so passing a short line
      // and reaching a longer one returns to the same place.
      if (wantedX_ < 0) wantedX_ = XOf(caret_.line, caret_.col);
      int target = caret_.line + (key == VK_UP ? -1 : 1);
      // Up on the first line or Down on the last leaves the caret where it is.
      if (target < 0 || target >= model_.LineCount()) break;
      to = {target, ColAt(target, wantedX_)};
      keepColumn = true;
      break;
    }
    case VK_HOME: {
      if (ctrl) {
        to = {0, 0};
        break;
      }
      // First to the indentation, then to the very start.
      int indent = 0;
      while (indent < static_cast<int>(line.size()) && IsBlank(line[indent])) ++indent;
      // Home alternates: from column 2 of "    x" it goes to 4, the indentation, and from 4 it
      // goes to 0.
      to.col = to.col == indent ? 0 : indent;
      break;
    }
    case VK_END:
      to.col = static_cast<int>(line.size());
      break;
    default:
      return;
  }
  // A caret move ends the current undo group, so typing elsewhere is undone separately.
  model_.BreakUndoGroup();
  // The remembered column is saved and, for Up and Down, put back after SetSelection.
  int keep = wantedX_;
  SetSelection(shift ? anchor_ : to, to, keepColumn);
  if (keepColumn) wantedX_ = keep;
}

void TFMyEdit::UndoRedo(bool redo) {
  if (readOnly_) return;
  // The model gives the affected range, or nothing when there is no step to take; the first
  // position becomes the anchor and the second the caret.
  auto range = redo ? model_.Redo() : model_.Undo();
  if (!range) return;
  anchor_ = range->first;
  caret_ = range->second;
  wantedX_ = -1;
  AfterEdit();
  InvalidateRect(window_, nullptr, FALSE);
}

// --- Mouse ---------------------------------------------------------------

void TFMyEdit::MouseDown(int x, int y, bool shift, UINT button) {
  // Clicks left of gutterWidth_ never move the caret; the row is y divided by the line height,
  // counted from the first visible line.
  if (x < gutterWidth_) {
    // Any button on the gutter sets or clears the line's breakpoint.
    if (lineHeight_ > 0 && y >= 0) ToggleBreakpoint(firstLine_ + y / lineHeight_);
    return;
  }
  SetFocus(window_);
  TextPos at = PosFromPoint(x, y);
  model_.BreakUndoGroup();
  if (button == WM_LBUTTONDOWN) {
    // Shift+click extends from the existing anchor; capture and a 50 ms timer with id 1 are set
    // for the drag.
    SetSelection(shift ? anchor_ : at, at);
    dragging_ = true;
    SetCapture(window_);
    SetTimer(window_, 1, 50, nullptr);
  } else if (button == WM_RBUTTONDOWN) {
    // A right click outside the selection moves the caret there first.
    TextPos from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
    // A right click inside a non-empty selection keeps it.
    if (at < from || to < at || from == to) SetSelection(at, at);
    popupByKey_ = false;
  }
}

void TFMyEdit::MouseMove(int x, int y) {
  RECT client;
  GetClientRect(window_, &client);
  // Dragging above or below the client area scrolls one line per move, and the point is clamped
  // into the text area before it becomes a position.
  if (y < 0) ScrollByLines(-1);
  else if (y >= client.bottom) ScrollByLines(1);
  TextPos at = PosFromPoint(std::max(x, gutterWidth_), std::clamp(y, 0, static_cast<int>(client.bottom) - 1));
  if (!(at == caret_)) SetSelection(anchor_, at);
}

void TFMyEdit::DoubleClick(int x, int y) {
  if (x < gutterWidth_) {
    // A double click on the gutter counts as one more single click there, toggling the breakpoint
    // again.
    MouseDown(x, y, false, WM_LBUTTONDOWN);
    return;
  }
  TextPos at = PosFromPoint(x, y);
  const std::u16string& line = model_.Line(at.line);
  int n = static_cast<int>(line.size());
  int start = at.col, end = at.col;
  // On a word character the whole run of word characters is picked; on any other character just
  // that one.
  if (start < n && IsWordChar(line[start])) {
    while (start > 0 && IsWordChar(line[start - 1])) --start;
    while (end < n && IsWordChar(line[end])) ++end;
  } else if (start < n) {
    ++end;
  }
  // A selection that ends in blanks keeps its start and loses the blanks.
  std::u16string_view picked = std::u16string_view(line).substr(start, end - start);
  std::u16string_view trimmed = TrimBlanksView(picked);
  // Double-clicking a blank therefore selects nothing: the one-blank pick trims to empty and end
  // returns to start.
  if (!picked.empty() && trimmed.size() != picked.size()) end = start + static_cast<int>(trimmed.size());
  SetSelection({at.line, start}, {at.line, end});
}

void TFMyEdit::Wheel(int delta) {
  wheelRest_ += delta;
  // WHEEL_DELTA (120) is one notch; the remainder carries over between calls.
  int notches = wheelRest_ / WHEEL_DELTA;
  if (notches == 0) {
    // A high-resolution wheel: one small step still scrolls.
    if (std::abs(wheelRest_) < WHEEL_DELTA / 4) return;
    notches = wheelRest_ > 0 ? 1 : -1;
  }
  wheelRest_ -= notches * WHEEL_DELTA;
  if (std::abs(wheelRest_) < WHEEL_DELTA) wheelRest_ = 0;
  // A positive delta, the wheel rolled away from the user, scrolls up wheelLines_ lines per notch.
  ScrollByLines(-notches * wheelLines_);
}

// --- Input method --------------------------------------------------------

void TFMyEdit::ImeStart() {
  HIMC context = ImmGetContext(window_);
  if (!context) return;
  LOGFONTW font{};
  // The composition window takes the editor's first font, so text being composed looks like the
  // text it joins.
  GetObjectW(fonts_[0], sizeof(font), &font);
  ImmSetCompositionFontW(context, &font);
  ImmReleaseContext(window_, context);
  PlaceCaret();
}

// The composed text goes in as one typing step. False when there is none
// (the default handling then turns the message into characters).
bool TFMyEdit::ImeResult() {
  HIMC context = ImmGetContext(window_);
  if (!context) return false;
  // The call without a buffer returns the size in bytes, so a 3-character result reports 6 and the
  // string is sized to 3 units.
  LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
  std::u16string text;
  if (bytes > 0) {
    text.resize(bytes / sizeof(wchar_t));
    ImmGetCompositionStringW(context, GCS_RESULTSTR, text.data(), bytes);
  }
  ImmReleaseContext(window_, context);
  if (text.empty()) return false;
  if (readOnly_) {
    MessageBeep(MB_OK);
    // True even when read-only, so the default handling does not insert the text as characters.
    return true;
  }
  ReplaceSelection(text, EditKind::kTyping);
  return true;
}

}  // namespace orba::kestrel
