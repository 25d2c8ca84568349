// The kind and option bits of CLKITEM and CHKBTN (the values of the script
// constants CLK_BTN ... CLK_UIA and CHK_BTN ...).
#pragma once

#include <cstdint>

namespace orba::automation::clk {

inline constexpr int64_t kButtons = 0x1;
inline constexpr int64_t kLists = 0x2;
inline constexpr int64_t kMenus = 0x4;
inline constexpr int64_t kTabs = 0x8;
inline constexpr int64_t kTrees = 0x10;
inline constexpr int64_t kListViews = 0x20;
inline constexpr int64_t kToolbars = 0x40;
inline constexpr int64_t kLinks = 0x80;
inline constexpr int64_t kShort = 0x100;       // partial names, not trimmed
inline constexpr int64_t kBack = 0x200;        // no activation, no focus change
inline constexpr int64_t kMouseMove = 0x400;   // the cursor goes onto the item
inline constexpr int64_t kLeftClick = 0x800;   // clicks delivered as mouse messages
inline constexpr int64_t kRightClick = 0x1000;
inline constexpr int64_t kDoubleClick = 0x2000;
inline constexpr int64_t kOfThis = 0x4000;     // lists: n counts entries, not list controls
inline constexpr int64_t kAcc = 0x8000;        // the accessibility path is allowed
inline constexpr int64_t kFromLast = 0x10000;
inline constexpr int64_t kContinue = 0x2000000;
inline constexpr int64_t kCheckMode = 0x8000000;  // report the state instead of acting
inline constexpr int64_t kSecondRule = 0x10000000;
inline constexpr int64_t kApi = 0x20000000;    // window messages only
inline constexpr int64_t kUia = 0x40000000;    // UI Automation only

inline constexpr int64_t kItemKinds = 0xFF;
inline constexpr int64_t kEveryKind = 0x80FF;  // every item kind, with the accessibility path
inline constexpr int64_t kClicks = kLeftClick | kRightClick | kDoubleClick;
inline constexpr int64_t kMouse = kMouseMove | kClicks;

}  // namespace orba::automation::clk
