// List boxes and combo boxes: an entry chosen by its text is made the
// current selection and then nudged with the arrow keys, so the program
// hears of the change as if the user had made it; a drop-down list is
// opened for the choice and closed with Enter.
#include <windows.h>

#include <vector>

#include "engine/automation/controls/control_collection.h"
#include "engine/automation/controls/control_input.h"
#include "engine/automation/controls/control_link.h"
#include "engine/automation/controls/control_readers.h"
#include "engine/automation/controls/item_names.h"
#include "engine/automation/controls/item_request.h"
#include "engine/automation/foreground.h"
#include "engine/automation/mouse_input.h"
#include "engine/automation/window_text.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

// These are the five messages that differ between list boxes and combo boxes, so one reader serves
// both.
struct ListMessages {
  UINT count, textLength, text, getSelection, setSelection;
};
constexpr ListMessages kListBox = {LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETCURSEL, LB_SETCURSEL};
constexpr ListMessages kComboBox = {CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETCURSEL, CB_SETCURSEL};

// A list's entries; empty when the list does not answer.
std::vector<std::u16string> Entries(ControlLink& link, const ListMessages& m) {
  std::vector<std::u16string> entries;
  const intptr_t count = link.Send(m.count);
  for (intptr_t i = 0; i < count && link.answers(); ++i) {
    const intptr_t length = link.Send(m.textLength, static_cast<WPARAM>(i));
    std::u16string text(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
    const intptr_t got = length > 0 ? link.Send(m.text, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data())) : 0;
    text.resize(static_cast<size_t>(got > 0 && got <= length ? got : 0));
    entries.push_back(std::move(text));
  }
  return entries;
}

bool IsMultiSelection(HWND list) {
  return (GetWindowLongPtrW(list, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// The entry's centre: the cursor goes there, or a click is posted there.
void MouseOnEntry(AutomationState& state, const ItemRequest& request, ControlLink& link, int index) {
  RECT r{};
  if (link.Send(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)) == LB_ERR) return;
  RECT client{};
  GetClientRect(H(link.handle()), &client);
  if (r.top < client.top || r.bottom > client.bottom) {
    link.Send(LB_SETTOPINDEX, static_cast<WPARAM>(index));
    link.Send(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  }
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  if (request.has(clk::kMouseMove)) MoveCursorToClientPoint(state, link.handle(), x, y);
  if (request.clicks()) PostClick(link.handle(), x, y, request.kind);
}

// Several names separated by tabs select every entry that matches one of
// them; all of them must be found.
bool SelectSeveral(AutomationState& state, const ItemRequest& request, ControlLink& link,
                   const std::vector<std::u16string>& entries) {
  std::vector<std::u16string> names;
  for (std::u16string_view rest = request.item;;) {
    const size_t tab = rest.find(u'\t');
    std::u16string name(rest.substr(0, tab));
    names.push_back(request.partial() ? name : Trim(name));
    if (tab == std::u16string_view::npos) break;
    rest.remove_prefix(tab + 1);
  }
  std::vector<int> chosen;
  bool everyName = true;
  for (const std::u16string& name : names) {
    bool found = false;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!MatchItemName(entries[i], name, request.partial())) continue;
      found = true;
      chosen.push_back(static_cast<int>(i));
    }
    everyName = everyName && found;
  }
  if (request.checkMode()) return everyName;
  link.Send(LB_SETSEL, FALSE, -1);
  for (int index : chosen) link.Send(LB_SETSEL, TRUE, index);
  // With a single name, the caret goes to that name's first match.
  if (names.size() == 1 && !chosen.empty()) link.Send(LB_SETCARETINDEX, static_cast<WPARAM>(chosen.front()));
  if (!everyName) return false;
  if (!request.background()) ForceForeground(state, request.window, false);
  if (request.mouse() && !chosen.empty()) MouseOnEntry(state, request, link, chosen.front());
  return true;
}

bool SelectInListBox(AutomationState& state, const ItemRequest& request, ControlLink& link, int index) {
  // With the mouse options the entry is only pointed at or clicked, no selection message is sent,
  // and the result is true.
  if (request.mouse()) {
    MouseOnEntry(state, request, link, index);
    return true;
  }
  // Up to three attempts are made to set the selection, nudge it and read it back. A link that
  // stops answering ends them early with false.
  for (int attempt = 0; attempt < 3; ++attempt) {
    link.Send(LB_SETCURSEL, static_cast<WPARAM>(index));
    NudgeSelection(state, request.window, link.handle(), true, index != 0, request.kind);
    if (link.Send(LB_GETCURSEL) == index) return true;
    if (!link.answers()) return false;
    PumpFor(state.host(), 5, 10);
  }
  return false;
}

// Where the cursor waits while a combo box in the background drops down:
// beside it, so it cannot pick an entry.
POINT ParkingPlace(HWND combo) {
  RECT r{};
  GetWindowRect(combo, &r);
  const Rect desktop = DesktopRect();
  if (r.right + 4 < desktop.right) return {r.right + 4, r.top};
  return {r.left - 4, r.top};
}

bool SelectInComboBox(AutomationState& state, const ItemRequest& request, ControlLink& link, int index) {
  HWND combo = H(link.handle());
  if (!request.background()) ForceForeground(state, request.window, false);
  if (request.has(clk::kMouseMove)) MoveCursorToClientPoint(state, link.handle(), 0, 0);
  POINT cursor{};
  // The cursor is parked only in background mode, and only when its position could be read, so
  // that it can be put back at the end.
  const bool parked = request.background() && GetCursorPos(&cursor);
  if (parked) {
    const POINT place = ParkingPlace(combo);
    SetCursorPos(place.x, place.y);
  }
  // The low two style bits hold the combo type. Every type except CBS_SIMPLE has a drop-down list,
  // which is opened before selecting.
  const bool dropDown = (GetWindowLongPtrW(combo, GWL_STYLE) & 3) != CBS_SIMPLE;
  if (dropDown) link.Send(CB_SHOWDROPDOWN, TRUE);
  bool selected = false;
  for (int attempt = 0; attempt < 3 && !selected && link.answers(); ++attempt) {
    link.Send(CB_SETCURSEL, static_cast<WPARAM>(index));
    NudgeSelection(state, request.window, link.handle(), true, index != 0, request.kind);
    selected = link.Send(CB_GETCURSEL) == index;
    // After a confirmed selection, Enter closes the drop-down. After three failures it is closed
    // by message instead.
    if (selected) {
      if (dropDown) SendKeyTo(state, request.window, link.handle(), VK_RETURN, request.kind);
    } else {
      PumpFor(state.host(), 10, 10);
    }
  }
  if (!selected && dropDown) link.Send(CB_SHOWDROPDOWN, FALSE);
  if (parked) SetCursorPos(cursor.x, cursor.y);
  return selected;
}

}  // namespace

bool IsComboClass(std::u16string_view cls) {
  return cls.find(u"COMBOBOX") != std::u16string_view::npos || cls.find(u"COLORBOX") != std::u16string_view::npos;
}

// Each call builds a new link. Because silent threads are kept per script thread, a control found
// silent earlier in the operation still gives up at once.
std::vector<std::u16string> ListEntries(const ControlEntry& list) {
  ControlLink link(list.handle);
  return Entries(link, IsComboClass(list.cls) ? kComboBox : kListBox);
}

std::u16string SelectedListEntries(const ControlEntry& list) {
  ControlLink link(list.handle);
  const bool combo = IsComboClass(list.cls);
  const std::vector<std::u16string> entries = Entries(link, combo ? kComboBox : kListBox);
  std::u16string joined;
  auto add = [&](intptr_t i) {
    if (i < 0 || i >= static_cast<intptr_t>(entries.size())) return;
    if (!joined.empty()) joined += u'\t';
    joined += entries[static_cast<size_t>(i)];
  };
  // A combo box or a single-selection list gives its current entry, and -1 (no selection) adds
  // nothing. A multi-selection list joins every selected entry, so A, B, C with A and C selected
  // gives "A\tC".
  if (combo || !IsMultiSelection(H(list.handle))) {
    add(link.Send(combo ? CB_GETCURSEL : LB_GETCURSEL));
    return joined;
  }
  for (size_t i = 0; i < entries.size(); ++i)
    if (link.Send(LB_GETSEL, i) > 0) add(static_cast<intptr_t>(i));
  return joined;
}

bool ListItem(AutomationState& state, const ItemRequest& request, ItemOutcome& outcome) {
  // Disabled lists count when n was negative or in check mode.
  ControlList lists =
      CollectControls(state, request.window, kinds::kLists, request.includeDisabled || request.checkMode());
  // Without CLK_OFTHIS a number names the list control; otherwise it counts entries.
  const bool countEntries = request.has(clk::kOfThis);
  if (!countEntries && request.nGiven) {
    if (request.n > static_cast<int64_t>(lists.size())) return false;
    lists = {lists[static_cast<size_t>(request.n - 1)]};
  }
  // With CLK_OFTHIS and n = 2, the second matching entry is taken, counted across the lists in
  // order, so it may lie in a later list than the first match.
  const int64_t wanted = countEntries ? request.n : 1;
  int64_t matches = 0;
  for (const ControlEntry& list : lists) {
    const bool combo = IsComboClass(list.cls);
    ControlLink link(list.handle);
    const std::vector<std::u16string> entries = Entries(link, combo ? kComboBox : kListBox);
    // A multi-selection list is handled as a whole by SelectSeveral. When that fails, the search
    // goes on to the next list.
    if (!combo && IsMultiSelection(H(list.handle))) {
      if (!SelectSeveral(state, request, link, entries)) continue;
      outcome.found = true;
      return true;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!MatchItemName(entries[i], request.item, request.partial()) || ++matches < wanted) continue;
      // Check mode reports the match without selecting it.
      if (request.checkMode()) return outcome.found = true;
      const int index = static_cast<int>(i);
      outcome.found = combo ? SelectInComboBox(state, request, link, index)
                            : SelectInListBox(state, request, link, index);
      return outcome.found;
    }
  }
  return false;
}

}  // namespace orba::automation
