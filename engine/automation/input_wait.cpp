#include "engine/automation/input_wait.h"

#include <algorithm>
#include <climits>

namespace orba::automation {
namespace {

// Far beyond any wait a script means; keeps the arithmetic exact. A wait
// this long still ends at once on a stop request (ScriptSleep checks it).
constexpr int64_t kLongest = int64_t{1} << 40;

void Sleep(AutomationHost& host, int64_t ms) {
  host.ScriptSleep(static_cast<int>(std::min<int64_t>(ms, INT32_MAX)));
}

}  // namespace

void InputWait(AutomationState& state, int threadNumber, int64_t waitMs, int nearMissMs) {
  AutomationHost& host = state.host();
  waitMs = std::clamp<int64_t>(waitMs, -kLongest, kLongest);
  if (!IsMainThread(threadNumber)) {
    if (waitMs > 0) Sleep(host, waitMs);
    return;
  }
  // The idle time counts up to 999 ms, as the engine measures it.
  const int64_t since = static_cast<int64_t>(std::min<uint64_t>(host.MsSinceLastBuiltin(), 999));
  const int64_t remainder = waitMs - since;
  if (remainder > 0) Sleep(host, remainder);
  else if (remainder >= -9) Sleep(host, nearMissMs);
}

void FullWait(AutomationState& state, int64_t waitMs, int minimumMs) {
  Sleep(state.host(), std::clamp<int64_t>(waitMs, minimumMs, kLongest));
}

}  // namespace orba::automation
