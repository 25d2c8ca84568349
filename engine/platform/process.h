// Process-level services of the platform layer: running a function on a
// thread with a large stack (deep script recursion needs more than the
// default), the interrupt key (Ctrl+C), standard input as a terminal, and
// running a command line with its output captured through a pipe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orba::platform {

// Runs `body` on a new thread whose stack holds `stackBytes` and waits for
// it. Falls back to running it on the calling thread when no such thread
// can be made.
void RunWithLargeStack(const std::function<void()>& body, size_t stackBytes);

// A thread started with a stack of `stackBytes`, running `body`. Joined by
// JoinThread (exactly once, from another thread). Null when no thread
// could be made.
struct ThreadHandle;
ThreadHandle* StartThread(std::function<void()> body, size_t stackBytes);
void JoinThread(ThreadHandle* thread);

// Scheduling priority of a thread started by StartThread, lowest to highest.
enum class ThreadPriority { kIdle, kLowest, kBelowNormal, kNormal, kAboveNormal, kHighest };
// False when the system refused. POSIX threads can only be put in the idle
// class or back into the normal one (raising needs privileges there), so
// the levels other than kIdle all mean "normal" on POSIX.
bool SetThreadPriority(ThreadHandle* thread, ThreadPriority priority);

// Calls `handler` (from a signal or console-control context: it may only
// set atomic flags) when the user presses Ctrl+C.
void OnInterrupt(void (*handler)());

bool StandardInputIsTerminal();
// One line typed at the terminal, without its line end. False at the end
// of input (or when standard input cannot be read).
bool ReadStandardInputLine(std::u16string& line);

// ---- Commands ------------------------------------------------------------

struct CommandRun {
  std::u16string commandLine;  // passed to the system as it is
  enum class Capture { kNone, kOutput, kOutputAndErrors };
  Capture capture = Capture::kNone;
  int show = 0;                // the new window: 0 hidden, 1 shown normally, 2 minimised
  bool waitForInputIdle = false;
  int64_t waitMs = -1;         // -1: until the process ends; else at most this long
  // Asked about every 20 ms while waiting (the wait for input idle too);
  // false ends the wait at once. May pump messages. Null: never asked.
  std::function<bool()> keepWaiting;
};

struct CommandResult {
  bool started = false;
  bool ended = false;       // the process ended within the wait
  uint32_t exitCode = 0;    // when it ended
  std::string output;       // the captured bytes, as the program wrote them
};

// Starts the command line. Captured output is read while the program runs
// (so a large output cannot fill the pipe and stall it) and, once it has
// ended, what is left in the pipe; a program it started that keeps the pipe
// open does not hold up the result. The program's standard input is empty;
// it inherits handles only when its output is captured. The program keeps
// running when the wait ends before it does. POSIX: never started.
CommandResult RunCommandLine(const CommandRun& run);

// The code page console programs write their text in: the console's output
// code page, or without a console the OEM code page. POSIX: UTF-8 (65001).
int ConsoleOutputCodePage();
// Bytes in a code page as UTF-16 (POSIX: 65001 and the ANSI code page).
std::u16string CodePageToUtf16(std::string_view bytes, int codePage);

}  // namespace orba::platform
