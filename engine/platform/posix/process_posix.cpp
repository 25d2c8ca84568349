/*
 * Runs code on POSIX threads, hands SIGINT to one process-wide handler, and reads standard input
 * line by line; running a command line yields an empty result. StartThread returns a heap handle
 * owning the thread's function, which JoinThread waits for and frees. Console text is UTF-8.
 */
#include "engine/platform/process.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "engine/common/utf.h"
#include "engine/platform/platform.h"

namespace orba::platform {
namespace {

// One handler for the whole process, replaced by each OnInterrupt call.
void (*g_interruptHandler)() = nullptr;

// Runs as the signal handler, so the function given to OnInterrupt runs in signal context.
void OnSignal(int) {
  if (g_interruptHandler) g_interruptHandler();
}

// Gets the caller's function by pointer; it stays alive because RunWithLargeStack joins before
// returning.
void* ThreadMain(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}

}  // namespace

struct ThreadHandle {
  pthread_t thread;
  std::function<void()> body;
};

namespace {

void* HandleMain(void* handle) {
  static_cast<ThreadHandle*>(handle)->body();
  return nullptr;
}

}  // namespace

ThreadHandle* StartThread(std::function<void()> body, size_t stackBytes) {
  auto* handle = new ThreadHandle{pthread_t{}, std::move(body)};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete handle;
    return nullptr;
  }
  bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                 pthread_create(&handle->thread, &attributes, HandleMain, handle) == 0;
  // The default stack is better than no thread.
  if (!started) started = pthread_create(&handle->thread, nullptr, HandleMain, handle) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) {
    delete handle;
    return nullptr;
  }
  return handle;
}

void JoinThread(ThreadHandle* thread) {
  if (!thread) return;
  pthread_join(thread->thread, nullptr);
  delete thread;
}

bool SetThreadPriority(ThreadHandle* thread, ThreadPriority priority) {
  if (!thread) return false;
  sched_param parameters{};
  // SCHED_IDLE and SCHED_OTHER accept only priority 0.
  parameters.sched_priority = 0;
  const int policy = priority == ThreadPriority::kIdle ? SCHED_IDLE : SCHED_OTHER;
  return pthread_setschedparam(thread->thread, policy, &parameters) == 0;
}

void RunWithLargeStack(const std::function<void()>& body, size_t stackBytes) {
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) == 0 && pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
      pthread_create(&thread, &attributes, ThreadMain, const_cast<std::function<void()>*>(&body)) == 0) {
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
    return;
  }
  // If any step of starting the thread fails, body runs on the calling thread's own stack.
  body();
}

void OnInterrupt(void (*handler)()) {
  g_interruptHandler = handler;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool ReadStandardInputLine(std::u16string& line) {
  std::string bytes;
  for (;;) {
    char c;
    // One byte per read, so nothing past the newline is taken from the input.
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // End of input or a read error gives false only when nothing was read; a last line without a
      // newline is still returned.
      if (bytes.empty()) return false;
      break;
    }
    if (c == '\n') break;
    bytes += c;
  }
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  line = Utf8ToUtf16(bytes);
  return true;
}

}  // namespace orba::platform

namespace orba::platform {

CommandResult RunCommandLine(const CommandRun&) { return CommandResult{}; }

int ConsoleOutputCodePage() { return 65001; }

std::u16string CodePageToUtf16(std::string_view bytes, int codePage) {
  // Any code page other than 65001 is decoded with the ANSI code page, whatever its number.
  return codePage == 65001 ? Utf8ToUtf16(bytes) : AnsiToUtf16(bytes);
}

}  // namespace orba::platform
