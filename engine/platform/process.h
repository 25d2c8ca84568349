// Process-level services of the platform layer: running a function on a
// thread with a large stack (deep script recursion needs more than the
// default), the interrupt key (Ctrl+C), and whether standard input is a
// terminal.
#pragma once

#include <cstddef>
#include <functional>

namespace orba::platform {

// Runs `body` on a new thread whose stack holds `stackBytes` and waits for
// it. Falls back to running it on the calling thread when no such thread
// can be made.
void RunWithLargeStack(const std::function<void()>& body, size_t stackBytes);

// Calls `handler` (from a signal or console-control context: it may only
// set atomic flags) when the user presses Ctrl+C.
void OnInterrupt(void (*handler)());

bool StandardInputIsTerminal();

}  // namespace orba::platform
