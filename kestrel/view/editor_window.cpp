// The editor window: creation, the message switch, scrolling, selection and
// the operations the debugger window calls.
#include <windows.h>
#include <imm.h>
#include <windowsx.h>

#include <algorithm>

#include "engine/common/string_helpers.h"
#include "engine/common/text_file.h"
#include "kestrel/editor/colour_runs.h"
#include "kestrel/editor/rich_text.h"
#include "kestrel/view/editor_messages.h"
#include "kestrel/view/tfmyedit.h"

namespace orba::kestrel {
namespace {

constexpr UINT_PTR kDragTimer = 1;

// Values above 10, which include the "one page per notch" setting, fall back to 3 lines per notch.
int SystemWheelLines() {
  UINT lines = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  return lines > 10 ? 3 : static_cast<int>(lines);
}

}  // namespace

bool RegisterEditorClass() {
  // The class is registered at most once per process, and the result, success or failure, is kept
  // for every later call.
  static const bool registered = [] {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.style = CS_DBLCLKS;
    cls.lpfnWndProc = TFMyEdit::WindowProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    cls.lpszClassName = kEditorClassName;
    return RegisterClassExW(&cls) != 0;
  }();
  return registered;
}

TFMyEdit::TFMyEdit(const EditorSettings& settings, const WordClassifier& classifier)
    : settings_(settings), classifier_(classifier) {
  // The model calls this colourer for each line it colours, so the run positions that PaintLine
  // reads come from the same classifier and settings as kMsgRecolourLine's comparison.
  model_.SetColourer([this](std::u16string_view line) { return LineColourRuns(line, classifier_, settings_); });
  wheelLines_ = SystemWheelLines();
}

TFMyEdit::~TFMyEdit() {
  FreeFonts();
  if (backBuffer_) DeleteObject(backBuffer_);
}

// The window owns the editor. WindowProc deletes it at WM_NCDESTROY, so after a successful Create
// the caller must not delete the returned pointer.
TFMyEdit* TFMyEdit::Create(HWND parent, const RECT& area, int controlId, const EditorSettings& settings,
                           const WordClassifier& classifier) {
  if (!RegisterEditorClass()) return nullptr;
  auto* editor = new TFMyEdit(settings, classifier);
  HWND window = CreateWindowExW(0, kEditorClassName, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
                                area.left, area.top, area.right - area.left, area.bottom - area.top, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), GetModuleHandleW(nullptr),
                                editor);
  if (!window) {
    delete editor;
    return nullptr;
  }
  return editor;
}

TFMyEdit* TFMyEdit::FromWindow(HWND window) {
  wchar_t name[64] = {};
  // The class name is checked before the window data is trusted, so windows of other classes give
  // nullptr.
  if (!window || !GetClassNameW(window, name, 64) || wcscmp(name, kEditorClassName) != 0) return nullptr;
  return reinterpret_cast<TFMyEdit*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK TFMyEdit::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE carries the editor in lpCreateParams and is the first point where the pointer can
  // be stored. Messages that arrive before it find no pointer and go to DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* editor = static_cast<TFMyEdit*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    editor->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(editor));
  }
  auto* editor = reinterpret_cast<TFMyEdit*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!editor) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // The pointer is cleared before the delete, so no later message can reach the freed editor.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    delete editor;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return editor->Handle(message, wParam, lParam);
}

// Edit-control messages are tried first, and HandleEditMessage clears `handled` for the ones it
// does not take. The switch below covers the editor's own messages, and anything left goes to
// DefWindowProcW.
LRESULT TFMyEdit::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  bool handled = true;
  LRESULT result = HandleEditMessage(message, wParam, lParam, handled);
  if (handled) return result;

  switch (message) {
    case WM_CREATE:
      CreateFonts();
      UpdateScrollBars();
      return 0;
    case WM_DPICHANGED_AFTERPARENT:
      ReapplySettings();
      return 0;
    case WM_SIZE:
      UpdateScrollBars();
      EnsureCaretVisible();
      return 0;
    case WM_ERASEBKGND:
      // Returning 1 skips the background erase; Paint fills every pixel it copies, so erasing
      // first would only flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window_, &ps);
      Paint(dc, ps.rcPaint);
      EndPaint(window_, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(window_, &client);
      Paint(reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    case WM_SETFOCUS:
      focused_ = true;
      // The caret is as tall as a row and at least 2 px wide, wider at higher dpi; for example, 2
      // px at 96 dpi and 4 px at 192.
      CreateCaret(window_, nullptr, std::max(2, dpi_ / 48), std::max(lineHeight_, 1));
      PlaceCaret();
      ShowCaret(window_);
      InvalidateLines(std::min(anchor_.line, caret_.line), std::max(anchor_.line, caret_.line));
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      DestroyCaret();
      InvalidateLines(std::min(anchor_.line, caret_.line), std::max(anchor_.line, caret_.line));
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTTAB | DLGC_WANTARROWS;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // F10 arrives as a system key. It goes to KeyDown but still reaches DefWindowProcW, as every
      // other system key does.
      if (message == WM_KEYDOWN || wParam == VK_F10) {
        KeyDown(wParam);
        if (message == WM_KEYDOWN) return 0;
      }
      break;
    case WM_CHAR:
      TypeCharacter(static_cast<wchar_t>(wParam));
      return 0;
    case WM_IME_STARTCOMPOSITION:
      ImeStart();
      break;
    case WM_IME_COMPOSITION:
      // When the input method's finished string is taken by ImeResult, returning 0 stops
      // DefWindowProcW from sending the same text again as WM_IME_CHAR.
      if ((lParam & GCS_RESULTSTR) && ImeResult()) return 0;
      break;
    case WM_IME_CHAR:
      TypeCharacter(static_cast<wchar_t>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      MouseDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), (wParam & MK_SHIFT) != 0, message);
      return 0;
    case WM_LBUTTONDBLCLK:
      DoubleClick(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSEMOVE:
      if (dragging_) MouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      popupByKey_ = false;
      // Ends a selection drag: stops the auto-scroll timer and releases the mouse.
      if (dragging_) {
        dragging_ = false;
        KillTimer(window_, kDragTimer);
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      dragging_ = false;
      KillTimer(window_, kDragTimer);
      return 0;
    case WM_TIMER:
      // While dragging, the timer repeats the last mouse position, so the selection keeps
      // extending and scrolling when the pointer rests outside the window.
      if (wParam == kDragTimer && dragging_) {
        POINT at;
        GetCursorPos(&at);
        ScreenToClient(window_, &at);
        MouseMove(at.x, at.y);
      }
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        POINT at;
        GetCursorPos(&at);
        ScreenToClient(window_, &at);
        SetCursor(LoadCursorW(nullptr, at.x < gutterWidth_ ? IDC_ARROW : IDC_IBEAM));
        return TRUE;
      }
      break;
    case WM_MOUSEWHEEL:
      Wheel(GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    case WM_MOUSEHWHEEL:
      // One wheel notch (WHEEL_DELTA) scrolls by one tab stop.
      ScrollX(scrollX_ + GET_WHEEL_DELTA_WPARAM(wParam) * tabPixels_ / WHEEL_DELTA);
      return 0;
    case WM_VSCROLL:
      HandleVScroll(LOWORD(wParam));
      return 0;
    case WM_HSCROLL: {
      SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
      GetScrollInfo(window_, SB_HORZ, &info);
      // A scroll arrow click moves by one space width, the width of one column.
      int step = std::max(1, tabPixels_ / std::max(1, settings_.tabWidth));
      switch (LOWORD(wParam)) {
        case SB_LINELEFT: ScrollX(scrollX_ - step); break;
        case SB_LINERIGHT: ScrollX(scrollX_ + step); break;
        case SB_PAGELEFT: ScrollX(scrollX_ - static_cast<int>(info.nPage)); break;
        case SB_PAGERIGHT: ScrollX(scrollX_ + static_cast<int>(info.nPage)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollX(info.nTrackPos); break;
        case SB_LEFT: ScrollX(0); break;
        case SB_RIGHT: ScrollX(info.nMax); break;
      }
      return 0;
    }
    case WM_CONTEXTMENU: {
      // The coordinates (-1, -1) mean the menu was asked for from the keyboard.
      bool byKey = GET_X_LPARAM(lParam) == -1 && GET_Y_LPARAM(lParam) == -1;
      ShowPopup(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), byKey || popupByKey_);
      return 0;
    }
    case kMsgRecolourLine: {
      // wParam is read as a signed value, so any negative line means the caret's line.
      int line = static_cast<int>(static_cast<INT_PTR>(wParam)) < 0 ? caret_.line : static_cast<int>(wParam);
      if (line < 0 || line >= model_.LineCount()) return 0;
      const std::u16string& text = model_.Line(line);
      ColourRuns wanted = LineColourRuns(text, classifier_, settings_);
      ColourRuns shown = ReadBackRuns(model_.RunsOf(line), text.size(), settings_);
      // The colours are compared in their text form. Only a difference recolours the whole text
      // and counts once in recolourCount_.
      if (ColourRunsText(wanted) == ColourRunsText(shown)) return 0;
      ++recolourCount_;
      model_.Recolour();
      InvalidateRect(window_, nullptr, FALSE);
      return 1;
    }
    case kMsgGetLineColours: {
      int line = static_cast<int>(wParam);
      auto* buffer = reinterpret_cast<wchar_t*>(lParam);
      if (!buffer || line < 0 || line >= model_.LineCount()) return 0;
      std::u16string text =
          ColourRunsText(ReadBackRuns(model_.RunsOf(line), model_.LineLength(line), settings_));
      // The capacity is read from the buffer's first WORD before the copy overwrites it. For
      // example, a capacity of 10 with 14 characters of colours copies 10 and writes no zero.
      size_t capacity = *reinterpret_cast<WORD*>(buffer);
      size_t n = std::min(capacity, text.size());
      std::copy_n(text.data(), n, buffer);
      if (n < capacity) buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case kMsgGetBreakpoint:
      return model_.HasMark(static_cast<int>(wParam)) ? 1 : 0;
    case kMsgGetCurrentLine:
      return currentLine_;
    case kMsgGetRecolourCount:
      return recolourCount_;
    case kMsgGetEncoding:
      return encoding_;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// --- Scrolling ---------------------------------------------------------

int TFMyEdit::VisibleRows() const {
  // Counts only whole rows and never fewer than 1, so paging and clamping always move.
  RECT client;
  GetClientRect(window_, &client);
  return lineHeight_ > 0 ? std::max(1, static_cast<int>(client.bottom) / lineHeight_) : 1;
}

void TFMyEdit::UpdateScrollBars() {
  // While updates are suspended nothing is set; the last SuspendUpdates(false) calls this again.
  if (suspend_ > 0 || !window_) return;
  RECT client;
  GetClientRect(window_, &client);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax = model_.LineCount() - 1;
  info.nPage = VisibleRows();
  info.nPos = firstLine_;
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
  int textWidth = std::max(0, static_cast<int>(client.right) - gutterWidth_ - kLeftMargin);
  // The horizontal range runs to the widest line plus one tab stop, so the caret after the longest
  // line can still be scrolled into view.
  info.nMax = widestLine_ + tabPixels_;
  info.nPage = textWidth;
  info.nPos = scrollX_;
  SetScrollInfo(window_, SB_HORZ, &info, TRUE);
}

// Clamps so the last page stays full. For example, 100 lines with 30 visible rows allow a top line
// of 0 to 70.
void TFMyEdit::ScrollToLine(int firstLine) {
  int last = std::max(0, model_.LineCount() - VisibleRows());
  firstLine = std::clamp(firstLine, 0, last);
  if (firstLine == firstLine_) return;
  firstLine_ = firstLine;
  if (suspend_ == 0) {
    SetScrollPos(window_, SB_VERT, firstLine_, TRUE);
    InvalidateRect(window_, nullptr, FALSE);
    if (focused_) PlaceCaret();
  }
}

void TFMyEdit::ScrollByLines(int lines) { ScrollToLine(firstLine_ + lines); }

void TFMyEdit::ScrollX(int x) {
  RECT client;
  GetClientRect(window_, &client);
  int textWidth = std::max(0, static_cast<int>(client.right) - gutterWidth_ - kLeftMargin);
  // The same range as the scroll bar: the widest line plus a tab stop, less the visible text
  // width.
  x = std::clamp(x, 0, std::max(0, widestLine_ + tabPixels_ - textWidth));
  if (x == scrollX_) return;
  scrollX_ = x;
  if (suspend_ == 0) {
    SetScrollPos(window_, SB_HORZ, scrollX_, TRUE);
    InvalidateRect(window_, nullptr, FALSE);
    if (focused_) PlaceCaret();
  }
}

void TFMyEdit::HandleVScroll(int code) {
  switch (code) {
    case SB_LINEUP: ScrollByLines(-1); break;
    case SB_LINEDOWN: ScrollByLines(1); break;
    case SB_PAGEUP: PageScroll(true); break;
    case SB_PAGEDOWN: PageScroll(false); break;
    case SB_TOP: ScrollToLine(0); break;
    // "Bottom" puts the caret at the start of the last line, and keeping the caret visible scrolls
    // the view there.
    case SB_BOTTOM: MarkLine(-1, false); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_TRACKPOS;
      GetScrollInfo(window_, SB_VERT, &info);
      ScrollToLine(info.nTrackPos);
      break;
    }
  }
}

// Page keys and the scroll bar's page areas move the view, not the caret;
// paging down near the end goes to the last line.
void TFMyEdit::PageScroll(bool up) {
  // A page is one row less than the view, so one line stays visible across the jump. For example,
  // with 31 rows, firstLine_ 50 and 100 lines, 100 < 2 * 30 + 50, so paging down goes to the last
  // line.
  int page = std::max(1, VisibleRows() - 1);
  if (up) {
    ScrollByLines(-page);
  } else if (model_.LineCount() >= 2 * page + firstLine_) {
    ScrollByLines(page);
  } else {
    MarkLine(-1, false);
  }
}

// Scrolls by the least amount that brings the caret's line into view. Sideways, it leaves a margin
// of up to two tab stops, or a quarter of the width, so the caret does not sit on the edge.
void TFMyEdit::EnsureCaretVisible() {
  if (!window_ || lineHeight_ == 0) return;
  int rows = VisibleRows();
  if (caret_.line < firstLine_) ScrollToLine(caret_.line);
  else if (caret_.line >= firstLine_ + rows) ScrollToLine(caret_.line - rows + 1);
  RECT client;
  GetClientRect(window_, &client);
  int textWidth = std::max(1, static_cast<int>(client.right) - gutterWidth_ - kLeftMargin);
  int x = XOf(caret_.line, caret_.col);
  int margin = std::min(textWidth / 4, tabPixels_ * 2);
  if (x < scrollX_) ScrollX(std::max(0, x - margin));
  else if (x >= scrollX_ + textWidth - 2) ScrollX(x - textWidth + margin);
}

void TFMyEdit::PlaceCaret() {
  if (!focused_) return;
  // Rows above the view give a negative y, which places the caret outside the client.
  int y = (caret_.line - firstLine_) * lineHeight_;
  SetCaretPos(TextLeft() + XOf(caret_.line, caret_.col), y);
  // The input method's window follows the caret.
  if (HIMC context = ImmGetContext(window_)) {
    COMPOSITIONFORM form{CFS_POINT, {TextLeft() + XOf(caret_.line, caret_.col), y}, {}};
    ImmSetCompositionWindow(context, &form);
    ImmReleaseContext(window_, context);
  }
}

void TFMyEdit::InvalidateLines(int first, int last) {
  if (!window_ || suspend_ > 0 || lineHeight_ == 0) return;
  RECT client;
  GetClientRect(window_, &client);
  // Lines outside the view are dropped from the range. The partly shown row below the last whole
  // row is kept, so it repaints too.
  first = std::max(first, firstLine_);
  last = std::min(last, firstLine_ + VisibleRows());
  if (last < first) return;
  RECT area{0, (first - firstLine_) * lineHeight_, client.right, (last - firstLine_ + 1) * lineHeight_};
  InvalidateRect(window_, &area, FALSE);
}

// --- Selection ---------------------------------------------------------

void TFMyEdit::SetSelection(TextPos anchor, TextPos caret, bool keepColumn) {
  // Both ends are clamped into the text first. Then the lines of the old and of the new selection
  // are repainted, so the band disappears where it was and appears where it now is.
  anchor = model_.Clamp(anchor);
  caret = model_.Clamp(caret);
  int oldFirst = std::min(anchor_.line, caret_.line), oldLast = std::max(anchor_.line, caret_.line);
  anchor_ = anchor;
  caret_ = caret;
  // Without keepColumn, the remembered horizontal position is forgotten.
  if (!keepColumn) wantedX_ = -1;
  InvalidateLines(oldFirst, oldLast);
  InvalidateLines(std::min(anchor_.line, caret_.line), std::max(anchor_.line, caret_.line));
  EnsureCaretVisible();
  PlaceCaret();
}

std::u16string TFMyEdit::SelectedText() const { return model_.Text(anchor_, caret_); }

TextPos TFMyEdit::PosFromPoint(int x, int y) {
  // Points above the client give lines above firstLine_, rounded downward. For example, with rows
  // of 20, y -1 to -20 gives firstLine_ - 1 and y -21 gives firstLine_ - 2.
  int line = lineHeight_ > 0 ? firstLine_ + (y < 0 ? -1 - (-y - 1) / lineHeight_ : y / lineHeight_) : 0;
  line = std::clamp(line, 0, model_.LineCount() - 1);
  return {line, ColAt(line, x - TextLeft())};
}

// After every change of the text: repaint what changed, keep the scroll
// bars and the widest line up to date, tell the parent.
void TFMyEdit::AfterEdit() {
  // Taking the damage also clears it, so each change is handled only once.
  TextModel::Damage damage = model_.TakeDamage();
  if (damage.firstLine >= 0) {
    for (int line = damage.firstLine; line <= std::min(damage.lastLine, model_.LineCount() - 1); ++line) {
      if (damage.lastLine - damage.firstLine > 2000) break;  // a big paste: measured on paint
      // widestLine_ only grows here, so deleting a long line leaves the horizontal range as it
      // was.
      widestLine_ = std::max(widestLine_, LineWidth(line));
    }
    // When lines were inserted or removed, everything from the first change to the bottom of the
    // view moves, and the vertical range changes.
    if (damage.linesMoved) {
      InvalidateLines(damage.firstLine, firstLine_ + VisibleRows());
      UpdateScrollBars();
    } else {
      InvalidateLines(damage.firstLine, damage.lastLine);
    }
  }
  EnsureCaretVisible();
  PlaceCaret();
  // The parent learns of the change as it would from an edit control, through EN_CHANGE with this
  // control's id.
  if (HWND parent = GetParent(window_)) {
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window_), EN_CHANGE),
                 reinterpret_cast<LPARAM>(window_));
  }
}

// --- Operations --------------------------------------------------------

bool TFMyEdit::LoadIntoEditor(std::u16string_view path, platform::FileError* error) {
  // Returns true when ReadTextFile reports failure, in which case the editor keeps its text, and
  // false once the file is loaded.
  TextLines lines;
  int encoding = kEncodingAnsi;
  if (ReadTextFile(path, lines, encoding, error)) return true;
  LoadLines(std::move(lines));
  // These are set after LoadLines, because LoadLines resets the encoding and the path.
  encoding_ = encoding;
  // Paths are stored upper-cased so that SaveToFile compares them without regard to case.
  ownPath_ = UpperCase(path);
  return false;
}

// Replaces the whole text and resets the view, the selection, the paused line and the help word.
// Suspending updates means everything is repainted once, on resume, instead of piece by piece.
void TFMyEdit::LoadLines(TextLines lines) {
  SuspendUpdates(true);
  model_.Load(std::move(lines));
  model_.ColourAll();
  // The damage of the load is discarded, because resuming repaints the whole client anyway.
  model_.TakeDamage();
  encoding_ = kEncodingAnsi;
  ownPath_.clear();
  currentLine_ = -1;
  keyLine_ = -1;
  popupByKey_ = false;
  helpWord_.clear();
  firstLine_ = 0;
  scrollX_ = 0;
  anchor_ = caret_ = {};
  widestLine_ = 0;
  for (int line = 0; line < model_.LineCount(); ++line) widestLine_ = std::max(widestLine_, LineWidth(line));
  SuspendUpdates(false);
}

// Fonts, colours and widths are all rebuilt from the current settings. The caret is created again
// because its size depends on the row height and the dpi.
void TFMyEdit::ReapplySettings() {
  SuspendUpdates(true);
  CreateFonts();
  model_.Recolour();
  model_.TakeDamage();
  widestLine_ = 0;
  for (int line = 0; line < model_.LineCount(); ++line) widestLine_ = std::max(widestLine_, LineWidth(line));
  SuspendUpdates(false);
  if (focused_) {
    DestroyCaret();
    CreateCaret(window_, nullptr, std::max(2, dpi_ / 48), std::max(lineHeight_, 1));
    PlaceCaret();
    ShowCaret(window_);
  }
}

bool TFMyEdit::SaveToFile(std::u16string_view path, bool adopt, platform::FileError* error) {
  // An empty path saves to the editor's own file; when there is none, the error is filled in and
  // true reports failure.
  std::u16string target(path.empty() ? std::u16string_view(ownPath_) : path);
  if (target.empty()) {
    if (error) *error = {false, u"the script has no file name yet"};
    return true;
  }
  if (WriteTextFile(target, model_.Lines(), encoding_, false, false, nullptr, error)) return true;
  std::u16string upper = UpperCase(target);
  // The text counts as saved only when it was written to its own file, or when `adopt` makes the
  // new path its own. A save to another path without adopt leaves it modified.
  if (upper == ownPath_) model_.SetModified(false);
  if (adopt && !path.empty()) {
    model_.SetModified(false);
    ownPath_ = upper;
  }
  return false;
}

// Any line outside the text means the last line. With setCurrent, the line becomes the paused line
// and is selected with its line end, the caret at its start; otherwise only the caret moves there.
void TFMyEdit::MarkLine(int line, bool setCurrent) {
  if (line < 0 || line >= model_.LineCount()) line = model_.LineCount() - 1;
  TextPos start{line, 0};
  if (setCurrent) {
    currentLine_ = line;
    TextPos end = line + 1 < model_.LineCount() ? TextPos{line + 1, 0} : TextPos{line, model_.LineLength(line)};
    SetSelection(end, start);
    if (line < firstLine_) ScrollToLine(line);
  } else {
    SetSelection(start, start);
  }
  // The whole client is repainted, so the gutter's paused-line mark moves as well.
  InvalidateRect(window_, nullptr, FALSE);
}

void TFMyEdit::ClearCurrentLine() {
  currentLine_ = -1;
  // The selection collapses to its start.
  TextPos start = std::min(anchor_, caret_);
  SetSelection(start, start);
  InvalidateRect(window_, nullptr, FALSE);
}

int TFMyEdit::SearchText(bool down, std::u16string_view text, bool selectMatch) {
  // The search starts from the selection's start; it returns the match's line, or -1 when there is
  // none. With selectMatch, the match is selected with the caret at its start.
  std::optional<TextPos> found = model_.Search(down, text, std::min(anchor_, caret_));
  if (!found) return -1;
  if (selectMatch) SetSelection({found->line, found->col + static_cast<int>(text.size())}, *found);
  else SetSelection(*found, *found);
  // The match should not sit on the edge of the view.
  if (found->line < firstLine_ + 1 || found->line > firstLine_ + VisibleRows() - 2)
    ScrollToLine(found->line - VisibleRows() / 3);
  InvalidateRect(window_, nullptr, FALSE);
  return found->line;
}

void TFMyEdit::SetBreakpoint(int line, bool marked) {
  model_.SetMark(line, marked);
  InvalidateLines(line, line);
}

void TFMyEdit::ToggleBreakpoint(int line) {
  if (line < 0 || line >= model_.LineCount()) return;
  // Removing a breakpoint is always possible; adding one is refused on lines that NoBreakpointLine
  // rejects.
  bool mark = !model_.HasMark(line) && !NoBreakpointLine(model_.Line(line));
  SetBreakpoint(line, mark);
}

bool TFMyEdit::SetConditionalBreakpoint(int line, std::u16string condition) {
  if (line < 0 || line >= model_.LineCount()) return false;
  // An existing breakpoint can always take a condition; a new one follows the same rule as
  // ToggleBreakpoint, and false means nothing was set.
  if (!model_.HasMark(line) && NoBreakpointLine(model_.Line(line))) return false;
  model_.SetMark(line, true);
  model_.SetMarkCondition(line, std::move(condition));
  InvalidateLines(line, line);
  return true;
}

std::vector<CarriedBreakpoint> TFMyEdit::SaveBreakpoints() const { return kestrel::SaveBreakpoints(model_); }

void TFMyEdit::RestoreBreakpoints(const std::vector<CarriedBreakpoint>& breakpoints) {
  kestrel::RestoreBreakpoints(model_, breakpoints);
  InvalidateRect(window_, nullptr, FALSE);
}

// Suspensions nest through a counter. A resume with nothing suspended is ignored, and only the
// outermost resume refreshes the scroll bars, the caret and the whole client.
void TFMyEdit::SuspendUpdates(bool suspend) {
  if (suspend) {
    ++suspend_;
    return;
  }
  if (suspend_ == 0 || --suspend_ > 0) return;
  model_.TakeDamage();
  UpdateScrollBars();
  EnsureCaretVisible();
  InvalidateRect(window_, nullptr, FALSE);
  PlaceCaret();
}

}  // namespace orba::kestrel
