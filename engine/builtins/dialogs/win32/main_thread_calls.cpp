/*
 * Queues work as shared Call records and posts one message per call. The caller then blocks on a
 * condition variable until the window's thread, inside RunWaiting, runs the call and marks it
 * done. Both sides change a Call's state only under lock_.
 */
#include "engine/builtins/dialogs/win32/main_thread_calls.h"

#include <chrono>
#include <optional>

namespace orba::builtins::dialogs {

MainThreadCalls::Result MainThreadCalls::Run(HWND window, UINT message, std::function<void()> work,
                                             const std::function<bool()>& giveUp, const std::function<bool()>& busy) {
  auto call = std::make_shared<Call>();
  call->work = std::move(work);
  {
    std::lock_guard lock(lock_);
    waiting_.push_back(call);
  }
  // When the post fails, the call stays queued but withdrawn, so RunWaiting skips it.
  if (!PostMessageW(window, message, 0, 0)) {
    std::lock_guard lock(lock_);
    call->state = Call::State::kWithdrawn;
    return Result::kWithdrawn;
  }
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> busySince;
  std::unique_lock lock(lock_);
  for (;;) {
    if (call->state == Call::State::kDone) {
      if (call->failure) std::rethrow_exception(call->failure);
      return Result::kDone;
    }
    if (call->state == Call::State::kWaiting) {
      if (giveUp()) {
        call->state = Call::State::kWithdrawn;
        return Result::kWithdrawn;
      }
      if (busy && busy()) {
        if (!busySince) busySince = Clock::now();
        // busy must hold at every poll for 500 ms; a single poll where it is false resets
        // busySince.
        if (Clock::now() - *busySince >= std::chrono::milliseconds(kBusyPatienceMs)) {
          call->state = Call::State::kWithdrawn;
          return Result::kBusy;
        }
      } else {
        busySince.reset();
      }
    }
    changed_.wait_for(lock, std::chrono::milliseconds(50));
  }
}

void MainThreadCalls::RunWaiting() {
  for (;;) {
    std::shared_ptr<Call> call;
    {
      std::lock_guard lock(lock_);
      if (waiting_.empty()) return;
      call = std::move(waiting_.front());
      waiting_.pop_front();
      // Calls withdrawn by their waiter are dropped here without running.
      if (call->state != Call::State::kWaiting) continue;
      call->state = Call::State::kRunning;
    }
    // The work may pump messages (a dialog): calls that arrive meanwhile run
    // nested, from the same message.
    try {
      call->work();
    } catch (...) {
      // The exception travels back to the waiting thread, which rethrows it from Run.
      call->failure = std::current_exception();
    }
    {
      std::lock_guard lock(lock_);
      call->state = Call::State::kDone;
    }
    // Each finished call wakes every waiter; each waiter checks only its own Call's state.
    changed_.notify_all();
  }
}

}  // namespace orba::builtins::dialogs
