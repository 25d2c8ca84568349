// GETSTR, SENDSTR, GETITEM, GETSLCTLST and GETCTLHND: reading and writing
// the texts of other programs' controls, listing their items, and the
// handles of controls and menus. Missing windows, controls and items give
// nothing (EMPTY), 0 or an empty list; no error reaches the script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/automation/automation_state.h"

namespace orba::automation {

// GETSTR's and SENDSTR's text kinds (STR_EDIT ... STR_ACC_CELL).
enum TextKind : int64_t {
  kStrEdit = 0,
  kStrStatic = 1,
  kStrStatus = 2,
  kStrAccEdit = 3,
  kStrAccStatic = 4,
  kStrAccCell = 5,
};

// GETITEM's item kinds (ITM_BTN ... ITM_ACCTXT2).
namespace itm {
inline constexpr int64_t kButtons = 0x1, kLists = 0x2, kMenus = 0x4, kTabs = 0x8, kTrees = 0x10, kListViews = 0x20,
                         kToolbars = 0x40, kLinks = 0x80, kBack = 0x200, kFromLast = 0x10000, kEdits = 0x20000,
                         kStatics = 0x40000, kStatusBars = 0x80000, kAccClickable = 0x400000,
                         kAccTexts = 0x800000, kAccEdits = 0x1000000, kAccKinds = 0x1C00000,
                         kSecondRule = 0x10000000;
}  // namespace itm

// GETSTR (id, n, kind, mouse): ID 0 reads the clipboard. Nothing (EMPTY)
// when there is no such window or control.
std::optional<std::u16string> GetStr(AutomationState& state, int threadNumber, int64_t id, int64_t n, int64_t kind,
                                     bool mouse);

// SENDSTR (id, text, n, mode, acc): ID 0 writes the clipboard. Modes: 0
// append, 1 replace, 2 type character by character.
void SendStr(AutomationState& state, int threadNumber, int64_t id, std::u16string_view text, int64_t n, int64_t mode,
             int64_t acc);

// GETITEM (id, kind, n, column, enabledOnly, accMax): the item names go to
// `items` (emptied first); the result is their count.
int64_t GetItem(AutomationState& state, int threadNumber, int64_t id, int64_t kind, int64_t n, int64_t column,
                bool enabledOnly, int64_t accMax, std::vector<std::u16string>& items);

// GETSLCTLST (id, n, column): the selected entries of the n-th list, tree
// or list view; nothing when there is none.
std::optional<std::u16string> GetSelectedItems(AutomationState& state, int threadNumber, int64_t id, int64_t n,
                                               int64_t column);

// GETCTLHND (id, item, n): the window's menu ("__GET_MENU_HND__"), system
// menu ("__GET_SYSMENU_HND__"), the n-th button titled `item`, or the n-th
// control of class `item`; 0 when none.
uint64_t GetCtlHnd(AutomationState& state, int threadNumber, int64_t id, std::u16string_view item, int64_t n);

}  // namespace orba::automation
