#include "engine/platform/process.h"

#include <windows.h>

#include <io.h>

namespace orba::platform {
namespace {

void (*g_interruptHandler)() = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
  if ((type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) && g_interruptHandler) {
    g_interruptHandler();
    return TRUE;
  }
  return FALSE;
}

DWORD WINAPI ThreadMain(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return 0;
}

}  // namespace

void RunWithLargeStack(const std::function<void()>& body, size_t stackBytes) {
  HANDLE thread = CreateThread(nullptr, stackBytes, ThreadMain, const_cast<std::function<void()>*>(&body),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) {
    body();
    return;
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

void OnInterrupt(void (*handler)()) {
  g_interruptHandler = handler;
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool StandardInputIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

}  // namespace orba::platform
