// COM on the script's threads. The main script thread is a single-threaded
// apartment with OLE (drag and drop, events delivered while it pumps
// messages); THREAD workers join the multithreaded apartment. Each thread
// is prepared once, on its first COM work, and stays so until it ends.
#pragma once

namespace orba::com {

enum class Apartment {
  kMainScript,  // single-threaded, OLE initialised
  kWorker,      // multithreaded
};

// Prepares the calling thread (nothing when it is prepared already, or
// when its program prepared COM itself). False when COM cannot be used on
// it.
bool PrepareComThread(Apartment apartment);
// The same, with the main script's apartment for a thread nobody
// prepared: an object that reaches a new thread is used there as it would
// be on the main thread.
bool PrepareComThread();

}  // namespace orba::com
