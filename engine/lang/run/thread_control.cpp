// Control of running script code from outside its own flow: CTRLTRD's
// suspend, resume, quit and priority for a worker, the wait a suspended
// worker makes before its next statement, and the entry through which the
// message pump runs a handler function (hot keys, COM events) nested in the
// main script.
#include "engine/lang/run/script_threads.h"
#include "engine/platform/platform.h"
#include "engine/platform/process.h"

namespace orba::lang {
namespace {

// A suspended worker looks at its control word this often.
constexpr int kSuspendedPollMs = 50;

constexpr int64_t kSuspend = 1;
constexpr int64_t kQuit = 2;
constexpr int64_t kResume = 3;
constexpr int64_t kFirstPriority = 10;  // TRD_IDLE
constexpr int64_t kLastPriority = 15;   // TRD_HIGHEST

}  // namespace

void TUScript::ControlThread(int64_t slot, int64_t command) {
  if (slot < 0 || slot >= kMaxScriptThreads) return;
  std::lock_guard lock(threadSlotLock_);
  const std::shared_ptr<CreThread>& worker = threadSlots_[static_cast<size_t>(slot)];
  if (!worker || worker->Finished()) return;
  switch (command) {
    case kSuspend: worker->Control().store(kThreadSuspended); break;
    case kQuit: worker->Control().store(kThreadQuit); break;
    case kResume: worker->Control().store(kThreadRuns); break;
    default:
      if (command >= kFirstPriority && command <= kLastPriority) {
        platform::SetThreadPriority(worker->handle_,
                                    static_cast<platform::ThreadPriority>(command - kFirstPriority));
      }
      break;
  }
}

bool TUScript::ThreadMustEnd(int threadNumber) {
  if (Stopped() || stopRequest_.load(std::memory_order_relaxed)) return true;
  if (threadNumber < 1 || threadNumber > kMaxScriptThreads) return false;
  std::lock_guard lock(threadSlotLock_);
  const std::shared_ptr<CreThread>& worker = threadSlots_[static_cast<size_t>(threadNumber - 1)];
  return worker && worker->Control().load(std::memory_order_relaxed) == kThreadQuit;
}

void TUScript::WaitWhileSuspended(ThreadState& thread) {
  // FINALLY parts that run for a quit or a stop under OPTION OPTFINALLY
  // are not held (stopHeld).
  while (thread.control.load(std::memory_order_relaxed) == kThreadSuspended && thread.stopHeld == 0 &&
         !stopRequest_.load(std::memory_order_relaxed) && !Stopped()) {
    platform::SleepMs(kSuspendedPollMs);
  }
}

bool TUScript::ResolveFunction(std::u16string_view name, const THensuFmt& frame, std::u16string& fullName,
                               std::u16string& module) const {
  const FunctionEntry* function = FindFunction(name, frame, module);
  if (!function) return false;
  fullName = function->name;
  return true;
}

bool TUScript::RunHandler(const std::u16string& fullName, const std::u16string& module,
                          std::vector<HandlerLocal>& locals) {
  // Only inside a run, on the thread that runs it.
  const ThreadState* running = CurrentThreadIfAny();
  if (!running || IsStopping()) return false;
  const FunctionEntry* function = definitions_.functions.Find(fullName);
  if (!function) return false;
  InvokeUserFunction(*function, module, nullptr, nullptr, {}, {}, false, CurrentThread(), &locals);
  return true;
}

}  // namespace orba::lang
