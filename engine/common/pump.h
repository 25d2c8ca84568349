// The message-pumping wait: every wait of the program is a loop of short
// sleeps and rounds of PumpMessages, so the windows stay responsive.
#pragma once

namespace orba {

// `rounds` times: give up the rest of the time slice (a sleep of 0 ms), then
// process the calling thread's pending window messages.
void PumpMessages(int rounds);

}  // namespace orba
