/*
 * Implements the visible top-level window cache and AutomationState's run resets. Under its lock,
 * the cache enumerates visible top windows into a sorted handle list at most once a second and
 * answers membership by binary search.
 */
#include "engine/automation/automation_state.h"

#include <windows.h>

#include <algorithm>

namespace orba::automation {
namespace {

BOOL CALLBACK CollectVisible(HWND window, LPARAM list) {
  if (IsWindowVisible(window))
    reinterpret_cast<std::vector<WindowHandle>*>(list)->push_back(reinterpret_cast<WindowHandle>(window));
  // Returning TRUE keeps the enumeration going over all top windows.
  return TRUE;
}

}  // namespace

bool VisibleTopCache::Contains(WindowHandle window, uint64_t nowMs) {
  std::lock_guard<std::mutex> guard(lock_);
  // Taken at 5000 ms, the list is kept at 6000 and taken again at 6001.
  if (!taken_ || nowMs - takenAtMs_ > 1000) {
    handles_.clear();
    EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&handles_));
    // Sorted so binary_search can answer Contains.
    std::sort(handles_.begin(), handles_.end());
    takenAtMs_ = nowMs;
    taken_ = true;
  }
  return std::binary_search(handles_.begin(), handles_.end(), window);
}

void VisibleTopCache::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  handles_.clear();
  taken_ = false;
}

void AutomationState::ResetForRun() {
  ids_.Clear();
  visibleTops_.Clear();
}

void AutomationState::ClearSearchMemory() {
  // Only the titles are cleared; the other per-thread fields keep their values.
  for (ThreadRecord& record : threads_) record.lastSearchedTitle.clear();
  actionHappened_.store(false);
}

}  // namespace orba::automation
