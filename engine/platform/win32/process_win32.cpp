#include "engine/platform/process.h"

#include <windows.h>

#include <io.h>

#include <string>
#include <utility>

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

struct ThreadHandle {
  HANDLE thread = nullptr;
  std::function<void()> body;
};

namespace {

DWORD WINAPI HandleMain(void* handle) {
  static_cast<ThreadHandle*>(handle)->body();
  return 0;
}

}  // namespace

ThreadHandle* StartThread(std::function<void()> body, size_t stackBytes) {
  auto* handle = new ThreadHandle{nullptr, std::move(body)};
  handle->thread = CreateThread(nullptr, stackBytes, HandleMain, handle, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!handle->thread) handle->thread = CreateThread(nullptr, 0, HandleMain, handle, 0, nullptr);
  if (!handle->thread) {
    delete handle;
    return nullptr;
  }
  return handle;
}

void JoinThread(ThreadHandle* thread) {
  if (!thread) return;
  WaitForSingleObject(thread->thread, INFINITE);
  CloseHandle(thread->thread);
  delete thread;
}

bool SetThreadPriority(ThreadHandle* thread, ThreadPriority priority) {
  if (!thread) return false;
  int level = THREAD_PRIORITY_NORMAL;
  switch (priority) {
    case ThreadPriority::kIdle: level = THREAD_PRIORITY_IDLE; break;
    case ThreadPriority::kLowest: level = THREAD_PRIORITY_LOWEST; break;
    case ThreadPriority::kBelowNormal: level = THREAD_PRIORITY_BELOW_NORMAL; break;
    case ThreadPriority::kNormal: level = THREAD_PRIORITY_NORMAL; break;
    case ThreadPriority::kAboveNormal: level = THREAD_PRIORITY_ABOVE_NORMAL; break;
    case ThreadPriority::kHighest: level = THREAD_PRIORITY_HIGHEST; break;
  }
  return ::SetThreadPriority(thread->thread, level) != FALSE;
}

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

bool ReadStandardInputLine(std::u16string& line) {
  // The console gives UTF-16 directly, whatever its code page.
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  line.clear();
  for (;;) {
    wchar_t c;
    DWORD read = 0;
    if (!ReadConsoleW(input, &c, 1, &read, nullptr) || read == 0) return !line.empty();
    if (c == L'\n') break;
    if (c == 26 && line.empty()) return false;  // Ctrl+Z: end of input
    line += static_cast<char16_t>(c);
  }
  if (!line.empty() && line.back() == u'\r') line.pop_back();
  return true;
}

}  // namespace orba::platform
