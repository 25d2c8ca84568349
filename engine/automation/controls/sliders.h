// GETSLIDER and SETSLIDER: track bars, scroll-bar controls and the scroll
// bars of windows (the scroll-bar entries of the control collection), the
// n-th in screen order.
#pragma once

#include <cstdint>

#include "engine/automation/automation_state.h"

namespace orba::automation {

// GETSLIDER's items (SLD_POS ... SLD_Y2); any other item reads the position.
enum SliderItem : int64_t {
  kSliderPos = 0,
  kSliderMin = 1,
  kSliderMax = 2,
  kSliderPage = 3,
  kSliderBar = 4,  // 1 for a vertical bar
  kSliderX = 5,    // the rectangle in the window's client coordinates
  kSliderY = 6,
  kSliderX2 = 7,
  kSliderY2 = 8,
};

// SETSLIDER's value that asks for the position instead (GET_SLIDER).
inline constexpr int64_t kGetSliderPosition = -10000000;

// GETSLIDER (id, n, item, foreground): 0 when there is no such slider.
int64_t GetSlider(AutomationState& state, int threadNumber, int64_t id, int64_t n, int64_t item, bool foreground);

struct SetSliderResult {
  bool position = false;  // `value` is the slider's position (GET_SLIDER), else 1 or 0 (TRUE / FALSE)
  int64_t value = 0;
};
// SETSLIDER (id, value, n, foreground).
SetSliderResult SetSlider(AutomationState& state, int threadNumber, int64_t id, int64_t value, int64_t n,
                          bool foreground);

}  // namespace orba::automation
