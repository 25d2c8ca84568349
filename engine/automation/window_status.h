// STATUS: one property of a window.
#pragma once

#include <cstdint>

#include "engine/automation/automation_state.h"
#include "engine/automation/item_value.h"

namespace orba::automation {

// STATUS's items (the values of the script constants ST_X ... ST_JAVA).
enum StatusItem : int64_t {
  ST_X = 1,
  ST_Y = 2,
  ST_WIDTH = 3,
  ST_HEIGHT = 4,
  ST_CLX = 5,
  ST_CLY = 6,
  ST_CLWIDTH = 7,
  ST_CLHEIGHT = 8,
  ST_TITLE = 9,
  ST_ICON = 10,
  ST_MAXIMIZED = 11,
  ST_VISIBLE = 12,
  ST_ACTIVE = 13,
  ST_CLASS = 14,
  ST_BUSY = 15,
  ST_PARENT = 16,
  ST_PATH = 17,
  ST_PROCESS = 18,
  ST_WIN64 = 19,
  ST_MONITOR = 20,
  ST_ISID = 21,
  ST_JAVA = 22,
};

// The texts ST_JAVA gives besides TRUE and FALSE.
inline constexpr char16_t kJavaBridgeMissing[] = u"Not Found: WindowsAccessBridge.DLL";
inline constexpr char16_t kJavaContextMissing[] = u"NG: GetAccessibleContextFromHWND()";

// The item of the window `id` names (0: the foreground window). A window
// that does not exist gives FALSE for the yes/no items, 0 for the numbers,
// empty texts and -1 for the parent; an unknown item gives FALSE.
ItemValue Status(AutomationState& state, int threadNumber, int64_t id, int64_t item);

// The full path of the program that runs the process; empty when it cannot
// be read.
std::u16string ProcessImagePath(uint32_t processId);

}  // namespace orba::automation
