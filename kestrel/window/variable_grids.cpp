// The variable grids of the main window (globals and the paused function's
// locals: name, value, type code), their hints and colours, the call stack
// under them, and the variable change dialog.
#include "kestrel/window/tfoya.h"


#include "engine/common/message_language.h"
#include "engine/lang/data/number_text.h"
#include "kestrel/debugger/variable_edit.h"
#include "kestrel/dialogs/dialog_template.h"

namespace orba::kestrel {
namespace {

using namespace oya_ids;

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Column 0 inserts a new item at `row` and the other columns set sub-item text on it, so each
// row's column 0 must be sent before its other columns, as FillGrid's inner loop does.
void SetCell(HWND grid, int row, int column, const std::u16string& text) {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  item.pszText = const_cast<wchar_t*>(Wide(text));
  if (column == 0) {
    SendMessageW(grid, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  } else {
    SendMessageW(grid, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  }
}

// The question of a typed word that may be a type: two buttons, the text
// (first) or the type (second). True for the second.
struct ChoiceDialog {
  // Ask reads these by position, so it needs at least three entries.
  std::vector<std::u16string> lines;  // title, first button, second button
  static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
      MakeTopmost(dialog);
      return TRUE;
    }
    // 3 is the first (default) button and 1 the second. 2 is the standard cancel command that
    // Escape or closing the box sends, so it also ends the dialog.
    if (message == WM_COMMAND && (LOWORD(wParam) == 1 || LOWORD(wParam) == 2 || LOWORD(wParam) == 3)) {
      EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    }
    return FALSE;
  }
  bool Ask(HWND owner) const {
    DialogTemplate t(lines[0], 180, 40);
    t.Add(ControlClass::kButton, lines[1], 3, 8, 12, 78, 16, WS_TABSTOP | BS_DEFPUSHBUTTON);
    t.Add(ControlClass::kButton, lines[2], 1, 94, 12, 78, 16, WS_TABSTOP);
    // Only the second button returns true; the first button and a cancel (2) both return false.
    return t.Run(owner, Proc, 0) == 1;
  }
};

}  // namespace

// Builds one variable list in report view with three columns: the given header, "Value", and an
// untitled 40-pixel column that holds the row's type code (the third cell that the drawing, the
// hint and the edit code parse).
void TFOya::CreateGrid(WORD id, const char16_t* header) {
  HWND grid = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                                  LVS_NOSORTHEADER,
                              0, 0, 10, 10, window_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
  SendMessageW(grid, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  SendMessageW(grid, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_INFOTIP);
  const std::u16string titles[3] = {header, u"Value", u""};
  const int widths[3] = {100, 100, 40};
  for (int c = 0; c < 3; ++c) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = widths[c];
    column.pszText = const_cast<wchar_t*>(Wide(titles[c]));
    column.iSubItem = c;
    SendMessageW(grid, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
  }
}

// Redraw is off while the list is emptied and refilled, so the rebuild does not flicker. Rows are
// inserted in order, so list index r is rows[r], which is what the drawing, the hints and the
// edits rely on.
void TFOya::FillGrid(WORD id, const std::vector<lang::VariableGridRow>& rows) {
  HWND grid = Item(id);
  SendMessageW(grid, WM_SETREDRAW, FALSE, 0);
  // Read before the delete resets it. For example, with top 12 and 30 new rows, item 12 is
  // scrolled back into view. If the rows shrank to 12 or fewer, the list stays at the top.
  const int top = static_cast<int>(SendMessageW(grid, LVM_GETTOPINDEX, 0, 0));
  SendMessageW(grid, LVM_DELETEALLITEMS, 0, 0);
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < 3; ++c) SetCell(grid, static_cast<int>(r), c, rows[r][static_cast<size_t>(c)]);
  // The same rows stay in view from one statement to the next.
  if (top > 0 && static_cast<size_t>(top) < rows.size()) SendMessageW(grid, LVM_ENSUREVISIBLE, top, FALSE);
  SendMessageW(grid, WM_SETREDRAW, TRUE, 0);
}

// The cached rows are emptied together with the lists, so a late hint or double-click finds no row
// to use.
void TFOya::ClearGrids() {
  globalRows_.clear();
  localRows_.clear();
  SendMessageW(Item(kGridPublic), LVM_DELETEALLITEMS, 0, 0);
  SendMessageW(Item(kGridLocal), LVM_DELETEALLITEMS, 0, 0);
  SendMessageW(Item(kCallStack), LB_RESETCONTENT, 0, 0);
}

// Called only while the main script waits for this window (a statement it
// stops at, or a pause): its frames hold still.
void TFOya::RefreshGrids() {
  // The rows are cached because the colours, the hints and EditVariable look cells up by list
  // index. The cache must be refilled together with the grids so that the two stay in step.
  lang::TUScript& engine = session_->Engine();
  globalRows_ = lang::ListVariables(engine, lang::VariableScope::Globals);
  localRows_ = lang::ListVariables(engine, lang::VariableScope::Locals);
  FillGrid(kGridPublic, globalRows_);
  FillGrid(kGridLocal, localRows_);
  RefreshCallStack();
}

void TFOya::RefreshCallStack() {
  HWND list = Item(kCallStack);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  lang::TUScript& engine = session_->Engine();
  const lang::Program& program = engine.CompiledProgram();
  const std::vector<lang::Activation*>& running = engine.MainActivations();
  // Innermost first: "NAME  (file: line)"; the item's data is tab * 2^20 + line.
  for (auto it = running.rbegin(); it != running.rend(); ++it) {
    const lang::Activation& a = **it;
    if (a.Index() >= program.size()) continue;
    CodePlace place;
    const std::u16string position = program.PositionEntry(a.Index());
    const size_t comma = position.find(u',');
    if (comma == std::u16string::npos) continue;
    place.tab = static_cast<int>(lang::TextToNumber(position.substr(0, comma)));
    place.line = static_cast<int>(lang::TextToNumber(position.substr(comma + 1))) - 1;
    // A header index outside the program gives an empty name, and the entry is still listed.
    std::u16string name = a.header < program.size() ? program.statements[a.header] : u"";
    // "FUNCTION NAME(...)" -> "NAME"; the main script's own body is "__MAIN__".
    if (size_t blank = name.find(u' '); blank != std::u16string::npos) name = name.substr(blank + 1);
    if (size_t paren = name.find(u'('); paren != std::u16string::npos) name.resize(paren);
    // A tab number that does not exist gives an empty file name. A leading '*' on the tab caption
    // is dropped.
    std::u16string file = place.tab >= 0 && place.tab < TabCount() ? TabText(place.tab) : u"";
    if (!file.empty() && file[0] == u'*') file.erase(0, 1);
    const std::u16string text = name + u"  (" + file + u": " + lang::NumberToText(place.line + 1) + u")";
    // The index that LB_ADDSTRING returns is used for the data, so each text keeps its own tab and
    // line whatever position the list box gives it.
    const LRESULT index = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(list, LB_SETITEMDATA, index, (static_cast<LPARAM>(place.tab) << 20) | place.line);
  }
}

void TFOya::EditVariable(WORD id, int row) {
  // Edits are taken only while paused, because SetVariable writes into the engine's frames.
  if (session_->State() != kPaused) return;
  const std::vector<lang::VariableGridRow>& rows = id == kGridPublic ? globalRows_ : localRows_;
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) return;
  const lang::VariableGridRow& cells = rows[static_cast<size_t>(row)];
  // Rows with an empty name cell are not variables and are not editable.
  if (cells[0].empty()) return;
  std::optional<double> code = lang::ParseNumberText(cells[2]);
  // A negative code such as "-1" (whole arrays and hash tables, as in DrawGridRow) or an
  // unparseable code ends the edit before the dialog opens.
  if (!code || *code < 0) return;
  const int typeCode = static_cast<int>(*code);
  TFvarChg dialog;
  dialog.caption = id == kGridPublic ? u"Global" : u"Local";
  dialog.nameText = cells[0];
  // Control characters are shown escaped. `shown.replaced` tells InterpretEditedValue that the
  // edited text may hold such escapes.
  const EscapedText shown = EscapeControlCharacters(cells[1]);
  dialog.value = shown.text;
  dialog.typeText = TypeLabel(typeCode, cells[1]);
  if (!dialog.ShowModal(window_)) return;
  // The run may have been stopped meanwhile (a key of the keyboard hook).
  if (session_->State() != kPaused) return;
  // The lambda copies the window handle. It runs only when InterpretEditedValue asks whether a
  // typed word means text or a type, and true chooses the type.
  const HWND owner = window_;
  lang::Value value = InterpretEditedValue(dialog.value, typeCode, shown.replaced,
                                           [owner](const std::vector<std::u16string>& lines) {
                                             return ChoiceDialog{lines}.Ask(owner);
                                           });
  lang::TUScript& engine = session_->Engine();
  // The row index doubles as the engine's variable index, which holds because the grid rows come
  // from ListVariables in the same order. The refresh then shows the stored value.
  lang::SetVariable(engine, id == kGridPublic ? lang::VariableScope::Globals : lang::VariableScope::Locals, row,
                    std::move(value));
  RefreshGrids();
}

LRESULT TFOya::DrawGridRow(NMLVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    // Asking for item notifications is what brings each row to the CDDS_ITEMPREPAINT case.
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
      const std::vector<lang::VariableGridRow>& rows =
          draw->nmcd.hdr.idFrom == kGridPublic ? globalRows_ : localRows_;
      const size_t row = draw->nmcd.dwItemSpec;
      // Whole arrays and hash tables (type "-1", not editable) on the
      // grid's own colour, editable values on light grey.
      const bool whole = row < rows.size() && rows[row][2] == u"-1";
      // A row index beyond the cache is painted grey. CDRF_NEWFONT makes the list use the changed
      // background colour.
      draw->clrTextBk = whole ? GetSysColor(COLOR_WINDOW) : RGB(0xF5, 0xF5, 0xF5);
      return CDRF_NEWFONT;
    }
  }
  return CDRF_DODEFAULT;
}

LRESULT TFOya::Notify(NMHDR* header) {
  switch (header->idFrom) {
    case kGridPublic:
    case kGridLocal:
      if (header->code == NM_CUSTOMDRAW) return DrawGridRow(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
      // Double-clicking below the last row gives iItem -1, which EditVariable's bounds check turns
      // away.
      if (header->code == NM_DBLCLK)
        EditVariable(static_cast<WORD>(header->idFrom), reinterpret_cast<NMITEMACTIVATE*>(header)->iItem);
      if (header->code == LVN_GETINFOTIPW) {
        auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(header);
        const std::vector<lang::VariableGridRow>& rows = header->idFrom == kGridPublic ? globalRows_ : localRows_;
        if (tip->iItem >= 0 && static_cast<size_t>(tip->iItem) < rows.size() && tip->cchTextMax > 0) {
          const lang::VariableGridRow& cells = rows[static_cast<size_t>(tip->iItem)];
          std::optional<double> code = lang::ParseNumberText(cells[2]);
          // The hint has three lines: name, value and type name. A type cell that cannot be parsed
          // is named as -1.
          const std::u16string text =
              cells[0] + u"\r\n" + cells[1] + u"\r\n" + VarTypeName(code ? static_cast<int>(*code) : -1);
          // The text is cut to leave room for the terminator. For example, a buffer of 80 takes 79
          // characters of a 100-character hint.
          const size_t n = std::min(text.size(), static_cast<size_t>(tip->cchTextMax - 1));
          std::copy_n(text.begin(), n, reinterpret_cast<char16_t*>(tip->pszText));
          tip->pszText[n] = 0;
        }
      }
      return 0;
    case kTabs:
      // Switching tabs shows the editor of the newly selected tab.
      if (header->code == TCN_SELCHANGE) ShowTab(ActiveTab());
      return 0;
  }
  return 0;
}

}  // namespace orba::kestrel
