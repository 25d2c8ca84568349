// How long GETID keeps searching: a minimum number of attempts and a time
// limit, both of which must be used up before it gives up, chosen from the
// wait argument and, for the default wait, from whether the title is new to
// this thread and whether an action (EXEC, a click, a key) just happened.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/automation/automation_state.h"
#include "engine/automation/window_handle.h"

namespace orba::automation {

struct WaitPolicy {
  int minAttempts = 1;
  int64_t limitMs = 0;
  bool endless = false;  // a negative wait: search until found or stopped

  // A single attempt of at most 10 ms: one search, no repeat.
  bool SingleShot() const { return !endless && minAttempts == 1 && limitMs <= 10; }
  bool operator==(const WaitPolicy&) const = default;
};

// Seconds (fractions allowed) to whole milliseconds, truncated; a positive
// wait that truncates to 0 becomes 1 ms, a negative one stays negative
// (-1 ms at least).
int64_t WaitSecondsToMs(double seconds);

// The policy for `waitMs`. For the default wait (0) a title other than the
// thread's last searched one is remembered and gets the long policy (longer
// still after an action; the main thread then clears ActionHappened).
WaitPolicy ChooseWaitPolicy(AutomationState& state, int threadNumber, int64_t waitMs, const std::u16string& title);

// Repeats `find` under `policy` (two rounds of 10 ms sleep and message
// processing between attempts) until it yields a window, the policy is used
// up, or the engine (or this script thread) is told to stop. `attempts`
// receives the number of failed attempts before the result.
WindowHandle SearchUnderPolicy(AutomationState& state, int threadNumber, const WaitPolicy& policy,
                               const std::function<WindowHandle()>& find, int& attempts);

}  // namespace orba::automation
