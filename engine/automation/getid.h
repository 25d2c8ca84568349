// GETID: the window ID of a window found by title and class, within the
// wait rules; -1 when none is found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/automation/automation_state.h"
#include "engine/automation/window_handle.h"

namespace orba::automation {

// `title` as the script gave it: NULL arrives as the one-character text
// U+0000 and searches for a window without title. Special titles
// ("__GET_ACTIVE_WIN__" and the others) are answered at once. `waitSeconds`:
// 0 the default wait, a positive limit, or a negative wait that lasts until
// the window appears or the script is stopped. A non-empty `childTitle`
// makes the result the matching descendant of the window found.
int64_t GetId(AutomationState& state, int threadNumber, std::u16string_view title, std::u16string_view classPrefix,
              double waitSeconds = 0, std::u16string_view childTitle = {});

// The window a special title names (0 when it names none or that window
// does not exist); false when `upperTitle` is no special title.
bool SpecialTitleWindow(AutomationState& state, int threadNumber, std::u16string_view upperTitle,
                        WindowHandle& window);

}  // namespace orba::automation
