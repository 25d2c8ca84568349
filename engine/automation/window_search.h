// Finding windows: the candidate filter that keeps the system's own windows
// and the desktop's housekeeping windows out of every search, and the
// searches built on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/automation/automation_state.h"
#include "engine/automation/title_match.h"
#include "engine/automation/window_handle.h"

namespace orba::automation {

// The descendants of `parent`, or all top-level windows when it is 0, in the
// system's order, that pass the candidate filter. Ends early (with what was
// found so far) when the engine is asked to stop.
std::vector<Candidate> CollectWindows(AutomationState& state, int threadNumber, WindowHandle parent);

// Top-level window by title and class (both upper-cased); 0 when none.
WindowHandle FindTopWindow(AutomationState& state, int threadNumber, std::u16string_view title,
                           std::u16string_view classPrefix);
// A top-level window of the process (see SelectProcessWindow); 0 when none.
WindowHandle FindProcessWindow(AutomationState& state, int threadNumber, uint32_t processId);
// A descendant of `parent` by title (upper-cased); 0 when none.
WindowHandle FindChildWindow(AutomationState& state, int threadNumber, WindowHandle parent,
                             std::u16string_view childTitle);

// The nearest ancestor that is a visible top-level window (or, with
// `stopAtMdiChild`, an MDI child); at most 100 steps up.
WindowHandle TopLevelOf(AutomationState& state, WindowHandle window, bool stopAtMdiChild);

// A window's title as searches see it: the engine's kept titles for its own
// windows; on a script thread nothing for the balloon windows (they belong to
// the main thread, which may be waiting for us).
std::u16string OwnWindowTitle(AutomationState& state, int threadNumber, WindowHandle window);

// Gives the window up to 8 seconds to answer the null message; true when it
// did not. The engine's own windows and the balloons are not asked.
bool WaitResponsive(AutomationState& state, WindowHandle window);

// True when the window answers the null message within `timeoutMs` (at
// once false for a window the system already considers hung). Calls that
// would wait for a window that does not answer use their asynchronous form.
bool WindowAnswers(WindowHandle window, int timeoutMs);

// True for the main balloon window and every thread's balloon window.
bool IsBalloonWindow(AutomationHost& host, WindowHandle window);

}  // namespace orba::automation
