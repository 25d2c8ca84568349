// What GETITEM, GETSLCTLST and GETSTR read from each kind of control; each
// reader lives with the kind it reads (button_items.cpp, list_items.cpp,
// ...). Texts come back as the control holds them; a control that does not
// answer gives an empty list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/automation/automation_state.h"
#include "engine/automation/controls/control_collection.h"
#include "engine/automation/window_geometry.h"

namespace orba::automation {

// List boxes, combo boxes and colour boxes.
bool IsComboClass(std::u16string_view cls);
std::vector<std::u16string> ListEntries(const ControlEntry& list);
// The selection: a combo box's current entry, a list box's selected
// entries joined by tabs.
std::u16string SelectedListEntries(const ControlEntry& list);

std::vector<std::u16string> TabNames(WindowHandle tab);

// The commands of the window's menu and all its sub-menus (normal forms),
// the menu initialised first.
std::vector<std::u16string> MenuCommands(AutomationState& state, WindowHandle window);

// Every node, depth first; the selected node as its path joined by "\".
std::vector<std::u16string> TreeNodeNames(WindowHandle tree);
std::u16string SelectedTreePath(WindowHandle tree);

// The texts of column `column` (0-based) of every row; the column headers;
// the texts of column `column` of the selected rows joined by tabs.
std::vector<std::u16string> ListViewColumn(WindowHandle listView, int column);
std::vector<std::u16string> ListViewHeaders(WindowHandle listView);
std::u16string SelectedListViewRows(WindowHandle listView, int column);

// The texts of the tool bar's buttons that count (enabled; hidden ones
// only in the task bar).
std::vector<std::u16string> ToolbarNames(WindowHandle toolbar);

// The parts of a status bar: texts and rectangles (client coordinates).
struct StatusPart {
  std::u16string text;
  Rect rect;
};
std::vector<StatusPart> StatusBarParts(WindowHandle statusBar);

// A control's whole text (the text-length and get-text messages).
std::u16string ControlText(WindowHandle control);

}  // namespace orba::automation
