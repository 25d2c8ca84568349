// CreThread: one script thread started by the THREAD statement. It owns the
// activation its creator bound (the function's frame with the arguments)
// and its own ThreadState (statement kinds, compiled statements, caches),
// so nothing of it is shared with other script threads but the engine's
// stores, which guard themselves.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "engine/lang/run/activation.h"
#include "engine/lang/run/engine.h"

namespace orba::platform {
struct ThreadHandle;
}

namespace orba::lang {

class CreThread {
 public:
  // Stack of a worker: enough for kWorkerCallDepth nested user functions.
  static constexpr size_t kStackBytes = size_t{256} << 20;
  static constexpr int kWorkerCallDepth = 5000;

  CreThread(TUScript& engine, int slot, std::unique_ptr<Activation> activation, std::vector<int> kinds,
            size_t programSize);
  // Waits for the system thread (it must have been told to stop, or have
  // finished).
  ~CreThread();
  CreThread(const CreThread&) = delete;
  CreThread& operator=(const CreThread&) = delete;

  // Starts the system thread. False when none could be made.
  bool Start();
  int Slot() const { return slot_; }
  // Set once the worker runs its function's statements.
  bool Running() const { return running_.load(std::memory_order_acquire); }
  // Set as the worker's last action: its slot may be reused.
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  // CTRLTRD's word for this worker (a ThreadControl).
  std::atomic<int>& Control() { return state_.control; }

 private:
  friend class TUScript;
  void Main();

  TUScript& engine_;
  const int slot_;
  std::unique_ptr<Activation> activation_;
  ThreadState state_;
  std::atomic<bool> running_{false};
  std::atomic<bool> finished_{false};
  platform::ThreadHandle* handle_ = nullptr;
};

}  // namespace orba::lang
