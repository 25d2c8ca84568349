/*
 * Wraps Win32 threads, console input, Ctrl+C handling and child processes for the platform layer.
 * StartThread and JoinThread work as a pair around a heap ThreadHandle that owns the thread body,
 * while RunWithLargeStack blocks on a body it only borrows. RunCommandLine starts a program, can
 * pipe its output back through ReadWaiting, and polls it against a time limit and an optional
 * caller callback. ConsoleOutputCodePage and CodePageToUtf16 turn captured bytes into UTF-16. The
 * interrupt handler is process-wide state: OnInterrupt sets it, and the console's control-handler
 * thread reads it.
 */
#include "engine/platform/process.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <string>
#include <utility>

namespace orba::platform {
namespace {

// Set by OnInterrupt; while it is null, Ctrl+C and Ctrl+Break fall through to the next console
// handler.
void (*g_interruptHandler)() = nullptr;

// Returning TRUE marks the event as handled, so the process is not ended; other events, such as
// closing the console, go on to the next handler.
BOOL WINAPI OnConsoleControl(DWORD type) {
  if ((type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) && g_interruptHandler) {
    g_interruptHandler();
    return TRUE;
  }
  return FALSE;
}

// Entry point for RunWithLargeStack. The parameter is the caller's function, which stays alive
// because that caller waits for the thread to finish.
DWORD WINAPI ThreadMain(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return 0;
}

}  // namespace

// Owns the body for the thread's whole life; StartThread creates it and only JoinThread frees it,
// so JoinThread must be called once per handle.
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

// The stack size is asked for as a reservation. If the system refuses it, a thread with the
// default stack is tried before giving up with null, in which case the body never runs.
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

// Blocks until the body returns, then releases both the OS handle and the body; a null handle is
// ignored.
void JoinThread(ThreadHandle* thread) {
  if (!thread) return;
  WaitForSingleObject(thread->thread, INFINITE);
  CloseHandle(thread->thread);
  delete thread;
}

bool SetThreadPriority(ThreadHandle* thread, ThreadPriority priority) {
  if (!thread) return false;
  // Priorities not named in the switch keep normal priority.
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

// Runs body on a thread with a bigger reserved stack and waits for it, so to the caller it behaves
// like a direct call. If no thread can be made, body runs on the calling thread with that thread's
// own stack.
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

// GetConsoleMode succeeds only on a console handle, so input redirected from a file or pipe reads
// as not a terminal.
bool StandardInputIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

// Reads one UTF-16 unit at a time up to the newline; for input "abc\r\n", line becomes "abc". A
// failed or empty read ends the line and reports true only if something was already read.
bool ReadStandardInputLine(std::u16string& line) {
  // The console gives UTF-16 directly, whatever its code page.
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  line.clear();
  for (;;) {
    wchar_t c;
    DWORD read = 0;
    if (!ReadConsoleW(input, &c, 1, &read, nullptr) || read == 0) return !line.empty();
    if (c == L'\n') break;
    // Ctrl+Z ends input only as the first character of a line; later in a line it is kept as text.
    if (c == 26 && line.empty()) return false;  // Ctrl+Z: end of input
    line += static_cast<char16_t>(c);
  }
  if (!line.empty() && line.back() == u'\r') line.pop_back();
  return true;
}

}  // namespace orba::platform

// ---- Commands ----------------------------------------------------------------------------------

namespace orba::platform {
namespace {

// Closes its handle on destruction. INVALID_HANDLE_VALUE, which CreateFileW returns on failure, is
// treated like no handle.
struct OwnedHandle {
  HANDLE handle = nullptr;
  ~OwnedHandle() { Close(); }
  void Close() {
    if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
  }
};

// Moves what is waiting in the pipe to `output` (one read); false when
// nothing was waiting.
bool ReadWaiting(HANDLE pipe, std::string& output) {
  DWORD available = 0;
  // Peeking first means the read below asks only for bytes already waiting, so it does not block.
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0) return false;
  const size_t at = output.size();
  output.resize(at + available);
  DWORD read = 0;
  if (!ReadFile(pipe, output.data() + at, available, &read, nullptr)) read = 0;
  // Shrinks back to what was actually read when the read came up short or failed.
  output.resize(at + read);
  return read > 0;
}

}  // namespace

CommandResult RunCommandLine(const CommandRun& run) {
  CommandResult result;
  const bool capture = run.capture != CommandRun::Capture::kNone;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle readEnd, writeEnd, nothing;
  if (capture) {
    // The pipe is given a 1 MiB buffer size hint; if it cannot be created, the result comes back
    // with started unset.
    if (!CreatePipe(&readEnd.handle, &writeEnd.handle, &inheritable, 1 << 20)) return result;
    // Only the write end and the NUL handle should reach the child, so the read end is made
    // non-inheritable.
    SetHandleInformation(readEnd.handle, HANDLE_FLAG_INHERIT, 0);
    // Standard input, and standard error when errors are not captured, go to NUL, so the child
    // neither waits for input nor writes into this console.
    nothing.handle = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, 0, nullptr);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  // A show value of 0 hides the window, 2 minimises it, and any other value shows it normally.
  startup.wShowWindow = static_cast<WORD>(run.show == 0 ? SW_HIDE : run.show == 2 ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
  if (capture) {
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = nothing.handle;
    startup.hStdOutput = writeEnd.handle;
    startup.hStdError = run.capture == CommandRun::Capture::kOutputAndErrors ? writeEnd.handle : nothing.handle;
  }
  // Copied into a writable wide buffer because CreateProcessW may modify its command-line
  // argument.
  std::wstring commandLine(run.commandLine.begin(), run.commandLine.end());
  PROCESS_INFORMATION process{};
  // Handles are inherited only when capturing, which is how the child gets the pipe and NUL
  // handles.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, capture ? TRUE : FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return result;
  result.started = true;
  OwnedHandle processHandle{process.hProcess}, threadHandle{process.hThread};
  writeEnd.Close();  // the pipe ends when the program (and what it started) closes its end

  const ULONGLONG start = GetTickCount64();
  // Gives the milliseconds left of run.waitMs, or INFINITE when waitMs is negative; with waitMs
  // 100 it returns 70 after 30 ms and 0 after 120 ms.
  auto timeLeft = [&]() -> DWORD {
    if (run.waitMs < 0) return INFINITE;
    const ULONGLONG spent = GetTickCount64() - start;
    return spent >= static_cast<ULONGLONG>(run.waitMs) ? 0 : static_cast<DWORD>(run.waitMs - spent);
  };
  // Without a keepWaiting callback, the wait stops only on exit or time-out.
  auto keepWaiting = [&] { return !run.keepWaiting || run.keepWaiting(); };

  // Waits in slices of at most 20 ms so keepWaiting is checked often. It stops when the program is
  // idle, when the wait fails, or when time runs out.
  if (run.waitForInputIdle) {
    while (keepWaiting()) {
      const DWORD slice = std::min<DWORD>(timeLeft(), 20);
      if (WaitForInputIdle(processHandle.handle, slice) != WAIT_TIMEOUT || timeLeft() == 0) break;
    }
  }
  // Each pass drains waiting output before checking for exit. It sleeps on the process handle (5
  // ms while capturing, 20 ms otherwise) only if nothing was read, so a busy pipe is emptied
  // without delay.
  for (;;) {
    const bool read = capture && ReadWaiting(readEnd.handle, result.output);
    if (WaitForSingleObject(processHandle.handle, 0) == WAIT_OBJECT_0) {
      result.ended = true;
      break;
    }
    const DWORD left = timeLeft();
    // On time-out or cancel the program is left running; only its handles are closed, and ended is
    // not set.
    if (left == 0 || !keepWaiting()) break;
    if (!read) WaitForSingleObject(processHandle.handle, std::min<DWORD>(left, capture ? 5 : 20));
  }
  // What the program wrote before it ended (not what the programs it
  // started may still write).
  if (capture && result.ended)
    for (int round = 0; round < 1024 && ReadWaiting(readEnd.handle, result.output); ++round) {
    }
  // The exit code is read only for a program that ended; otherwise exitCode keeps its default.
  if (result.ended) {
    DWORD code = 0;
    GetExitCodeProcess(processHandle.handle, &code);
    result.exitCode = code;
  }
  return result;
}

int ConsoleOutputCodePage() {
  const UINT cp = GetConsoleOutputCP();
  // GetConsoleOutputCP gives 0 when the process has no console, and the OEM code page is used
  // then.
  return static_cast<int>(cp != 0 ? cp : GetOEMCP());
}

std::u16string CodePageToUtf16(std::string_view bytes, int codePage) {
  if (bytes.empty()) return {};
  // This first call only measures. An unusable code page makes it return 0, which leaves the
  // result empty.
  const int n = MultiByteToWideChar(static_cast<UINT>(codePage), 0, bytes.data(), static_cast<int>(bytes.size()),
                                    nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(static_cast<UINT>(codePage), 0, bytes.data(), static_cast<int>(bytes.size()),
                      reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

}  // namespace orba::platform
