// Monitors by number: 0 is always the primary monitor, the others keep the
// system's order without it.
#pragma once

#include <cstdint>

#include "engine/automation/item_value.h"
#include "engine/automation/window_handle.h"

namespace orba::automation {

// MONITOR's items (the values of the script constants MON_X ... MON_NAME).
enum MonitorItem : int64_t {
  MON_X = 0,
  MON_Y = 1,
  MON_WIDTH = 2,
  MON_HEIGHT = 3,
  MON_PRIMARY = 4,
  MON_NAME = 5,
};

// System monitor index <-> monitor number, with the primary monitor's index
// (0 when none is marked primary).
int MonitorNumberOfIndex(int index, int primaryIndex);
int MonitorIndexOfNumber(int number, int primaryIndex);

// MONITOR (): how many monitors there are.
int64_t MonitorCount();
// MONITOR (number, item); FALSE for a monitor or item that does not exist.
ItemValue MonitorItemValue(int64_t number, int64_t item);
// The number of the monitor nearest to the window.
int64_t MonitorNumberOfWindow(WindowHandle window);

}  // namespace orba::automation
