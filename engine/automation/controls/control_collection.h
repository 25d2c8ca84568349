// The controls of a window by kind, in screen order (top to bottom, then
// left to right): what CLKITEM, GETSTR, GETITEM and the slider functions
// count when a script says "the n-th list" or "the second button named
// OK". Kinds are bits of one mask; a control's kind comes from its real
// class (the system's base class of a super-classed control).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/automation/automation_state.h"
#include "engine/automation/window_handle.h"

namespace orba::automation {

// Bits of the kind mask.
namespace kinds {
inline constexpr uint32_t kButtons = 0x1;       // "BUTTON", "BTN", "CHECKBOX", "3STATE"
inline constexpr uint32_t kLists = 0x2;         // list boxes, combo boxes, colour boxes
inline constexpr uint32_t kTabs = 0x8;          // "TABCONTROL", "PAGECONTROL"
inline constexpr uint32_t kTrees = 0x10;        // "TREEVIEW"
inline constexpr uint32_t kListViews = 0x20;    // "LISTVIEW"
inline constexpr uint32_t kToolbars = 0x40;     // "TOOLBAR"
inline constexpr uint32_t kSurfaces = 0x8000;   // surfaces the accessibility paths search
inline constexpr uint32_t kEdits = 0x20000;     // edits, date-time pickers
inline constexpr uint32_t kStatics = 0x40000;   // static texts and status bars
inline constexpr uint32_t kStatusBars = 0x80000;
inline constexpr uint32_t kSliders = 0x100000;  // track bars, scroll bars, and the scroll bars of windows
inline constexpr uint32_t kEvery = 0x200000;
inline constexpr uint32_t kWithDisabled = 0x4000000;
// Any of these in the mask lets disabled controls in.
inline constexpr uint32_t kDisabledAllowed = 0xC208000;
}  // namespace kinds

// The class names of the scroll-bar entries that stand for a window's own
// horizontal or vertical scroll bar (the handle is that window's).
inline constexpr std::u16string_view kHScrollEntry = u"WS_HSCROLL";
inline constexpr std::u16string_view kVScrollEntry = u"WS_VSCROLL";

struct ControlEntry {
  WindowHandle handle = 0;
  std::u16string cls;  // real class, trimmed and upper-cased, or a scroll-bar entry name
  int64_t key = 0;     // the screen-order key
};
using ControlList = std::vector<ControlEntry>;

// The descendants of `window` whose class fits `mask`, visible (or, in a
// hidden window, with the visible style), enabled unless
// `includeDisabled` or the mask lets disabled ones in, in screen order.
// With kSliders, every such control with a scroll-bar style and then the
// window itself add scroll-bar entries after the real controls.
ControlList CollectControls(AutomationState& state, WindowHandle window, uint32_t mask, bool includeDisabled);

// The n-th (1-based) control of the list, or 0.
WindowHandle NthControl(const ControlList& controls, int64_t n);

// Whether a real class name (trimmed, upper-cased) is of a kind in `mask`
// (all kinds but the accessible surfaces, which depend on more than the
// class).
bool ClassFitsMask(std::u16string_view cls, uint32_t mask);

// The real class of a window, trimmed and upper-cased.
std::u16string RealClassOf(WindowHandle window);

}  // namespace orba::automation
