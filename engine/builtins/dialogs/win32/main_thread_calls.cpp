#include "engine/builtins/dialogs/win32/main_thread_calls.h"

#include <chrono>

namespace orba::builtins::dialogs {

bool MainThreadCalls::Run(HWND window, UINT message, std::function<void()> work,
                          const std::function<bool()>& giveUp) {
  auto call = std::make_shared<Call>();
  call->work = std::move(work);
  {
    std::lock_guard lock(lock_);
    waiting_.push_back(call);
  }
  if (!PostMessageW(window, message, 0, 0)) {
    std::lock_guard lock(lock_);
    call->state = Call::State::kWithdrawn;
    return false;
  }
  std::unique_lock lock(lock_);
  for (;;) {
    if (call->state == Call::State::kDone) {
      if (call->failure) std::rethrow_exception(call->failure);
      return true;
    }
    if (call->state == Call::State::kWaiting && giveUp()) {
      call->state = Call::State::kWithdrawn;
      return false;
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
      if (call->state != Call::State::kWaiting) continue;
      call->state = Call::State::kRunning;
    }
    // The work may pump messages (a dialog): calls that arrive meanwhile run
    // nested, from the same message.
    try {
      call->work();
    } catch (...) {
      call->failure = std::current_exception();
    }
    {
      std::lock_guard lock(lock_);
      call->state = Call::State::kDone;
    }
    changed_.notify_all();
  }
}

}  // namespace orba::builtins::dialogs
