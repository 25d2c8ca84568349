/*
 * Turns the GETID wait argument into a search policy and runs repeated searches under it;
 * ChooseWaitPolicy keeps each thread's last searched title.
 */
#include "engine/automation/getid_wait.h"

#include <cmath>

namespace orba::automation {

int64_t WaitSecondsToMs(double seconds) {
  // NaN counts as the default wait. Examples: 2.5 s gives 2500, 0.0004 s truncates to 0 and
  // becomes 1, and -0.0004 s becomes -1.
  if (std::isnan(seconds)) return 0;
  // Far beyond any real wait; keeps the conversion defined for absurd input.
  constexpr double kLimit = 9.0e15;
  double ms = std::trunc(seconds * 1000.0);
  if (ms > kLimit) ms = kLimit;
  if (ms < -kLimit) ms = -kLimit;
  auto whole = static_cast<int64_t>(ms);
  if (seconds > 0 && whole == 0) whole = 1;
  if (seconds < 0 && whole == 0) whole = -1;  // still the endless wait it asked for
  return whole;
}

WaitPolicy ChooseWaitPolicy(AutomationState& state, int threadNumber, int64_t waitMs, const std::u16string& title) {
  if (waitMs < 0) return {10, 0, true};
  if (waitMs > 0) return {1, waitMs, false};
  ThreadRecord& record = state.thread(threadNumber);
  // The same title again gets at least 10 attempts and 100 ms.
  if (title == record.lastSearchedTitle) return {10, 100, false};
  record.lastSearchedTitle = title;
  WaitPolicy policy = state.actionHappened() ? WaitPolicy{40, 8000, false} : WaitPolicy{20, 800, false};
  if (IsMainThread(threadNumber)) state.setActionHappened(false);
  return policy;
}

WindowHandle SearchUnderPolicy(AutomationState& state, int threadNumber, const WaitPolicy& policy,
                               const std::function<WindowHandle()>& find, int& attempts) {
  AutomationHost& host = state.host();
  const uint64_t start = host.NowMs();
  attempts = 0;
  for (;;) {
    // Gives up only when both the attempt count and the time limit are used up; {20, 800} means at
    // least 20 attempts and 800 ms.
    if (!policy.endless && attempts >= policy.minAttempts &&
        static_cast<int64_t>(host.NowMs() - start) >= policy.limitMs)
      return 0;
    if (host.StopRequested()) return 0;
    if (!IsMainThread(threadNumber) && host.ThreadEnding(threadNumber)) return 0;
    WindowHandle found = find();
    if (found) return found;
    if (host.StopRequested() || policy.SingleShot()) return 0;
    for (int round = 0; round < 2; ++round) {
      host.SleepMs(10);
      host.ProcessMessages();
    }
    ++attempts;
    // Wraps to 1 rather than 0, so the count stays bounded yet still shows that attempts failed.
    if (policy.endless && attempts > 99999) attempts = 1;
  }
}

}  // namespace orba::automation
