// CLKITEM and CHKBTN: an item of another program's window found by its
// visible name and clicked, selected or checked, or its state reported.
// The ways of reaching it are tried in order: window messages kind by kind
// (buttons, lists, tabs, menus, tree views, list views, tool bars), then
// UI Automation, then Active Accessibility, as the kind bits allow.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/automation/automation_state.h"

namespace orba::automation {

struct ClickResult {
  bool checkMode = false;  // `value` is a state (-1: not found), else 1 or 0 (TRUE / FALSE)
  int64_t value = 0;
};

// CLKITEM (id, item, kind, check, n). The caller passes the defaults for
// omitted arguments: kind 0x80FF, check 1, n 0.
ClickResult ClickItem(AutomationState& state, int threadNumber, int64_t id, std::u16string_view item, int64_t kind,
                      int64_t check, int64_t n);

// CHKBTN (id, item, n, acc): the check state of a button, tree node or
// list-view row (1 checked, 0 not, 2 indeterminate; -1 when a button is
// disabled or nothing was found).
int64_t CheckButton(AutomationState& state, int threadNumber, int64_t id, std::u16string_view item, int64_t n,
                    int64_t acc);

}  // namespace orba::automation
