// One request of CLKITEM (or CHKBTN, which is CLKITEM in check mode) on
// the window-message path, as every kind of control sees it, and what the
// kind that found the item reports.
#pragma once

#include <cstdint>
#include <string>

#include "engine/automation/automation_state.h"
#include "engine/automation/controls/click_options.h"
#include "engine/automation/window_handle.h"

namespace orba::automation {

struct ItemRequest {
  int threadNumber = 0;
  WindowHandle window = 0;
  std::u16string item;      // upper-cased (trimmed unless CLK_SHORT)
  std::u16string itemName;  // its normal form (buttons, tabs, menus, tool bars)
  int64_t kind = 0;         // the kind and option bits
  int64_t check = 1;        // the wanted state: 0, 1 or 2
  int64_t n = 1;            // which match (at least 1)
  bool nGiven = false;      // n was 1 or more (lists: it names the list control)
  bool includeDisabled = false;  // n was negative

  bool has(int64_t bits) const { return (kind & bits) != 0; }
  bool checkMode() const { return has(clk::kCheckMode); }
  bool partial() const { return has(clk::kShort); }
  bool background() const { return has(clk::kBack); }
  bool mouse() const { return has(clk::kMouse); }
  bool clicks() const { return has(clk::kClicks); }
};

struct ItemOutcome {
  bool found = false;
  int64_t state = 0;  // check mode: the state found
};

// The window-message path of each kind: true when the item was found (and,
// outside check mode, acted on).
bool ButtonItem(AutomationState& state, const ItemRequest& request, ItemOutcome& outcome);
bool ListItem(AutomationState& state, const ItemRequest& request, ItemOutcome& outcome);
bool TabItem(AutomationState& state, const ItemRequest& request, ItemOutcome& outcome);
bool MenuItem(AutomationState& state, const ItemRequest& request, ItemOutcome& outcome);
bool TreeItem(AutomationState& state, const ItemRequest& request, ItemOutcome& outcome);
bool ListViewItem(AutomationState& state, const ItemRequest& request, ItemOutcome& outcome);
bool ToolbarItem(AutomationState& state, const ItemRequest& request, ItemOutcome& outcome);
// The tool bars' fallback: a top-level menu item clicked with the real mouse.
bool MenuBarItemByMouse(AutomationState& state, const ItemRequest& request);

}  // namespace orba::automation
