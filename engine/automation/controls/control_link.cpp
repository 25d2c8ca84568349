#include "engine/automation/controls/control_link.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace orba::automation {
namespace {

// The window threads that did not answer in the running operation of this
// script thread.
thread_local std::vector<DWORD> silentThreads;

}  // namespace

void BeginControlOperation() { silentThreads.clear(); }

intptr_t ControlLink::Send(unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (!answers_) return 0;
  HWND control = reinterpret_cast<HWND>(control_);
  const DWORD thread = GetWindowThreadProcessId(control, nullptr);
  if (!thread || std::find(silentThreads.begin(), silentThreads.end(), thread) != silentThreads.end()) {
    answers_ = false;
    return 0;
  }
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(control, message, wParam, lParam, SMTO_ABORTIFHUNG, static_cast<UINT>(timeoutMs_),
                           &result)) {
    answers_ = false;
    // Only a time-out marks the program silent; a message that is refused
    // (one that cannot cross processes) says nothing about it.
    if (GetLastError() == ERROR_TIMEOUT) silentThreads.push_back(thread);
    return 0;
  }
  return static_cast<intptr_t>(result);
}

void ControlLink::Post(unsigned message, uintptr_t wParam, intptr_t lParam) {
  PostMessageW(reinterpret_cast<HWND>(control_), message, wParam, lParam);
}

}  // namespace orba::automation
