#include "engine/automation/controls/control_link.h"

#include <windows.h>

namespace orba::automation {

intptr_t ControlLink::Send(unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (!answers_) return 0;
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(reinterpret_cast<HWND>(control_), message, wParam, lParam, SMTO_ABORTIFHUNG,
                           static_cast<UINT>(timeoutMs_), &result)) {
    answers_ = false;
    return 0;
  }
  return static_cast<intptr_t>(result);
}

void ControlLink::Post(unsigned message, uintptr_t wParam, intptr_t lParam) {
  PostMessageW(reinterpret_cast<HWND>(control_), message, wParam, lParam);
}

}  // namespace orba::automation
