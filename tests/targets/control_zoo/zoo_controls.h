// Identifiers, names and texts of the controls and menu entries of
// ControlZoo's main window. Tests refer to the same names and texts.
#pragma once

namespace zoo {

enum ControlId : int {
  kPush = 1001,
  kCheck,
  kRadioA,
  kRadioB,
  kEdit,
  kMultiEdit,
  kStatic,
  kListBox,
  kCombo,      // drop-down (editable)
  kComboList,  // drop-down list
  kListView,   // report mode, two columns, check boxes
  kTreeView,
  kTab,
  kToolbar,
  kStatusBar,
  kTrackbar,
  kUpDown,
  kUpDownEdit,  // the up-down's buddy
};

// Toolbar buttons: commands 2001 "New", 2002 "Open", 2003 "Save".
constexpr int kToolNew = 2001;

enum MenuId : int {
  kMenuNew = 3001,
  kMenuOpen = 3002,
  kMenuExit = 3009,
  kMenuUndo = 3101,
  kMenuCheckMe = 3201,  // in Edit > Options; toggles its check mark
  kMenuSubItem = 3202,  // in Edit > Options
  kMenuStatusBar = 3301,  // in View; checked at start, toggles
};

// The name a control has in log lines ("Push", "ListView", ...), or null.
const wchar_t* ControlName(int id);

}  // namespace zoo
