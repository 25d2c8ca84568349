// Script threads: the THREAD start with its table of 64 slots, the worker's
// run of its function, and the wait for all workers at the end of a run.
#include "engine/lang/run/script_threads.h"

#include "engine/common/message_language.h"
#include "engine/common/string_helpers.h"
#include "engine/common/utf.h"
#include "engine/lang/run/executor.h"
#include "engine/platform/platform.h"
#include "engine/platform/process.h"

namespace orba::lang {
namespace {

// The creator waits for the worker's start in steps of 1 ms, 10 s at most;
// a worker that is slower is left to run.
constexpr int kStartWaitSteps = 10000;
constexpr int kStartWaitStepMs = 1;
// The end of a run looks for running workers every 10 ms.
constexpr int kEndWaitStepMs = 10;

// "F(args)" as a call site (THREAD's operand is no expression of its own).
CallSite MakeCallSite(std::u16string_view text) {
  CallSite call;
  text = TrimBlanksView(text);
  call.text = std::u16string(text);
  const size_t open = text.find(u'(');
  call.name = std::u16string(TrimBlanksView(text.substr(0, open)));
  if (open == std::u16string_view::npos) return call;
  const size_t close = text.rfind(u')');
  call.argumentText = std::u16string(
      text.substr(open + 1, close == std::u16string_view::npos || close < open ? text.npos : close - open - 1));
  for (auto& argument : SplitTopLevelList(call.argumentText)) {
    CallArgument a;
    a.expression = CompileExpression(argument);
    a.text = std::move(argument);
    call.arguments.push_back(std::move(a));
  }
  return call;
}

}  // namespace

CreThread::CreThread(TUScript& engine, int slot, std::unique_ptr<Activation> activation, std::vector<int> kinds,
                     size_t programSize)
    : engine_(engine), slot_(slot), activation_(std::move(activation)) {
  state_.threadNumber = slot + 1;
  state_.maxCallDepth = kWorkerCallDepth;
  state_.kinds = std::move(kinds);
  state_.compiled.resize(programSize);
}

CreThread::~CreThread() { platform::JoinThread(handle_); }

bool CreThread::Start() {
  handle_ = platform::StartThread([this] { Main(); }, kStackBytes);
  return handle_ != nullptr;
}

void CreThread::Main() {
  engine_.RunWorker(*this);
  finished_.store(true, std::memory_order_release);
}

Value TUScript::StartThread(std::u16string_view callText, EvalContext& context, ThreadState& creator) {
  const CallSite call = MakeCallSite(callText);
  std::u16string module;
  const FunctionEntry* function = FindFunction(call.name, context.frame, module);
  if (!function) {
    ReportError(context.frame, u"SyntaxError-25");
    return Value::Number(-1);
  }
  // The arguments are evaluated and bound here, on the creator's thread;
  // the worker gets the finished frame (copies of arrays and hash tables,
  // nothing it shares with its creator).
  std::vector<std::u16string> texts;
  std::vector<Value> values;
  if (!PrepareArguments(call, function->header, context, texts, values)) return Value::Number(-1);
  auto activation = std::make_unique<Activation>(function->header, FendOf(function->header));
  activation->frame.moduleName = module;
  std::vector<ArgumentMark> marks;
  if (!BindParameters(*activation, *function, &context, texts, values, false, creator, marks))
    return Value::Number(-1);
  if (IsStopping()) return Value::Number(-1);

  std::shared_ptr<CreThread> worker;
  {
    std::lock_guard lock(threadSlotLock_);
    int slot = -1;
    for (int s = 0; s < kMaxScriptThreads; ++s) {
      auto& entry = threadSlots_[static_cast<size_t>(s)];
      if (entry && entry->Finished()) entry.reset();
      if (!entry && slot < 0) slot = s;
    }
    if (slot >= 0) {
      worker = std::make_shared<CreThread>(*this, slot, std::move(activation), creator.kinds, program_.size());
      if (worker->Start()) {
        threadSlots_[static_cast<size_t>(slot)] = worker;
      } else {
        worker.reset();
      }
    }
  }
  if (!worker) {
    ReportError(context.frame, Msg(u"Error: 最大スレッド数=64 を超えました", u"Error: It exceeded maximum Thread number =64"));
    return Value::Number(-1);
  }
  const bool mainThread = creator.threadNumber == 0;
  for (int step = 0; step < kStartWaitSteps && !worker->Running() && !worker->Finished(); ++step) {
    if (mainThread) platform::ProcessPendingMessages();
    platform::SleepMs(kStartWaitStepMs);
  }
  return Value::Number(worker->Slot());
}

void TUScript::RunWorker(CreThread& worker) {
  ThreadState& thread = worker.state_;
  Activation& a = *worker.activation_;
  {
    ThreadScope scope(*this, thread);
    worker.running_.store(true, std::memory_order_release);
    thread.activations.push_back(&a);
    ++thread.callDepth;
    Executor executor(*this, thread);
    try {
      executor.RunBody(a);
    } catch (const ScriptError& error) {
      // No TRY of this thread took it: it ends the whole run.
      ShowFatal(error);
    } catch (const InternalError& error) {
      ShowInternalError(error);
    }
    thread.activations.clear();
    thread.callDepth = 0;
    // Engine hook: the families let go of what belongs to this worker.
    if (builtins_) builtins_->EndOfThread(thread.threadNumber);
  }
  // The function's frame (and its hash tables) ends with the thread's run.
  worker.activation_.reset();
}

void TUScript::WaitForThreads() {
  for (;;) {
    bool running = false;
    {
      std::lock_guard lock(threadSlotLock_);
      for (const auto& worker : threadSlots_) running = running || (worker && !worker->Finished());
    }
    if (!running) break;
    platform::ProcessPendingMessages();
    host_.Idle();
    platform::SleepMs(kEndWaitStepMs);
  }
  std::array<std::shared_ptr<CreThread>, kMaxScriptThreads> ended;
  {
    std::lock_guard lock(threadSlotLock_);
    ended.swap(threadSlots_);
  }
  // Joined here, outside the lock.
  for (auto& worker : ended) worker.reset();
}

}  // namespace orba::lang
