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
  enum class Result {
    kDone,       // the work ran on the window's thread
    kWithdrawn,  // `giveUp` said so before it started
    kBusy,       // `busy` held for kBusyPatienceMs before it started
  };
  static constexpr int kBusyPatienceMs = 500;

  // Runs `work` on the thread of `window` and waits for it. While the work
  // has not started, `giveUp` is asked every 50 ms: true withdraws it (the
  // run stops). So is `busy` (when given): the window's thread waits
  // inside a long call and will not come to the work soon; the caller may
  // then do it itself. Work that has started always finishes first (a
  // dialog closes itself when the run stops). An exception of the work is
  // thrown again here, on the caller's thread.
  Result Run(HWND window, UINT message, std::function<void()> work, const std::function<bool()>& giveUp,
             const std::function<bool()>& busy = {});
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
