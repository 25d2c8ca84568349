// Menu commands by name or by path ("File\Open"): the menu is initialised
// as when the user opens it, every sub-menu on the way gets its popup
// initialisation, greyed commands are passed over, and the command is
// posted to the window as the menu would send it.
#include <windows.h>

#include <vector>

#include "engine/automation/controls/control_input.h"
#include "engine/automation/controls/control_link.h"
#include "engine/automation/controls/control_readers.h"
#include "engine/automation/controls/item_names.h"
#include "engine/automation/controls/item_request.h"
#include "engine/automation/foreground.h"
#include "engine/automation/mouse_input.h"
#include "engine/automation/window_geometry.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

struct MenuEntry {
  std::u16string name;  // normal form
  HMENU subMenu = nullptr;
  UINT id = 0;
  bool usable = false;  // neither disabled nor greyed
  bool checked = false;
  bool separator = false;
};

// If the item cannot be read, the default entry comes back: it has an empty name, is unusable, and
// has no sub-menu.
MenuEntry EntryAt(HMENU menu, int index) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STRING;
  wchar_t text[512] = {};
  info.dwTypeData = text;
  // One character fewer than the array, so the text always keeps a terminating zero.
  info.cch = 511;
  MenuEntry entry;
  if (!GetMenuItemInfoW(menu, static_cast<UINT>(index), TRUE, &info)) return entry;
  entry.name = NormaliseItemName(reinterpret_cast<const char16_t*>(text));
  entry.subMenu = info.hSubMenu;
  entry.id = info.wID;
  // Greyed commands are passed over by the searches, but they are still listed by CollectCommands.
  entry.usable = !(info.fState & (MFS_DISABLED | MFS_GRAYED));
  entry.checked = (info.fState & MFS_CHECKED) != 0;
  entry.separator = (info.fType & MFT_SEPARATOR) != 0;
  return entry;
}

// The menu as the user would open it: the program fills a sub-menu when it
// is told it pops up.
void InitPopup(ControlLink& window, HMENU subMenu, int index) {
  // The high word FALSE tells the program this is not the window menu. The index is the sub-menu's
  // position in its parent.
  window.Send(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(subMenu), MAKELPARAM(index, FALSE));
}

// Shared by the whole recursive search, so `matches` counts across every sub-menu in the order
// they are visited.
struct Search {
  const ItemRequest& request;
  ControlLink& window;
  int64_t matches = 0;
};

// Depth first through `menu`: the n-th usable command that matches `name`.
bool FindCommand(Search& search, HMENU menu, const std::u16string& name, int depth, MenuEntry& found) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count && depth < 32; ++i) {
    const MenuEntry entry = EntryAt(menu, i);
    if (entry.separator) continue;
    if (entry.subMenu) {
      InitPopup(search.window, entry.subMenu, i);
      if (FindCommand(search, entry.subMenu, name, depth + 1, found)) return true;
      continue;
    }
    if (!entry.usable || !MatchItemName(entry.name, name, search.request.partial())) continue;
    // With n=2, the first match raises the count to 1 and is skipped, and the second is taken.
    if (++search.matches < search.request.n) continue;
    found = entry;
    return true;
  }
  return false;
}

// A path: every part but the last opens a sub-menu; the last names a
// usable command in the sub-menu reached.
bool FollowPath(Search& search, HMENU menu, const std::vector<std::u16string>& parts, MenuEntry& found) {
  // At each level, the first matching entry that has a sub-menu is followed. If nothing matches,
  // the path fails.
  for (size_t p = 0; p < parts.size(); ++p) {
    const std::u16string name = NormaliseItemName(parts[p]);
    const bool last = p + 1 == parts.size();
    const int count = GetMenuItemCount(menu);
    HMENU next = nullptr;
    for (int i = 0; i < count && !next; ++i) {
      const MenuEntry entry = EntryAt(menu, i);
      if (entry.separator || !MatchItemName(entry.name, name, search.request.partial())) continue;
      if (!last) {
        if (!entry.subMenu) continue;
        InitPopup(search.window, entry.subMenu, i);
        next = entry.subMenu;
      } else if (!entry.subMenu && entry.usable && ++search.matches >= search.request.n) {
        found = entry;
        return true;
      }
    }
    // When the last part matches no command, `next` stays null, so the path fails here.
    if (!next) return false;
    menu = next;
  }
  return false;
}

// Lists the name of every command, greyed ones included, in depth-first order. Each sub-menu is
// initialised before it is read, and recursion stops at depth 32.
void CollectCommands(ControlLink& window, HMENU menu, int depth, std::vector<std::u16string>& names) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count && depth < 32; ++i) {
    const MenuEntry entry = EntryAt(menu, i);
    if (entry.separator) continue;
    if (entry.subMenu) {
      InitPopup(window, entry.subMenu, i);
      CollectCommands(window, entry.subMenu, depth + 1, names);
    } else {
      names.push_back(entry.name);
    }
  }
}

}  // namespace

std::vector<std::u16string> MenuCommands(AutomationState& state, WindowHandle window) {
  (void)state;
  std::vector<std::u16string> names;
  HMENU menu = GetMenu(H(window));
  if (!menu || !IsMenu(menu)) return names;
  ControlLink link(window);
  // Sent first, as when the user opens the menu bar, so the program can update items before they
  // are read.
  link.Send(WM_INITMENU, reinterpret_cast<WPARAM>(menu));
  CollectCommands(link, menu, 0, names);
  return names;
}

bool MenuItem(AutomationState& state, const ItemRequest& request, ItemOutcome& outcome) {
  HMENU menu = GetMenu(H(request.window));
  if (!menu || !IsMenu(menu)) return false;
  ControlLink window(request.window);
  window.Send(WM_INITMENU, reinterpret_cast<WPARAM>(menu));
  Search search{request, window};
  MenuEntry found;
  const std::vector<std::u16string> parts = SplitItemPath(request.item);
  // A path is recognised by a backslash in the raw item. A plain name is searched by
  // request.itemName instead.
  const bool isPath = request.item.find(u'\\') != std::u16string::npos;
  if (parts.empty()) return false;
  if (!(isPath ? FollowPath(search, menu, parts, found) : FindCommand(search, menu, request.itemName, 0, found)))
    return false;
  outcome.found = true;
  if (!request.background()) ForceForeground(state, request.window, false);
  if (request.checkMode()) {
    // Check mode reports 2 for a checked command and 1 for an unchecked one.
    outcome.state = found.checked ? 2 : 1;
    return true;
  }
  // The command is posted only when its checked state differs from the state wanted. With check 0,
  // an unchecked command receives nothing. A high word of 0 marks the command as coming from a
  // menu.
  if (found.checked != (request.check != 0)) window.Post(WM_COMMAND, MAKEWPARAM(found.id, 0), 0);
  return true;
}

// Only top-level menu-bar items are searched, and greyed ones are not skipped. A real click is
// made at the item's screen position.
bool MenuBarItemByMouse(AutomationState& state, const ItemRequest& request) {
  HMENU menu = GetMenu(H(request.window));
  if (!menu || !IsMenu(menu)) return false;
  const int count = GetMenuItemCount(menu);
  int64_t matches = 0;
  for (int i = 0; i < count; ++i) {
    const MenuEntry entry = EntryAt(menu, i);
    if (entry.separator || !MatchItemName(entry.name, request.itemName, request.partial())) continue;
    if (++matches < request.n) continue;
    RECT r{};
    if (!GetMenuItemRect(H(request.window), menu, static_cast<UINT>(i), &r)) return false;
    // An item off the desktop: the window moves so that it is 8 px inside.
    const Rect desktop = DesktopRect();
    int dx = 0, dy = 0;
    // For example, with r.left at -20 and the desktop starting at 0, dx = 28, so the item's left
    // edge ends up at 8. When both edges are outside, the right edge decides.
    if (r.left < desktop.left) dx = desktop.left + 8 - r.left;
    if (r.right > desktop.right) dx = desktop.right - 8 - r.right;
    if (r.top < desktop.top) dy = desktop.top + 8 - r.top;
    if (r.bottom > desktop.bottom) dy = desktop.bottom - 8 - r.bottom;
    if (dx || dy) {
      RECT w{};
      GetWindowRect(H(request.window), &w);
      SetWindowPos(H(request.window), nullptr, w.left + dx, w.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      // Read again because the rectangle moved with the window.
      GetMenuItemRect(H(request.window), menu, static_cast<UINT>(i), &r);
    }
    ForceForeground(state, request.window, false);
    SetCursorPos(r.left + 5, r.top + 5);
    MouseEvent(state, kLeftDownEvent, r.left + 5, r.top + 5, 0, false);
    MouseEvent(state, kLeftUpEvent, r.left + 5, r.top + 5, 0, false);
    return true;
  }
  return false;
}

}  // namespace orba::automation
