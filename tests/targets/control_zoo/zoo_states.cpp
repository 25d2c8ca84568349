/*
 * Writes a snapshot of the main window as STATE lines: one per control, then Menu and Focus lines,
 * and finally STATE_END to close the snapshot. Each helper reads its control's current state by
 * message rather than from events. Lists of texts go through Joined, so they come out
 * comma-separated inside one quoted field.
 */
#include "zoo_states.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "zoo_controls.h"
#include "zoo_log.h"

namespace zoo {
namespace {

// Joins with commas, then quotes; {A, B} becomes a quoted A,B, and an empty list becomes a quoted
// empty string.
std::wstring Joined(const std::vector<std::wstring>& texts) {
  std::wstring out;
  for (const std::wstring& t : texts) out += (out.empty() ? L"" : L",") + t;
  return Quote(out);
}

// Text longer than 1023 characters is cut.
std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

void Line(const wchar_t* name, const std::wstring& fields) {
  LogLine(std::wstring(L"STATE ctl=") + name + L" " + fields);
}

// Reads from a combo box when combo is true, otherwise from a list box. A negative index such as
// -1 for no selection gives empty text.
std::wstring ListText(HWND list, int index, bool combo) {
  wchar_t text[512] = {};
  if (index >= 0) SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
  return text;
}

void ListViewState(HWND list) {
  std::vector<std::wstring> selected, checked;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    LVITEMW item{};
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
    // Asks only for the selection and state image bits; image index 2 is the checked box.
    const UINT state = static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, i, LVIS_SELECTED | LVIS_STATEIMAGEMASK));
    if (state & LVIS_SELECTED) selected.push_back(text);
    if (((state & LVIS_STATEIMAGEMASK) >> 12) == 2) checked.push_back(text);
  }
  // Searching from -1 starts at the top; -1 comes back when no item has focus.
  const LRESULT focused = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED);
  Line(L"ListView", L"selected=" + Joined(selected) + L" checked=" + Joined(checked) + L" focused=" + Num(focused));
}

// Loops over siblings and recurses into each node's children, so texts are gathered depth-first in
// display order.
void TreeNodes(HWND tree, HTREEITEM item, std::vector<std::wstring>& checked, std::vector<std::wstring>& expanded) {
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    wchar_t text[256] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT | TVIF_STATE;
    tv.hItem = item;
    tv.stateMask = TVIS_STATEIMAGEMASK | TVIS_EXPANDED;
    tv.pszText = text;
    tv.cchTextMax = 256;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    if (((tv.state & TVIS_STATEIMAGEMASK) >> 12) == 2) checked.push_back(text);
    if (tv.state & TVIS_EXPANDED) expanded.push_back(text);
    TreeNodes(tree, TreeView_GetChild(tree, item), checked, expanded);
  }
}

void TreeViewState(HWND tree) {
  std::vector<std::wstring> checked, expanded;
  TreeNodes(tree, TreeView_GetRoot(tree), checked, expanded);
  wchar_t text[256] = {};
  TVITEMW tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = TreeView_GetSelection(tree);
  tv.pszText = text;
  tv.cchTextMax = 256;
  // With no selected item the query is skipped and selected stays empty.
  if (tv.hItem) SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  Line(L"TreeView", L"selected=" + Quote(text) + L" checked=" + Joined(checked) + L" expanded=" + Joined(expanded));
}

void ToolbarState(HWND toolbar) {
  std::vector<std::wstring> checked;
  const int count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TBBUTTON button{};
    // Buttons are read by position, but their text by command id.
    SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
    if (!(button.fsState & TBSTATE_CHECKED)) continue;
    wchar_t text[256] = {};
    SendMessageW(toolbar, TB_GETBUTTONTEXTW, button.idCommand, reinterpret_cast<LPARAM>(text));
    checked.push_back(text);
  }
  // hot is -1 when no button is hot.
  Line(L"Toolbar", L"checked=" + Joined(checked) + L" hot=" + Num(SendMessageW(toolbar, TB_GETHOTITEM, 0, 0)));
}

// Popup items are descended into and not tested themselves, so only command items can count as
// checked.
void MenuChecks(HMENU menu, std::vector<std::wstring>& checked) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      MenuChecks(sub, checked);
      continue;
    }
    if (!(GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED)) continue;
    wchar_t text[256] = {};
    GetMenuStringW(menu, i, text, 256, MF_BYPOSITION);
    checked.push_back(text);
  }
}

// Main when the window itself has focus. Otherwise climbs from the focused window to the ancestor
// that is a direct child of `window` and names it if its id is known, so focus inside a named
// child reports that child. Any other focus reports Other, and no focus reports None.
const wchar_t* FocusName(HWND window) {
  HWND focus = GetFocus();
  if (focus == window) return L"Main";
  for (HWND w = focus; w && w != window; w = GetParent(w))
    if (GetParent(w) == window)
      if (const wchar_t* name = ControlName(GetDlgCtrlID(w))) return name;
  return focus ? L"Other" : L"None";
}

}  // namespace

void LogControlStates(HWND window) {
  auto item = [window](int id) { return GetDlgItem(window, id); };
  const struct {
    int id;
    const wchar_t* name;
  } buttons[] = {{kCheck, L"Check"}, {kThreeState, L"ThreeState"}, {kRadioA, L"RadioA"}, {kRadioB, L"RadioB"}};
  // value is the raw BM_GETCHECK result for each of the four buttons.
  for (const auto& b : buttons) Line(b.name, L"value=" + Num(SendMessageW(item(b.id), BM_GETCHECK, 0, 0)));

  const int listSel = static_cast<int>(SendMessageW(item(kListBox), LB_GETCURSEL, 0, 0));
  Line(L"ListBox", L"sel=" + Num(listSel) + L" text=" + Quote(ListText(item(kListBox), listSel, false)));
  for (int id : {kCombo, kComboList}) {
    const int sel = static_cast<int>(SendMessageW(item(id), CB_GETCURSEL, 0, 0));
    // The combo's own window text is logged, so typed text that matches no item still shows;
    // dropped is nonzero while the list is open.
    Line(ControlName(id), L"sel=" + Num(sel) + L" text=" + Quote(TextOf(item(id))) + L" dropped=" +
                              Num(SendMessageW(item(id), CB_GETDROPPEDSTATE, 0, 0)));
  }
  std::vector<std::wstring> multi;
  const int count = static_cast<int>(SendMessageW(item(kMultiList), LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (SendMessageW(item(kMultiList), LB_GETSEL, i, 0) > 0) multi.push_back(ListText(item(kMultiList), i, false));
  Line(L"MultiList", L"sel=" + Joined(multi) + L" caret=" + Num(SendMessageW(item(kMultiList), LB_GETCARETINDEX, 0, 0)));

  ListViewState(item(kListView));
  TreeViewState(item(kTreeView));
  Line(L"Tab", L"sel=" + Num(SendMessageW(item(kTab), TCM_GETCURSEL, 0, 0)));
  ToolbarState(item(kToolbar));
  Line(L"Trackbar", L"pos=" + Num(SendMessageW(item(kTrackbar), TBM_GETPOS, 0, 0)));
  Line(L"ScrollBar", L"pos=" + Num(GetScrollPos(item(kScrollBar), SB_CTL)));
  Line(L"MainV", L"pos=" + Num(GetScrollPos(window, SB_VERT)));
  Line(L"MainH", L"pos=" + Num(GetScrollPos(window, SB_HORZ)));
  for (int id : {kEdit, kMultiEdit, kUpDownEdit}) Line(ControlName(id), L"text=" + Quote(TextOf(item(id))));

  // Zero-initialized, so if the control fills nothing the line reads 0000/00/00.
  SYSTEMTIME date{};
  SendMessageW(item(kDateTime), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
  wchar_t dateText[32];
  wsprintfW(dateText, L"%04d/%02d/%02d", date.wYear, date.wMonth, date.wDay);
  Line(L"DateTime", std::wstring(L"date=") + dateText);

  std::vector<std::wstring> checkedMenus;
  MenuChecks(GetMenu(window), checkedMenus);
  Line(L"Menu", L"checked=" + Joined(checkedMenus));
  Line(L"Focus", std::wstring(L"name=") + FocusName(window));
  // Lets a reader of the log tell that the snapshot is complete.
  LogLine(L"STATE_END");
}

}  // namespace zoo
