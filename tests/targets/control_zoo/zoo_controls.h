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
  kThreeState,  // three-state check box "Three State"
  kDisabled,    // disabled push button "Disabled"
  kTwinUpper,   // two push buttons named "Twin": this one is higher up
  kTwinLower,   // on the screen and created after the lower one
  kMultiList,   // list box with extended (multiple) selection
  kDateTime,    // date-time picker
  kScrollBar,   // horizontal scroll-bar control, 0 to 20
};

// Toolbar buttons: commands 2001 "New", 2002 "Open", 2003 "Save", 2004
// "Bold" (a check button), 2005 "Hidden" (hidden), 2006 "Off" (disabled).
constexpr int kToolNew = 2001;
constexpr int kToolBold = 2004;

enum MenuId : int {
  kMenuNew = 3001,
  kMenuOpen = 3002,
  kMenuGreyed = 3003,  // File > Greyed: greyed, never sent
  kMenuExit = 3009,
  kMenuUndo = 3101,
  kMenuFindGreyed = 3102,  // Edit > Find: greyed
  kMenuCheckMe = 3201,  // in Edit > Options; toggles its check mark
  kMenuSubItem = 3202,  // in Edit > Options
  kMenuFind = 3203,     // Edit > Options > Find
  kMenuStatusBar = 3301,  // in View; checked at start, toggles
};

// The name a control has in log lines ("Push", "ListView", ...), or null.
const wchar_t* ControlName(int id);

}  // namespace zoo
