// Sliders: read by the control's own messages (or, for a window's scroll
// bar, by its scroll information); moved by message and then by arrow keys
// or line-scroll messages one step at a time, so the program follows every
// step as if the user had made it.
#include "engine/automation/controls/sliders.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

#include "engine/automation/accessibility_paths.h"
#include "engine/automation/controls/click_options.h"
#include "engine/automation/controls/control_collection.h"
#include "engine/automation/controls/control_input.h"
#include "engine/automation/controls/control_link.h"
#include "engine/automation/foreground.h"
#include "engine/automation/window_search.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

// Combined into the request's kind when the slider is handled through UI Automation.
constexpr int64_t kSliderKind = 0x100000;

// Three kinds: track-bar controls read by their own messages, scroll-bar controls (SB_CTL), and a
// window's own scroll bars.
enum class SliderType { kTrackBar, kScrollControl, kWindowBar };

struct Slider {
  WindowHandle handle = 0;
  SliderType type = SliderType::kTrackBar;
  int bar = SB_CTL;  // for window bars: SB_HORZ or SB_VERT
  bool vertical = false;
};

struct Reading {
  int64_t min = 0, max = 0, page = 0, pos = 0;
};

// A negative n also counts disabled sliders. Zero means the first one, and the sign is then
// dropped. For example, -2 picks the second slider, counting disabled ones, and an n beyond the
// list fails.
bool FindSlider(AutomationState& state, WindowHandle window, int64_t n, Slider& slider) {
  const ControlList sliders = CollectControls(state, window, kinds::kSliders, n < 0);
  n = n == 0 ? 1 : std::llabs(n);
  if (n > static_cast<int64_t>(sliders.size())) return false;
  const ControlEntry& entry = sliders[static_cast<size_t>(n - 1)];
  slider.handle = entry.handle;
  const LONG_PTR style = GetWindowLongPtrW(H(entry.handle), GWL_STYLE);
  // Entries for a window's own bars are recognised by their class. Classes containing "TRACKBAR"
  // are track bars, and anything else is treated as a scroll-bar control.
  if (entry.cls == kHScrollEntry || entry.cls == kVScrollEntry) {
    slider.type = SliderType::kWindowBar;
    slider.vertical = entry.cls == kVScrollEntry;
    slider.bar = slider.vertical ? SB_VERT : SB_HORZ;
  } else if (entry.cls.find(u"TRACKBAR") != std::u16string::npos) {
    slider.type = SliderType::kTrackBar;
    slider.vertical = (style & TBS_VERT) != 0;
  } else {
    slider.type = SliderType::kScrollControl;
    slider.vertical = (style & SBS_VERT) != 0;
  }
  return true;
}

// Track bars are read by their own messages. Everything else is read through GetScrollInfo on
// `bar`, and all values stay 0 if that fails.
Reading Read(const Slider& slider) {
  Reading r;
  if (slider.type == SliderType::kTrackBar) {
    ControlLink link(slider.handle);
    r.min = link.Send(TBM_GETRANGEMIN);
    r.max = link.Send(TBM_GETRANGEMAX);
    r.page = link.Send(TBM_GETPAGESIZE);
    r.pos = link.Send(TBM_GETPOS);
    return r;
  }
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  if (GetScrollInfo(H(slider.handle), slider.bar, &info)) {
    r.min = info.nMin;
    r.max = info.nMax;
    r.page = info.nPage;
    r.pos = info.nPos;
  }
  return r;
}

// The slider's rectangle in the client coordinates of `window`.
RECT Bounds(WindowHandle window, const Slider& slider) {
  RECT r{};
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  // A window's scroll bar; where the system cannot say, the window's rectangle.
  if (slider.type == SliderType::kWindowBar &&
      GetScrollBarInfo(H(slider.handle), slider.vertical ? OBJID_VSCROLL : OBJID_HSCROLL, &info))
    r = info.rcScrollBar;
  else
    GetWindowRect(H(slider.handle), &r);
  // Both corners are mapped from screen coordinates to the client area of `window`.
  MapWindowPoints(nullptr, H(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int64_t Item(WindowHandle window, const Slider& slider, int64_t item) {
  if (item >= kSliderX && item <= kSliderY2) {
    const RECT r = Bounds(window, slider);
    const LONG values[] = {r.left, r.top, r.right, r.bottom};
    // item - kSliderX picks left, top, right and bottom in turn. Any item not handled here returns
    // the position.
    return values[item - kSliderX];
  }
  const Reading r = Read(slider);
  switch (item) {
    case kSliderMin: return r.min;
    case kSliderMax: return r.max;
    case kSliderPage: return r.page;
    case kSliderBar: return slider.vertical ? 1 : 0;
    default: return r.pos;
  }
}

void MoveControl(AutomationState& state, WindowHandle window, const Slider& slider, int64_t value, int64_t options) {
  if (!(options & clk::kBack)) ForceForeground(state, window, false);
  // A value beyond the range can only be approached to its end.
  const Reading range = Read(slider);
  // The range is only applied when it is ordered. For example, with a range of 0..10, a value of
  // 15 becomes 10.
  if (range.max >= range.min) value = std::clamp(value, range.min, range.max);
  ControlLink link(slider.handle);
  if (slider.type == SliderType::kTrackBar) link.Send(TBM_SETPOS, TRUE, static_cast<LPARAM>(value));
  else link.Send(SBM_SETPOS, static_cast<WPARAM>(value), TRUE);
  const Reading set = Read(slider);
  NudgeSelection(state, window, slider.handle, slider.vertical, set.pos > set.min, options);
  int64_t pos = Read(slider).pos;
  // The number of key presses is capped at the distance left, so a control that ignores the keys
  // cannot loop for ever. Keys are sent only while the position read back still differs from the
  // value.
  const int64_t distance = std::llabs(value - pos);
  for (int64_t sent = 0; pos != value && sent < distance && link.answers(); ++sent) {
    const int key = value > pos ? (slider.vertical ? VK_DOWN : VK_RIGHT) : (slider.vertical ? VK_UP : VK_LEFT);
    SendKeyTo(state, window, slider.handle, key, options);
    pos = Read(slider).pos;
  }
}

void MoveWindowBar(const Slider& slider, int64_t value) {
  const Reading r = Read(slider);
  value = std::clamp(value, r.min, r.max);
  ControlLink link(slider.handle);
  const UINT message = slider.vertical ? WM_VSCROLL : WM_HSCROLL;
  int64_t pos = r.pos;
  // Window bars are moved only by line-scroll messages, at most max - min + 1 of them. For
  // example, with a range of 0..100, position 40 and value 43, three SB_LINEDOWN messages are sent
  // if each moves one line.
  for (int64_t step = 0; pos != value && step < r.max - r.min + 1 && link.answers(); ++step) {
    link.Send(message, value > pos ? SB_LINEDOWN : SB_LINEUP, 0);
    pos = Read(slider).pos;
  }
}

// n = 0 means the first slider. `check` carries either the item to read or the value to set.
AccessibleRequest SliderRequest(int threadNumber, WindowHandle window, int64_t n, bool foreground, int64_t check) {
  return AccessibleRequest{threadNumber, window, {}, kSliderKind | (foreground ? 0 : clk::kBack), check,
                           n == 0 ? 1 : n};
}

}  // namespace

int64_t GetSlider(AutomationState& state, int threadNumber, int64_t id, int64_t n, int64_t item, bool foreground) {
  BeginControlOperation();
  const WindowHandle window = state.ids().ResolveWindow(id);
  // An unknown window or a missing slider reads as 0.
  if (!window) return 0;
  if (NeedsUiAutomation(window)) {
    int64_t value = 0;
    return state.accessibility().UiaFindItem(state, SliderRequest(threadNumber, window, n, foreground, item), value)
               ? value
               : 0;
  }
  Slider slider;
  if (!FindSlider(state, window, n, slider)) return 0;
  if (foreground) ForceForeground(state, window, false);
  return Item(window, slider, item);
}

SetSliderResult SetSlider(AutomationState& state, int threadNumber, int64_t id, int64_t value, int64_t n,
                          bool foreground) {
  BeginControlOperation();
  // This special value turns the call into a read of the position, flagged in the result's first
  // field.
  if (value == kGetSliderPosition) return {true, GetSlider(state, threadNumber, id, n, kSliderPos, foreground)};
  const WindowHandle window = state.ids().ResolveWindow(id);
  if (!window) return {};
  if (NeedsUiAutomation(window)) {
    int64_t result = 0;
    return {false, state.accessibility().UiaFindItem(state, SliderRequest(threadNumber, window, n, foreground, value),
                                                     result)
                       ? 1
                       : 0};
  }
  Slider slider;
  if (!FindSlider(state, window, n, slider)) return {};
  WaitResponsive(state, window);
  // Window bars are moved without bringing the window to the foreground. Other sliders come to the
  // front unless the call is in the background.
  if (slider.type == SliderType::kWindowBar) MoveWindowBar(slider, value);
  else MoveControl(state, window, slider, value, foreground ? 0 : clk::kBack);
  PumpFor(state.host(), 4);
  return {false, 1};
}

}  // namespace orba::automation
