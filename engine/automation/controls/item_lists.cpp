// GETITEM, GETSLCTLST and GETCTLHND: the item names of a window's controls
// kind by kind, the selection of a list, and control and menu handles.
#include <windows.h>

#include <cstdlib>

#include "engine/automation/accessibility_paths.h"
#include "engine/automation/controls/control_collection.h"
#include "engine/automation/controls/control_link.h"
#include "engine/automation/controls/control_readers.h"
#include "engine/automation/controls/control_texts.h"
#include "engine/automation/controls/item_names.h"
#include "engine/automation/foreground.h"
#include "engine/automation/window_text.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }
WindowHandle Handle(HWND w) { return reinterpret_cast<WindowHandle>(w); }

constexpr UINT kGetMenuOfPopup = 0x01E1;  // MN_GETHMENU

void Append(std::vector<std::u16string>& items, std::vector<std::u16string> more) {
  for (std::u16string& item : more) items.push_back(std::move(item));
}

// The controls of one kind that GETITEM reads: all of them for a negative
// n, else the n-th.
ControlList Chosen(ControlList controls, int64_t n) {
  if (n < 0) return controls;
  if (n > static_cast<int64_t>(controls.size())) return {};
  return {controls[static_cast<size_t>(n - 1)]};
}

// Each bit of kind adds its names in a fixed order: buttons, lists, tabs, menus, trees, list
// views, tool bars, edits, statics, then status bars. Buttons, edits and statics always take every
// control of their kind, and menus take the whole window; the other kinds take what Chosen picks.
void ClassicItems(AutomationState& state, WindowHandle window, int64_t kind, int64_t n, int64_t column,
                  bool withDisabled, std::vector<std::u16string>& items) {
  auto collect = [&](uint32_t mask) { return CollectControls(state, window, mask, withDisabled); };
  if (kind & itm::kButtons)
    for (const ControlEntry& b : collect(kinds::kButtons)) items.push_back(NormaliseItemName(WindowTextOf(b.handle)));
  if (kind & itm::kLists) {
    for (const ControlEntry& list : Chosen(collect(kinds::kLists), n)) {
      // Combo boxes drop blank entries, while list boxes keep them.
      const bool combo = IsComboClass(list.cls);
      for (std::u16string& entry : ListEntries(list))
        if (!combo || !Trim(entry).empty()) items.push_back(std::move(entry));
    }
  }
  if (kind & itm::kTabs)
    for (const ControlEntry& tab : Chosen(collect(kinds::kTabs), n)) Append(items, TabNames(tab.handle));
  if (kind & itm::kMenus) Append(items, MenuCommands(state, window));
  if (kind & itm::kTrees)
    for (const ControlEntry& tree : Chosen(collect(kinds::kTrees), n)) Append(items, TreeNodeNames(tree.handle));
  if (kind & itm::kListViews) {
    for (const ControlEntry& list : Chosen(collect(kinds::kListViews), n)) {
      // A negative column gives the headers. Columns 0 and 1 both read the first column, and
      // column 3 reads the third.
      if (column < 0) Append(items, ListViewHeaders(list.handle));
      else Append(items, ListViewColumn(list.handle, static_cast<int>(column > 0 ? column - 1 : 0)));
    }
  }
  if (kind & itm::kToolbars)
    for (const ControlEntry& bar : Chosen(collect(kinds::kToolbars), n)) Append(items, ToolbarNames(bar.handle));
  if (kind & itm::kEdits)
    for (const ControlEntry& edit : collect(kinds::kEdits)) items.push_back(ControlText(edit.handle));
  if (kind & itm::kStatics)
    for (const ControlEntry& text : collect(kinds::kStatics)) items.push_back(ControlText(text.handle));
  if (kind & itm::kStatusBars)
    for (const ControlEntry& bar : Chosen(collect(kinds::kStatusBars), n))
      for (StatusPart& part : StatusBarParts(bar.handle)) items.push_back(std::move(part.text));
}

// A popup menu shown for the window: its menu.
HMENU ShownPopupMenu(WindowHandle window) {
  HWND parent = GetParent(H(window));
  if (parent && parent != GetForegroundWindow()) return nullptr;
  HWND popup = FindWindowW(L"#32768", nullptr);
  if (!popup || !IsWindowVisible(popup)) return nullptr;
  DWORD_PTR menu = 0;
  SendMessageTimeoutW(popup, kGetMenuOfPopup, 0, 0, SMTO_ABORTIFHUNG, 1000, &menu);
  return reinterpret_cast<HMENU>(menu);
}

BOOL CALLBACK AddDescendant(HWND window, LPARAM list) {
  // Every descendant is added, and returning TRUE keeps the enumeration going.
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

}  // namespace

int64_t GetItem(AutomationState& state, int threadNumber, int64_t id, int64_t kind, int64_t n, int64_t column,
                bool enabledOnly, int64_t accMax, std::vector<std::u16string>& items) {
  BeginControlOperation();
  items.clear();
  const WindowHandle window = state.ids().ResolveWindow(id);
  if (!window) return 0;
  // A negative n means every control, and 0 means the first.
  if (n < 0) n = -1;
  else if (n < 1) n = 1;
  AccessibilityPaths& paths = state.accessibility();
  const AccessibleRequest request{threadNumber, window, {}, kind, 1, n};
  bool classic = true;
  if (NeedsUiAutomation(window)) {
    paths.UiaListItems(state, request, column, items);
    // After UI Automation, the message path runs only when kind is exactly the statics bit and UI
    // Automation found nothing.
    classic = kind == itm::kStatics && items.empty();
  }
  if (classic) {
    // Disabled controls count unless enabledOnly is set. The accessibility items are appended
    // after the message path's items, and the window is brought forward first unless the
    // background bit is set.
    ClassicItems(state, window, kind, n, column, !enabledOnly, items);
    if (kind & itm::kAccKinds) {
      if (!(kind & itm::kBack)) ForceForeground(state, window, false);
      paths.AccListItems(state, request, accMax, items);
    }
  }
  return static_cast<int64_t>(items.size());
}

std::optional<std::u16string> GetSelectedItems(AutomationState& state, int threadNumber, int64_t id, int64_t n,
                                               int64_t column) {
  BeginControlOperation();
  const WindowHandle window = state.ids().ResolveWindow(id);
  if (!window) return std::nullopt;
  if (n < 1) n = 1;
  if (NeedsUiAutomation(window))
    return state.accessibility().UiaSelectedItems(state, AccessibleRequest{threadNumber, window, {}, 0, 1, n}, column);
  // Lists, trees and list views share one numbering, with enabled controls only; an n beyond their
  // count gives nothing.
  const ControlList controls = CollectControls(state, window, kinds::kLists | kinds::kTrees | kinds::kListViews, false);
  if (n > static_cast<int64_t>(controls.size())) return std::nullopt;
  const ControlEntry& control = controls[static_cast<size_t>(n - 1)];
  if (ClassFitsMask(control.cls, kinds::kTrees)) return SelectedTreePath(control.handle);
  if (ClassFitsMask(control.cls, kinds::kListViews))
    return SelectedListViewRows(control.handle, static_cast<int>(column > 1 ? column - 1 : 0));
  return SelectedListEntries(control);
}

uint64_t GetCtlHnd(AutomationState& state, int threadNumber, int64_t id, std::u16string_view item, int64_t n) {
  BeginControlOperation();
  (void)threadNumber;
  const WindowHandle window = state.ids().ResolveWindow(id);
  if (!window) return 0;
  // The item is compared trimmed and upper-cased, so the two keywords match in any case.
  const std::u16string wanted = UpperTrim(item);
  if (wanted == u"__GET_MENU_HND__") {
    HMENU menu = GetMenu(H(window));
    // Without a menu bar, the menu of a popup menu shown for the window is returned instead.
    if (!menu) menu = ShownPopupMenu(window);
    return reinterpret_cast<uint64_t>(menu);
  }
  if (wanted == u"__GET_SYSMENU_HND__") return reinterpret_cast<uint64_t>(GetSystemMenu(H(window), FALSE));
  if (n < 1) n = 1;
  const std::u16string name = NormaliseItemName(wanted);
  int64_t matches = 0;
  // Buttons, disabled ones included, are matched first, exactly, by their normal-form names.
  // Descendants are compared by class name or real class only when fewer than n buttons match, and
  // the count starts again from 0.
  for (const ControlEntry& button : CollectControls(state, window, kinds::kButtons | kinds::kWithDisabled, true))
    if (MatchItemName(NormaliseItemName(WindowTextOf(button.handle)), name, false) && ++matches == n)
      return button.handle;
  std::vector<HWND> descendants;
  EnumChildWindows(H(window), AddDescendant, reinterpret_cast<LPARAM>(&descendants));
  matches = 0;
  for (HWND control : descendants) {
    if (UpperTrim(ClassNameOf(Handle(control))) != wanted && RealClassOf(Handle(control)) != wanted) continue;
    if (++matches == n) return Handle(control);
  }
  return 0;
}

}  // namespace orba::automation
