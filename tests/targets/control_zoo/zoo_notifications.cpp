/*
 * Formats the main window's WM_COMMAND, WM_NOTIFY and scroll messages as single log lines. Each
 * control is named through ControlName, and messages from ids it does not know are dropped.
 * LogCommand separates menu commands, toolbar buttons and the other controls, then reads the
 * control's current check, text or selection so the line carries that state. LogNotify reads the
 * notification structure that matches each code. LogScroll and ScrollOwnBar share MoveScrollBar,
 * which moves the bar itself before logging, since a scroll bar does not move on its own.
 */
#include "zoo_notifications.h"

#include <commctrl.h>

#include <string>

#include "zoo_controls.h"
#include "zoo_log.h"

namespace zoo {

// Maps a control id to its log name and returns nullptr for any other id, which callers use to
// skip controls they do not report.
const wchar_t* ControlName(int id) {
  switch (id) {
    case kPush: return L"Push";
    case kCheck: return L"Check";
    case kRadioA: return L"RadioA";
    case kRadioB: return L"RadioB";
    case kEdit: return L"Edit";
    case kMultiEdit: return L"MultiEdit";
    case kStatic: return L"Static";
    case kListBox: return L"ListBox";
    case kCombo: return L"Combo";
    case kComboList: return L"ComboList";
    case kListView: return L"ListView";
    case kTreeView: return L"TreeView";
    case kTab: return L"Tab";
    case kToolbar: return L"Toolbar";
    case kStatusBar: return L"StatusBar";
    case kTrackbar: return L"Trackbar";
    case kUpDown: return L"UpDown";
    case kUpDownEdit: return L"UpDownEdit";
    case kThreeState: return L"ThreeState";
    case kDisabled: return L"Disabled";
    case kTwinUpper: return L"TwinUpper";
    case kTwinLower: return L"TwinLower";
    case kMultiList: return L"MultiList";
    case kDateTime: return L"DateTime";
    case kScrollBar: return L"ScrollBar";
    default: return nullptr;
  }
}

namespace {

// Reads the whole window text. A length of 5 gives a 6-character buffer; GetWindowTextW copies 5
// characters plus the terminator and returns 5, and the string is cut to those 5, so no trailing
// null stays in the result.
std::wstring TextOf(HWND window) {
  int n = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(window, text.data(), n + 1);
  text.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return text;
}

// Reads item `index` the same way. A negative index, such as -1 when nothing is selected, or a
// failing length query gives an empty string.
std::wstring ListBoxItem(HWND list, LRESULT index) {
  if (index < 0) return {};
  LRESULT n = SendMessageW(list, LB_GETTEXTLEN, index, 0);
  if (n < 0) return {};
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  n = SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return text;
}

// Combo-box counterpart of ListBoxItem, with the same empty-string cases.
std::wstring ComboItem(HWND combo, LRESULT index) {
  if (index < 0) return {};
  LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
  if (n < 0) return {};
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  n = SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return text;
}

// Reads only the item's first column into a 256-character buffer, so longer text is cut.
std::wstring ListViewItem(HWND list, int item) {
  wchar_t text[256] = {};
  LVITEMW lv{};
  lv.iSubItem = 0;
  lv.pszText = text;
  lv.cchTextMax = 256;
  SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lv));
  return text;
}

// A null item, such as a selection change to nothing, leaves the text empty.
std::wstring TreeItem(HWND tree, HTREEITEM item) {
  wchar_t text[256] = {};
  TVITEMW tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = 256;
  if (item) SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  return text;
}

// A negative index, meaning no tab is selected, skips the query and gives an empty string.
std::wstring TabItem(HWND tab, LRESULT index) {
  wchar_t text[256] = {};
  TCITEMW tc{};
  tc.mask = TCIF_TEXT;
  tc.pszText = text;
  tc.cchTextMax = 256;
  if (index >= 0) SendMessageW(tab, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&tc));
  return text;
}

// The toolbar looks the button up by its command id, not by its position.
std::wstring ToolbarText(HWND toolbar, int command) {
  wchar_t text[256] = {};
  SendMessageW(toolbar, TB_GETBUTTONTEXTW, command, reinterpret_cast<LPARAM>(text));
  return text;
}

// Names the button codes that get logged; any other code yields nullptr, and the command is then
// not logged.
const wchar_t* ButtonCode(int code) {
  switch (code) {
    case BN_CLICKED: return L"BN_CLICKED";
    case BN_DBLCLK: return L"BN_DBLCLK";
    default: return nullptr;
  }
}

// Same scheme for edit controls: only change and max-text codes are logged.
const wchar_t* EditCode(int code) {
  switch (code) {
    case EN_CHANGE: return L"EN_CHANGE";
    case EN_MAXTEXT: return L"EN_MAXTEXT";
    default: return nullptr;
  }
}

const wchar_t* ListBoxCode(int code) {
  switch (code) {
    case LBN_SELCHANGE: return L"LBN_SELCHANGE";
    case LBN_DBLCLK: return L"LBN_DBLCLK";
    case LBN_SELCANCEL: return L"LBN_SELCANCEL";
    default: return nullptr;
  }
}

// Combo codes that get logged; any other combo notification yields nullptr and is dropped.
const wchar_t* ComboCode(int code) {
  switch (code) {
    case CBN_SELCHANGE: return L"CBN_SELCHANGE";
    case CBN_DBLCLK: return L"CBN_DBLCLK";
    case CBN_EDITCHANGE: return L"CBN_EDITCHANGE";
    case CBN_DROPDOWN: return L"CBN_DROPDOWN";
    case CBN_CLOSEUP: return L"CBN_CLOSEUP";
    case CBN_SELENDOK: return L"CBN_SELENDOK";
    case CBN_SELENDCANCEL: return L"CBN_SELENDCANCEL";
    default: return nullptr;
  }
}

// GetMenuState returns -1 for an item it cannot find, and in that case the checked field is left
// out.
void LogMenu(HWND window, int id) {
  HMENU menu = GetMenu(window);
  wchar_t text[256] = {};
  GetMenuStringW(menu, id, text, 256, MF_BYCOMMAND);
  UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
  std::wstring line = L"MENU id=" + Num(id) + L" text=" + Quote(text);
  if (state != static_cast<UINT>(-1)) line += L" checked=" + Num((state & MF_CHECKED) ? 1 : 0);
  LogLine(line);
}

}  // namespace

void LogCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  int id = LOWORD(wParam);
  int code = HIWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  // A null lParam means the command came from a menu or an accelerator rather than a control.
  if (!control) {
    LogMenu(window, id);
    return;
  }
  int controlId = GetDlgCtrlID(control);
  // A toolbar sends its button's command id in the low word and its own handle in lParam. The
  // toolbar is therefore recognized by the sender's id, because its button ids are not in
  // ControlName and would be dropped below.
  if (controlId == kToolbar) {
    LogLine(L"COMMAND ctl=Toolbar id=" + Num(id) + L" code=BN_CLICKED text=" + Quote(ToolbarText(control, id)));
    return;
  }
  const wchar_t* name = ControlName(id);
  if (!name) return;
  std::wstring line = std::wstring(L"COMMAND ctl=") + name + L" id=" + Num(id) + L" code=";
  const wchar_t* codeName = nullptr;
  std::wstring extra;
  // The control's group picks the code decoder and the extra fields. A code the group does not
  // name leaves codeName null, and the command is dropped at the end.
  switch (id) {
    case kPush:
    case kDisabled:
    case kTwinUpper:
    case kTwinLower:
      codeName = ButtonCode(code);
      break;
    case kCheck:
    case kRadioA:
    case kRadioB:
    case kThreeState:
      codeName = ButtonCode(code);
      // 0 unchecked, 1 checked, 2 indeterminate
      extra = L" checked=" + Num(SendMessageW(control, BM_GETCHECK, 0, 0));
      break;
    case kEdit:
    case kMultiEdit:
    case kUpDownEdit:
      codeName = EditCode(code);
      extra = L" text=" + Quote(TextOf(control));
      break;
    case kListBox:
    case kMultiList: {
      codeName = ListBoxCode(code);
      LRESULT sel = SendMessageW(control, LB_GETCURSEL, 0, 0);
      extra = L" sel=" + Num(sel) + L" text=" + Quote(ListBoxItem(control, sel));
      break;
    }
    case kCombo:
    case kComboList: {
      codeName = ComboCode(code);
      LRESULT sel = SendMessageW(control, CB_GETCURSEL, 0, 0);
      // On CBN_EDITCHANGE the typed text need not match any item, so the edit text is read instead
      // of the selected item.
      std::wstring text = code == CBN_EDITCHANGE ? TextOf(control) : ComboItem(control, sel);
      extra = L" sel=" + Num(sel) + L" text=" + Quote(text);
      break;
    }
    default:
      break;
  }
  if (!codeName) return;
  LogLine(line + codeName + extra);
}

// Looked up by header->idFrom, so notifications from ids outside ControlName are ignored.
void LogNotify(const NMHDR* header) {
  const wchar_t* name = ControlName(static_cast<int>(header->idFrom));
  if (!name) return;
  std::wstring line = std::wstring(L"NOTIFY ctl=") + name + L" code=";
  HWND control = header->hwndFrom;
  switch (header->code) {
    case LVN_ITEMCHANGED: {
      auto* nm = reinterpret_cast<const NMLISTVIEW*>(header);
      // Only state changes of a single item are logged; an iItem of -1 stands for a change applied
      // to all items.
      if (!(nm->uChanged & LVIF_STATE) || nm->iItem < 0) return;
      // XOR keeps only the flipped bits. The state image index sits in bits 12 to 15, and index 2
      // is the checked box. A new state of 0x2000 shifts to 2 and logs checked=1; 0x1000 shifts to
      // 1 and logs checked=0.
      UINT changed = nm->uOldState ^ nm->uNewState;
      std::wstring fields;
      if (changed & LVIS_SELECTED) fields += L" selected=" + Num((nm->uNewState & LVIS_SELECTED) ? 1 : 0);
      // The first state image is set while the list is filled (0 -> unchecked).
      if ((changed & LVIS_STATEIMAGEMASK) && (nm->uOldState & LVIS_STATEIMAGEMASK))
        fields += L" checked=" + Num(((nm->uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2);
      // A change that touches only other bits, such as focus, leaves fields empty and nothing is
      // logged.
      if (fields.empty()) return;
      LogLine(line + L"LVN_ITEMCHANGED item=" + Num(nm->iItem) + fields + L" text=" +
              Quote(ListViewItem(control, nm->iItem)));
      return;
    }
    case LVN_COLUMNCLICK: {
      auto* nm = reinterpret_cast<const NMLISTVIEW*>(header);
      LogLine(line + L"LVN_COLUMNCLICK column=" + Num(nm->iSubItem));
      return;
    }
    case TVN_SELCHANGEDW: {
      auto* nm = reinterpret_cast<const NMTREEVIEWW*>(header);
      LogLine(line + L"TVN_SELCHANGED text=" + Quote(TreeItem(control, nm->itemNew.hItem)));
      return;
    }
    case TVN_ITEMEXPANDEDW: {
      auto* nm = reinterpret_cast<const NMTREEVIEWW*>(header);
      LogLine(line + L"TVN_ITEMEXPANDED expanded=" + Num(nm->action == TVE_EXPAND) + L" text=" +
              Quote(TreeItem(control, nm->itemNew.hItem)));
      return;
    }
    case TCN_SELCHANGING:
    case TCN_SELCHANGE: {
      // The notification carries no index, so the tab control is asked. During TCN_SELCHANGING it
      // still reports the old tab; during TCN_SELCHANGE it reports the new one.
      LRESULT sel = SendMessageW(control, TCM_GETCURSEL, 0, 0);
      LogLine(line + (header->code == TCN_SELCHANGE ? L"TCN_SELCHANGE" : L"TCN_SELCHANGING") + L" sel=" + Num(sel) +
              L" text=" + Quote(TabItem(control, sel)));
      return;
    }
    case DTN_DATETIMECHANGE: {
      auto* nm = reinterpret_cast<const NMDATETIMECHANGE*>(header);
      wchar_t date[32];
      // Zero-padded four-digit year, then two-digit month and day, well inside the 32-character
      // buffer.
      wsprintfW(date, L"%04d/%02d/%02d", nm->st.wYear, nm->st.wMonth, nm->st.wDay);
      LogLine(line + L"DTN_DATETIMECHANGE date=" + date);
      return;
    }
    case NM_RETURN:
      LogLine(line + L"NM_RETURN");
      return;
    case UDN_DELTAPOS: {
      auto* nm = reinterpret_cast<const NMUPDOWN*>(header);
      // iPos is the position before the step and iDelta the requested step, so the line shows the
      // move before it is applied.
      LogLine(line + L"UDN_DELTAPOS pos=" + Num(nm->iPos) + L" delta=" + Num(nm->iDelta));
      return;
    }
    case NM_CLICK:
    case NM_DBLCLK:
    case NM_RCLICK: {
      const wchar_t* code = header->code == NM_CLICK ? L"NM_CLICK" : header->code == NM_DBLCLK ? L"NM_DBLCLK"
                                                                                               : L"NM_RCLICK";
      std::wstring fields;
      // List views send an NMITEMACTIVATE. Status bars and toolbars send an NMMOUSE whose
      // dwItemSpec names the part or button, widened to int64_t for Num. Other controls get no
      // item field.
      if (header->idFrom == kListView) {
        fields = L" item=" + Num(reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem);
      } else if (header->idFrom == kStatusBar || header->idFrom == kToolbar) {
        fields = L" item=" + Num(static_cast<int64_t>(reinterpret_cast<const NMMOUSE*>(header)->dwItemSpec));
      }
      LogLine(line + code + fields);
      return;
    }
    default:
      return;
  }
}

namespace {

// SB_LINEUP to SB_ENDSCROLL are the consecutive values 0 to 8, so the code indexes the table
// directly; anything else logs as OTHER.
const wchar_t* ScrollCode(int code) {
  static const wchar_t* const kCodes[] = {L"SB_LINEUP",   L"SB_LINEDOWN",      L"SB_PAGEUP",
                                          L"SB_PAGEDOWN", L"SB_THUMBPOSITION", L"SB_THUMBTRACK",
                                          L"SB_TOP",      L"SB_BOTTOM",        L"SB_ENDSCROLL"};
  return code >= 0 && code <= 8 ? kCodes[code] : L"OTHER";
}

// Moves scroll bar `bar` of `window` as the code asks and logs the new position.
void MoveScrollBar(const wchar_t* name, HWND window, int bar, WPARAM wParam) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(window, bar, &info);
  const int code = LOWORD(wParam);
  // Without a page size, a step of 5 is used and the last position is nMax. With one, the last
  // position keeps a full page in view: nMin 0, nMax 99 and nPage 10 give a last position of 90,
  // so SB_PAGEDOWN from 85 reaches 95 and is clamped to 90.
  const int page = info.nPage > 0 ? static_cast<int>(info.nPage) : 5;
  const int last = info.nMax - (info.nPage > 0 ? page - 1 : 0);
  int pos = info.nPos;
  switch (code) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBPOSITION:
    // nTrackPos is the live thumb position, filled because SIF_ALL includes SIF_TRACKPOS.
    case SB_THUMBTRACK: pos = info.nTrackPos; break;
    case SB_TOP: pos = info.nMin; break;
    case SB_BOTTOM: pos = last; break;
    // SB_ENDSCROLL and unknown codes leave the position alone and log nothing.
    default: return;  // SB_ENDSCROLL: nothing moves
  }
  pos = pos < info.nMin ? info.nMin : pos > last ? last : pos;
  // Redraw is TRUE so the thumb is drawn at the clamped position before the line is logged.
  SetScrollPos(window, bar, pos, TRUE);
  LogLine(std::wstring(L"SCROLL ctl=") + name + L" code=" + ScrollCode(code) + L" pos=" + Num(pos));
}

}  // namespace

void ScrollOwnBar(HWND window, int bar, WPARAM wParam) {
  // SB_VERT logs as MainV and any other bar as MainH.
  MoveScrollBar(bar == SB_VERT ? L"MainV" : L"MainH", window, bar, wParam);
}

void LogScroll(HWND control, WPARAM wParam) {
  int id = GetDlgCtrlID(control);
  // Only the scroll-bar control is moved, through MoveScrollBar with SB_CTL; the track bar and
  // up-down are just read.
  if (id == kScrollBar) {
    MoveScrollBar(L"ScrollBar", control, SB_CTL, wParam);
    return;
  }
  static const wchar_t* const kCodes[] = {L"TB_LINEUP",   L"TB_LINEDOWN",      L"TB_PAGEUP",
                                          L"TB_PAGEDOWN", L"TB_THUMBPOSITION", L"TB_THUMBTRACK",
                                          L"TB_TOP",      L"TB_BOTTOM",        L"TB_ENDTRACK"};
  int code = LOWORD(wParam);
  // TB_LINEUP to TB_ENDTRACK are 0 to 8 in table order.
  const wchar_t* codeName = code >= 0 && code <= 8 ? kCodes[code] : L"OTHER";
  LRESULT pos = 0;
  // The up-down's UDM_GETPOS keeps the position in the low word, and the cast to short restores
  // its sign, so 0xFFFF reads as -1. Other senders are dropped, so ControlName below never sees an
  // unnamed id.
  if (id == kTrackbar) pos = SendMessageW(control, TBM_GETPOS, 0, 0);
  else if (id == kUpDown) pos = static_cast<short>(LOWORD(SendMessageW(control, UDM_GETPOS, 0, 0)));
  else return;
  LogLine(std::wstring(L"SCROLL ctl=") + ControlName(id) + L" code=" + codeName + L" pos=" + Num(pos));
}

}  // namespace zoo
