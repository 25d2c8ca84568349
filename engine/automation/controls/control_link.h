// Messages to another program's control that cannot hang the script: each
// is sent with the abort-if-hung flag and a time-out, and once a control
// has not answered, every link to a window of the same thread gives up on
// it for the rest of the operation instead of waiting again for every
// later message.
#pragma once

#include <cstdint>

#include "engine/automation/window_handle.h"

namespace orba::automation {

// Starts an operation of a script thread (one CLKITEM, GETSTR, ...): the
// programs found silent in an earlier one are asked again.
void BeginControlOperation();

class ControlLink {
 public:
  static constexpr int kTimeoutMs = 2000;
  explicit ControlLink(WindowHandle control, int timeoutMs = kTimeoutMs) : control_(control), timeoutMs_(timeoutMs) {}

  WindowHandle handle() const { return control_; }
  // False once a message was not answered in time (or the control is gone).
  bool answers() const { return answers_; }

  // The control's answer; 0 when it did not answer.
  intptr_t Send(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);
  // The same with a pointer into the other process (a RemoteBuffer address).
  intptr_t SendAt(unsigned message, uintptr_t wParam, uint64_t remoteAddress) {
    return Send(message, wParam, static_cast<intptr_t>(remoteAddress));
  }
  // Posts the message (no answer awaited).
  void Post(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);

 private:
  WindowHandle control_;
  int timeoutMs_;
  bool answers_ = true;
};

}  // namespace orba::automation
