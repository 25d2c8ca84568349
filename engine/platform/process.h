// Process-level services of the platform layer: running a function on a
// thread with a large stack (deep script recursion needs more than the
// default), the interrupt key (Ctrl+C), and standard input as a terminal.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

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

}  // namespace orba::platform
