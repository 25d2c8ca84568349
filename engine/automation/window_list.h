// GETALLWIN, IDTOHND and HNDTOID: lists of window IDs and the passage
// between IDs and raw window handles.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/automation/automation_state.h"

namespace orba::automation {

// The IDs of the descendants of the window `id` names (an ID or a raw
// handle), or of all top-level windows for 0, in the system's order, after
// the candidate filter. `ids` is emptied first; the result is their count,
// 0 for a non-zero argument that names no window.
int64_t GetAllWin(AutomationState& state, int threadNumber, int64_t id, std::vector<int64_t>& ids);

// The window handle of an ID as a number (ID 0: the foreground window);
// 0 when there is none.
uint64_t IdToHnd(AutomationState& state, int64_t id);
// The ID of a raw window handle (registered when new); -1 when the number
// is no window.
int64_t HndToId(AutomationState& state, uint64_t handle);

}  // namespace orba::automation
