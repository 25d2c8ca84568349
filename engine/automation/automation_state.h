// Everything the window automation keeps for one interpreter engine: the
// window ID table, the cache of visible top-level windows, the per-thread
// records and the ActionHappened flag. The engine owns one and hands it with
// the calling thread's number to every automation function.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/automation/accessibility_paths.h"
#include "engine/automation/automation_host.h"
#include "engine/automation/input_state.h"
#include "engine/automation/window_handle.h"
#include "engine/automation/window_id_table.h"

namespace orba::automation {

// The handles of all visible top-level windows, taken again when the copy is
// older than one second. Its own lock, held for the lookup only.
class VisibleTopCache {
 public:
  bool Contains(WindowHandle window, uint64_t nowMs);
  void Clear();

 private:
  std::mutex lock_;
  std::vector<WindowHandle> handles_;  // sorted
  uint64_t takenAtMs_ = 0;
  bool taken_ = false;
};

// Per script thread (main script and each THREAD slot); only that thread
// touches its record.
struct ThreadRecord {
  std::u16string lastSearchedTitle;  // GETID's default wait compares with it
  int64_t lastGetIdResult = -1;      // ACW (0, ...) acts on it
  int mouseOriginOffsetX = 0;        // written by ACW, read by the mouse functions
  int mouseOriginOffsetY = 0;
  // MOUSEORG: the origin window (an ID, or in direct mode the raw handle;
  // 0 for the screen), its mode (2 direct, > 0 client area, else the visible
  // frame) and the option (foreground or background capture), kept as given.
  int64_t mouseOriginWindow = 0;
  int64_t mouseOriginMode = 0;
  int64_t mouseOriginOption = 0;
};

class AutomationState {
 public:
  explicit AutomationState(AutomationHost& host) : host_(host) {}
  AutomationState(const AutomationState&) = delete;
  AutomationState& operator=(const AutomationState&) = delete;

  AutomationHost& host() { return host_; }
  WindowIdTable& ids() { return ids_; }
  VisibleTopCache& visibleTops() { return visibleTops_; }
  // The keyboard and mouse functions' engine-wide state.
  InputState& input() { return input_; }
  // threadNumber 0 (main) to 64.
  ThreadRecord& thread(int threadNumber) { return threads_.at(static_cast<size_t>(threadNumber)); }
  // The accessibility paths of the control functions (none found until
  // a working set is installed).
  AccessibilityPaths& accessibility() { return *accessibility_; }
  void setAccessibility(std::unique_ptr<AccessibilityPaths> paths) { accessibility_ = std::move(paths); }

  // Set by EXEC, the input functions and anything else that may make a new
  // window appear: the next default wait of GETID is longer.
  bool actionHappened() const { return actionHappened_.load(); }
  void setActionHappened(bool on) { actionHappened_.store(on); }

  // Start and end of a run: the ID table and the cache are emptied.
  void ResetForRun();
  // Start of a run: the last searched titles and ActionHappened are forgotten.
  void ClearSearchMemory();

 private:
  AutomationHost& host_;
  WindowIdTable ids_;
  VisibleTopCache visibleTops_;
  std::array<ThreadRecord, kThreadNumbers> threads_;
  std::atomic<bool> actionHappened_{false};
  InputState input_;
  std::unique_ptr<AccessibilityPaths> accessibility_ = std::make_unique<AccessibilityPaths>();
};

}  // namespace orba::automation
