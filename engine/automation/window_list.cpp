/*
 * Script built-ins that turn window enumeration and handle lookups into table IDs, and register
 * every window they hand back as an ID.
 */
#include "engine/automation/window_list.h"

#include <windows.h>

#include "engine/automation/window_search.h"

namespace orba::automation {
namespace {

bool IsWindowNumber(uint64_t number) {
  return number != 0 && IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(number)));
}

}  // namespace

int64_t GetAllWin(AutomationState& state, int threadNumber, int64_t id, std::vector<int64_t>& ids) {
  ids.clear();
  // With refuseForeground, ID 0 gives null, so 0 enumerates the top-level windows; an ID not in
  // the table is then tried as a raw handle.
  WindowHandle parent = state.ids().WindowOfId(id, true);
  if (!parent && id >= 0 && IsWindowNumber(static_cast<uint64_t>(id))) parent = static_cast<WindowHandle>(id);
  if (id != 0 && !parent) return 0;
  // Each kept window is registered, so windows not seen before get new IDs appended to the table.
  for (const Candidate& c : CollectWindows(state, threadNumber, parent))
    ids.push_back(state.ids().RegisterWindow(c.handle));
  return static_cast<int64_t>(ids.size());
}

uint64_t IdToHnd(AutomationState& state, int64_t id) { return state.ids().WindowOfId(id, false); }

int64_t HndToId(AutomationState& state, uint64_t handle) {
  if (!IsWindowNumber(handle)) return -1;
  return state.ids().RegisterWindow(static_cast<WindowHandle>(handle));
}

}  // namespace orba::automation
