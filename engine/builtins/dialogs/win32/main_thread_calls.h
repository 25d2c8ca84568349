// The synchronous hand-off of window work from a script thread to the main
// thread: all windows belong to the thread that runs the main script, so a
// worker's MSGBOX (and every other window operation) is queued for it, run
// there the next time it processes messages (at its next statement, in any
// wait, inside its own dialogs) and waited for.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace orba::builtins::dialogs {

class MainThreadCalls {
 public:
  // Runs `work` on the thread of `window` and waits for it. While the work
  // has not started, `giveUp` is asked every 50 ms: true withdraws it (the
  // run stops) and Run returns false. Work that has started always
  // finishes first (a dialog closes itself when the run stops). An
  // exception of the work is thrown again here, on the caller's thread.
  bool Run(HWND window, UINT message, std::function<void()> work, const std::function<bool()>& giveUp);
  // On the window's thread, for `message`: runs what waits.
  void RunWaiting();

 private:
  struct Call {
    std::function<void()> work;
    std::exception_ptr failure;
    enum class State { kWaiting, kRunning, kDone, kWithdrawn } state = State::kWaiting;
  };
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Call>> waiting_;
};

}  // namespace orba::builtins::dialogs
