// The main window and its controls.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "zoo_controls.h"
#include "zoo_events.h"
#include "zoo_log.h"
#include "zoo_notifications.h"
#include "zoo_states.h"
#include "zoo_windows.h"

namespace zoo {
namespace {

// Set from the options by CreateMainWindow and passed to PostQuitMessage when the main window is
// destroyed, so it becomes the process's exit code.
int exitCode = 0;
constexpr int kTop = 36;  // below the toolbar

// Creates a visible child whose id doubles as its HMENU, using the parent's instance and the
// default GUI font; input is logged only for ids that ControlName names, since it returns null for
// the rest.
HWND Make(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id,
          DWORD exStyle = 0) {
  HWND control = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  if (const wchar_t* name = ControlName(id)) WatchInput(control, name);
  return control;
}

// Sends `message` once per item with the text as lParam, so items keep the given order unless the
// control sorts them.
void AddStrings(HWND control, UINT message, std::initializer_list<const wchar_t*> items) {
  for (const wchar_t* item : items) SendMessageW(control, message, 0, reinterpret_cast<LPARAM>(item));
}

void FillListView(HWND list) {
  // Full-row selection and check boxes are set before any row exists, so each inserted row starts
  // with an unchecked box.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
  const wchar_t* columns[] = {L"Name", L"Size"};
  for (int i = 0; i < 2; ++i) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    c.pszText = const_cast<wchar_t*>(columns[i]);
    c.cx = i == 0 ? 160 : 80;
    c.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&c));
  }
  const wchar_t* rows[][2] = {{L"alpha", L"1"}, {L"beta", L"2"}, {L"gamma", L"3"}};
  for (int i = 0; i < 3; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<wchar_t*>(rows[i][0]);
    // LVM_INSERTITEMW fills only the first column; the Size text goes in afterwards through
    // LVM_SETITEMTEXTW on the same row index.
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    LVITEMW sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<wchar_t*>(rows[i][1]);
    SendMessageW(list, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&sub));
  }
  // "gamma" has no check box (state image 0).
  LVITEMW plain{};
  // Row 2 is "gamma"; the mask limits the change to the state-image bits, and image 0 means no
  // image.
  plain.stateMask = LVIS_STATEIMAGEMASK;
  plain.state = 0;
  SendMessageW(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&plain));
}

HTREEITEM AddTreeItem(HWND tree, HTREEITEM parent, const wchar_t* text) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  // TVI_LAST keeps siblings in the order they are added.
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<wchar_t*>(text);
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void SetStateImage(HWND tree, HTREEITEM item, int image) {
  TVITEMW tv{};
  tv.mask = TVIF_STATE;
  tv.hItem = item;
  tv.stateMask = TVIS_STATEIMAGEMASK;
  // INDEXTOSTATEIMAGEMASK shifts the index into the state-image bits; with TVS_CHECKBOXES image 1
  // is an unchecked box and 0 is none.
  tv.state = INDEXTOSTATEIMAGEMASK(image);
  SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

// Root > Child 1 > Grandchild, Root > Child 2 > Leaf (collapsed), Second
// Root; every node has an unchecked check box except "Grandchild".
void FillTree(HWND tree) {
  // The check-box style is added after the tree exists and before any item is inserted.
  SetWindowLongPtrW(tree, GWL_STYLE, GetWindowLongPtrW(tree, GWL_STYLE) | TVS_CHECKBOXES);
  HTREEITEM root = AddTreeItem(tree, TVI_ROOT, L"Root");
  HTREEITEM child1 = AddTreeItem(tree, root, L"Child 1");
  HTREEITEM grandchild = AddTreeItem(tree, child1, L"Grandchild");
  HTREEITEM child2 = AddTreeItem(tree, root, L"Child 2");
  HTREEITEM leaf = AddTreeItem(tree, child2, L"Leaf");
  HTREEITEM second = AddTreeItem(tree, TVI_ROOT, L"Second Root");
  for (HTREEITEM item : {root, child1, child2, leaf, second}) SetStateImage(tree, item, 1);
  SetStateImage(tree, grandchild, 0);
  // Only Root is expanded, so Child 1 and Child 2 show while Grandchild and Leaf stay hidden.
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
}

void FillTabs(HWND tab) {
  const wchar_t* names[] = {L"Tab One", L"Tab Two", L"Tab Three"};
  for (int i = 0; i < 3; ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(names[i]);
    SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
}

void MakeToolbar(HWND window) {
  HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                                 WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_TOP, 0, 0, 0, 0, window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kToolbar)),
                                 reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)), nullptr);
  // TB_BUTTONSTRUCTSIZE has to come before TB_ADDBUTTONSW so the toolbar reads the TBBUTTON array
  // at the right size.
  SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // With mixed buttons, only buttons that carry BTNS_SHOWTEXT display their text; every button
  // here has it and has no image.
  SendMessageW(toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
  struct Tool {
    const wchar_t* name;
    BYTE state, style;
  };
  const Tool tools[] = {
      {L"New", TBSTATE_ENABLED, BTNS_BUTTON},       {L"Open", TBSTATE_ENABLED, BTNS_BUTTON},
      {L"Save", TBSTATE_ENABLED, BTNS_BUTTON},      {L"Bold", TBSTATE_ENABLED, BTNS_CHECK},
      {L"Hidden", TBSTATE_ENABLED | TBSTATE_HIDDEN, BTNS_BUTTON}, {L"Off", 0, BTNS_BUTTON},
  };
  constexpr int kTools = sizeof tools / sizeof tools[0];
  TBBUTTON buttons[kTools] = {};
  for (int i = 0; i < kTools; ++i) {
    buttons[i].iBitmap = I_IMAGENONE;
    // Commands follow the table order: New is 2001 and Off, the sixth, is 2006.
    buttons[i].idCommand = kToolNew + i;
    buttons[i].fsState = tools[i].state;
    buttons[i].fsStyle = static_cast<BYTE>(tools[i].style | BTNS_AUTOSIZE | BTNS_SHOWTEXT);
    // iString holds a pointer to the text rather than an index into the toolbar's string pool.
    buttons[i].iString = reinterpret_cast<INT_PTR>(tools[i].name);
  }
  SendMessageW(toolbar, TB_ADDBUTTONSW, kTools, reinterpret_cast<LPARAM>(buttons));
  // Fits the toolbar to the parent's width; MainProc repeats this on every WM_SIZE.
  SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
  WatchInput(toolbar, L"Toolbar");
}

void MakeStatusBar(HWND window) {
  HWND status = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBar)),
                                reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)), nullptr);
  // Right edges of the parts in client pixels; -1 stretches the last part to the window's right
  // edge.
  int parts[] = {200, 400, -1};
  SendMessageW(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
  SendMessageW(status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"Ready"));
  SendMessageW(status, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"Part 2"));
  SendMessageW(status, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(L" Part 3 "));
  WatchInput(status, L"StatusBar");
}

// The date-time picker shows 2020/01/02 as year/month/day.
void MakeDateTime(HWND w, int x, int y) {
  // Made with DTS_SHORTDATEFORMAT, then given a custom format that replaces the short-date
  // display.
  HWND picker = Make(w, DATETIMEPICK_CLASSW, nullptr, DTS_SHORTDATEFORMAT | WS_TABSTOP, x, y, 160, 24, kDateTime);
  SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"yyyy/MM/dd"));
  SYSTEMTIME date{};
  date.wYear = 2020;
  date.wMonth = 1;
  date.wDay = 2;
  // GDT_VALID tells the picker the date is set, not cleared.
  SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
}

void SetScrollRange(HWND window, int bar, int max, int page) {
  // Minimum and position are 0; SIF_PAGE and SIF_POS make the page and position take effect
  // together with the range.
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, max, static_cast<UINT>(page), 0, 0};
  SetScrollInfo(window, bar, &info, TRUE);
}

void CreateControls(HWND w) {
  MakeToolbar(w);
  int y = kTop;
  // Rows go down from kTop: 36 for the buttons, 70 for the edit, 102 for the lists, 182 for the
  // list view, tree and tabs, and 312 for the trackbar row.
  Make(w, WC_BUTTONW, L"Push", BS_PUSHBUTTON | WS_TABSTOP, 10, y, 100, 26, kPush);
  Make(w, WC_BUTTONW, L"Check", BS_AUTOCHECKBOX | WS_TABSTOP, 120, y, 100, 26, kCheck);
  // WS_GROUP on Radio A starts the radio group that Radio B joins; WS_GROUP on Three State ends
  // it, so the arrow keys move only between A and B.
  Make(w, WC_BUTTONW, L"Radio A", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 230, y, 90, 26, kRadioA);
  Make(w, WC_BUTTONW, L"Radio B", BS_AUTORADIOBUTTON, 330, y, 90, 26, kRadioB);
  // The ampersand makes S the mnemonic; the window text itself keeps the "&".
  Make(w, WC_BUTTONW, L"Three &State", BS_AUTO3STATE | WS_GROUP | WS_TABSTOP, 430, y, 110, 26, kThreeState);
  Make(w, WC_BUTTONW, L"Disabled", BS_PUSHBUTTON | WS_DISABLED, 550, y, 90, 26, kDisabled);
  // The two buttons named "Twin" (below): the lower one is made first, so
  // screen order differs from creation order. (650, 45) stays empty: the
  // input tests click there.
  Make(w, WC_BUTTONW, L"Twin", BS_PUSHBUTTON, 10, 390, 80, 26, kTwinLower);
  Make(w, WC_BUTTONW, L"Twin", BS_PUSHBUTTON, 530, 350, 80, 26, kTwinUpper);
  y += 34;
  Make(w, WC_EDITW, L"edit text", ES_AUTOHSCROLL | WS_TABSTOP, 10, y, 200, 24, kEdit, WS_EX_CLIENTEDGE);
  // Four pixels lower than the edit so the text lines up with it.
  Make(w, WC_STATICW, L"Static text", SS_LEFT, 220, y + 4, 200, 20, kStatic);
  MakeDateTime(w, 430, y);
  y += 32;
  Make(w, WC_EDITW, L"line 1\r\nline 2", ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
       10, y, 200, 70, kMultiEdit, WS_EX_CLIENTEDGE);
  HWND list = Make(w, WC_LISTBOXW, nullptr, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 220, y, 120, 70, kListBox,
                   WS_EX_CLIENTEDGE);
  AddStrings(list, LB_ADDSTRING, {L"Apple", L"Banana", L"Cherry"});
  // For a combo box the height includes the drop-down list, here 150 pixels.
  HWND combo = Make(w, WC_COMBOBOXW, nullptr, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 350, y, 120, 150, kCombo);
  AddStrings(combo, CB_ADDSTRING, {L"Red", L"Green", L"Blue"});
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  // Text typed into the editable combo goes to its own child edit, so that edit is watched as
  // well, under the name "ComboEdit".
  if (GetComboBoxInfo(combo, &info) && info.hwndItem) WatchInput(info.hwndItem, L"ComboEdit");
  HWND comboList =
      Make(w, WC_COMBOBOXW, nullptr, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 480, y, 120, 150, kComboList);
  AddStrings(comboList, CB_ADDSTRING, {L"One", L"Two", L"Three"});
  // Selects "One", so the drop-down list does not start empty.
  SendMessageW(comboList, CB_SETCURSEL, 0, 0);
  HWND multi = Make(w, WC_LISTBOXW, nullptr, LBS_NOTIFY | LBS_EXTENDEDSEL | WS_VSCROLL | WS_TABSTOP, 610, y, 120,
                    70, kMultiList, WS_EX_CLIENTEDGE);
  AddStrings(multi, LB_ADDSTRING, {L"North", L"East", L"South", L"West"});
  y += 80;
  FillListView(Make(w, WC_LISTVIEWW, nullptr, LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, 10, y, 300, 120,
                    kListView, WS_EX_CLIENTEDGE));
  FillTree(Make(w, WC_TREEVIEWW, nullptr,
                TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_TABSTOP, 320, y, 200, 120,
                kTreeView, WS_EX_CLIENTEDGE));
  FillTabs(Make(w, WC_TABCONTROLW, nullptr, WS_TABSTOP, 530, y, 220, 120, kTab));
  y += 130;
  HWND trackbar =
      Make(w, TRACKBAR_CLASSW, nullptr, TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP, 10, y, 200, 30, kTrackbar);
  SendMessageW(trackbar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  SendMessageW(trackbar, TBM_SETPOS, TRUE, 50);
  HWND buddy = Make(w, WC_EDITW, L"0", ES_NUMBER | WS_TABSTOP, 220, y, 60, 24, kUpDownEdit, WS_EX_CLIENTEDGE);
  // Created with no size: UDS_ALIGNRIGHT places it at the right edge of the buddy once
  // UDM_SETBUDDY attaches it, and UDS_SETBUDDYINT writes its position into the buddy's text.
  HWND upDown = Make(w, UPDOWN_CLASSW, nullptr, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 0, 0,
                     kUpDown);
  SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
  // Range 0 to 10 and position 0, matching the buddy's initial text "0".
  SendMessageW(upDown, UDM_SETRANGE32, 0, 10);
  SendMessageW(upDown, UDM_SETPOS32, 0, 0);
  HWND scroll = Make(w, WC_SCROLLBARW, nullptr, SBS_HORZ, 300, y + 4, 200, 20, kScrollBar);
  // The scroll-bar control runs 0 to 20 with no page size.
  SetScrollRange(scroll, SB_CTL, 20, 0);
  // Made after the other controls; MainProc refits it on each WM_SIZE.
  MakeStatusBar(w);
  // The window's own scroll bars: vertical 0 to 100 (page 10), horizontal 0 to 40 (page 10).
  SetScrollRange(w, SB_VERT, 100, 10);
  SetScrollRange(w, SB_HORZ, 40, 10);
}

// The Options popup is built before Edit so it can be appended as Edit's submenu; the text after
// the tab in "Find..." is only a label, since the message loop in WinMain translates no
// accelerators.
HMENU CreateMenuBar() {
  HMENU file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, kMenuNew, L"&New");
  AppendMenuW(file, MF_STRING, kMenuOpen, L"&Open...");
  AppendMenuW(file, MF_STRING | MF_GRAYED, kMenuGreyed, L"&Greyed");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING, kMenuExit, L"E&xit");
  HMENU options = CreatePopupMenu();
  AppendMenuW(options, MF_STRING, kMenuCheckMe, L"Check Me");
  AppendMenuW(options, MF_STRING, kMenuSubItem, L"Sub &Item");
  AppendMenuW(options, MF_STRING, kMenuFind, L"&Find...\tCtrl+F");
  HMENU edit = CreatePopupMenu();
  AppendMenuW(edit, MF_STRING, kMenuUndo, L"&Undo");
  AppendMenuW(edit, MF_STRING | MF_GRAYED, kMenuFindGreyed, L"&Find");
  AppendMenuW(edit, MF_POPUP, reinterpret_cast<UINT_PTR>(options), L"&Options");
  HMENU view = CreatePopupMenu();
  AppendMenuW(view, MF_STRING | MF_CHECKED, kMenuStatusBar, L"&Status Bar");
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), L"&Edit");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"&View");
  return bar;
}

void ToggleCheck(HWND window, int id) {
  HMENU menu = GetMenu(window);
  // Reads the current check mark and sets the opposite one.
  UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
  CheckMenuItem(menu, id, MF_BYCOMMAND | ((state & MF_CHECKED) ? MF_UNCHECKED : MF_CHECKED));
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Handled before HandleWindowEvent, which would otherwise log WM_APP + 3 as a plain MESSAGE line
  // and answer 0.
  if (message == kStateMessage) {
    LogControlStates(window);
    return 1;
  }
  if (HandleWindowEvent(L"Main", window, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_CREATE:
      CreateControls(window);
      return 0;
    case WM_SIZE:
      // The toolbar and status bar do not follow the parent's size on their own; these messages
      // make them refit.
      SendMessageW(GetDlgItem(window, kToolbar), TB_AUTOSIZE, 0, 0);
      SendMessageW(GetDlgItem(window, kStatusBar), WM_SIZE, 0, 0);
      return 0;
    case WM_COMMAND:
      // lParam is 0 for menu commands and a control's handle otherwise; the toggle happens before
      // LogCommand runs.
      if (lParam == 0 && (LOWORD(wParam) == kMenuCheckMe || LOWORD(wParam) == kMenuStatusBar))
        ToggleCheck(window, LOWORD(wParam));
      LogCommand(window, wParam, lParam);
      // Exit destroys the window after the command is logged; WM_DESTROY then posts the quit
      // message.
      if (lParam == 0 && LOWORD(wParam) == kMenuExit) DestroyWindow(window);
      return 0;
    case WM_NOTIFY:
      LogNotify(reinterpret_cast<const NMHDR*>(lParam));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // A non-zero lParam is the control that scrolled (the trackbar or the scroll-bar control);
      // zero means one of the window's own scroll bars.
      if (lParam) LogScroll(reinterpret_cast<HWND>(lParam), wParam);
      else ScrollOwnBar(window, message == WM_VSCROLL ? SB_VERT : SB_HORZ, wParam);
      return 0;
    case WM_DESTROY:
      // Ends the message loop in WinMain with the configured exit code.
      PostQuitMessage(exitCode);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

HWND CreateMainWindow(HINSTANCE instance, const Options& options, bool visible) {
  exitCode = options.exitCode;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // CS_DBLCLKS lets the main window receive the double-click messages that LogInputMessage logs.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = MainProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The system-color convention: a color index plus one stands for that color's brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kMainClass;
  RegisterClassExW(&wc);
  // WS_VSCROLL and WS_HSCROLL give the window the bars whose ranges CreateControls sets at its
  // end; the menu bar is made here and attached to the window.
  HWND window = CreateWindowExW(0, kMainClass, options.mainTitle.c_str(),
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL |
                                    (visible ? WS_VISIBLE : 0),
                                40, 40, 780, 560,
                                nullptr, CreateMenuBar(), instance, nullptr);
  // READY is logged only when the window exists, after WM_CREATE has built every control.
  if (window) LogReady(L"Main", window);
  return window;
}

}  // namespace zoo
