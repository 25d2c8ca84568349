/*
 * Yields the time slice and then handles pending window messages, `rounds` times over.
 */
#include "engine/common/pump.h"

#include "engine/platform/platform.h"

namespace orba {

void PumpMessages(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    platform::SleepMs(0);
    platform::ProcessPendingMessages();
  }
}

}  // namespace orba
