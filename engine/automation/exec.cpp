/*
 * Starts a program through CreateProcessW and then either waits for it to end and returns its exit
 * code, or waits until it is idle, finds its window and registers it for an ID. Before the start
 * the command line is read three ways: a working folder, an upper-cased program name and an
 * extension. The name and extension then decide how the window is searched: by process, or as the
 * foreground window of an expected class. Messages are processed and the stop request is checked
 * between waits, and a start on the main thread sets ActionHappened.
 */
#include "engine/automation/exec.h"

#include <windows.h>

#include <algorithm>

#include "engine/automation/window_geometry.h"
#include "engine/automation/window_search.h"
#include "engine/automation/window_text.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

// Everything before the last "."; empty when there is none. For `"C:\Tools\app.exe" /x` this is
// `"C:\Tools\app`, from which the folder and name are taken.
std::u16string CutBeforeLastDot(std::u16string_view line) {
  size_t dot = line.rfind(u'.');
  return dot == std::u16string_view::npos ? std::u16string() : std::u16string(line.substr(0, dot));
}

// Position just after the last path delimiter ("\" or ":"), 0 when none.
size_t AfterLastDelimiter(std::u16string_view text) {
  size_t at = text.find_last_of(u"\\:");
  return at == std::u16string_view::npos ? 0 : at + 1;
}

std::u16string WithoutQuotes(std::u16string_view text) {
  std::u16string out(text);
  out.erase(std::remove(out.begin(), out.end(), u'"'), out.end());
  return out;
}

// Each step sleeps `ms` and then processes messages, so the host stays responsive during the wait.
void Pause(AutomationHost& host, int ms, int steps) {
  for (int i = 0; i < steps; ++i) {
    host.SleepMs(ms);
    host.ProcessMessages();
  }
}

// Waits, processing messages, until the program waits for input, ends, or
// `limitMs` passes (negative: no limit) or the engine is stopped.
void WaitUntilIdle(AutomationHost& host, HANDLE process, int64_t limitMs) {
  const uint64_t start = host.NowMs();
  for (;;) {
    // Polls in 20 ms slices rather than one long wait, so the process end, a stop request and the
    // limit are checked between slices.
    DWORD r = WaitForInputIdle(process, 20);
    if (r != WAIT_TIMEOUT) return;  // idle, or no message queue to wait for
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0 || host.StopRequested()) return;
    if (limitMs >= 0 && static_cast<int64_t>(host.NowMs() - start) >= limitMs) return;
    host.ProcessMessages();
  }
}

bool ClassIsOneOf(HWND window, std::initializer_list<std::u16string_view> classes) {
  // Compares exactly with the upper-cased, trimmed class name, so the listed names must be upper
  // case.
  std::u16string cls = UpperTrim(ClassNameOf(reinterpret_cast<WindowHandle>(window)));
  return std::find(classes.begin(), classes.end(), cls) != classes.end();
}

// The window of the started program: by its process, or for programs that
// hand their work to another process (the shell, control panel items, old
// help files), the foreground window of the kind they open.
WindowHandle FindProgramWindow(AutomationState& state, int threadNumber, uint32_t processId,
                               const std::u16string& program, const std::u16string& extension) {
  AutomationHost& host = state.host();
  // Ordinary programs get up to 51 searches 20 ms apart, about one second, stopping early at a
  // visible window. A window still invisible at the end is returned as it is.
  if (program != u"EXPLORER" && extension != u".CPL" && extension != u".HLP") {
    WindowHandle found = 0;
    for (int attempt = 0; attempt < 51; ++attempt) {
      found = FindProcessWindow(state, threadNumber, processId);
      if (found && IsWindowVisible(H(found))) break;
      Pause(host, 20, 1);
    }
    return found;
  }
  WindowHandle found = 0;
  // Up to seven looks at the foreground window, each after 100 ms, until one of the expected
  // classes fits; the result is 0 when none does.
  for (int attempt = 0; attempt < 7 && !found; ++attempt) {
    Pause(host, 100, 1);
    HWND foreground = GetForegroundWindow();
    if (!foreground) continue;
    bool fits = program == u"EXPLORER" ? ClassIsOneOf(foreground, {u"EXPLOREWCLASS", u"IEFRAME", u"CABINETWCLASS"})
                : extension == u".CPL" ? ClassIsOneOf(foreground, {u"RUNDLL", u"#32770", u"CABINETWCLASS"})
                                       : ClassIsOneOf(foreground, {u"MS_WINDOC"});
    if (fits) found = reinterpret_cast<WindowHandle>(foreground);
  }
  if (extension == u".CPL") Pause(host, 20, 1);
  return found;
}

void ApplyPlacement(WindowHandle window, const ExecArgs& args, bool moveGiven, bool sizeGiven) {
  if (!window || (!moveGiven && !sizeGiven)) return;
  // Only the parts the script gave change: a missing position adds kNoMove, a missing size adds
  // kNoSize, and z-order and activation stay untouched.
  unsigned flags = kNoZOrder | kNoActivate | (moveGiven ? 0 : kNoMove) | (sizeGiven ? 0 : kNoSize);
  PlaceWindow(window, 0, args.x, args.y, args.width, args.height, flags);
}

}  // namespace

std::u16string ExecWorkingFolder(std::u16string_view commandLine) {
  // With the example, the part up to and including the last "\" without quotes is `C:\Tools\`.
  // Without a dot or a delimiter the result is empty.
  std::u16string cut = CutBeforeLastDot(commandLine);
  return WithoutQuotes(std::u16string_view(cut).substr(0, AfterLastDelimiter(cut)));
}

std::u16string ExecProgramName(std::u16string_view commandLine) {
  std::u16string cut = CutBeforeLastDot(commandLine);
  // In the same example, the text after the last delimiter, `app`, becomes "APP". A further dot
  // and anything from the first blank onward are removed.
  std::u16string name = WithoutQuotes(std::u16string_view(cut).substr(AfterLastDelimiter(cut)));
  if (size_t dot = name.rfind(u'.'); dot != std::u16string::npos) name.resize(dot);
  name = Upper(name);
  if (size_t blank = name.find(u' '); blank != std::u16string::npos) name.resize(blank);
  return name;
}

std::u16string ExecExtension(std::u16string_view commandLine) {
  // The last of ".", "\" and ":" must be a dot, so `C:\my.dir\app` has no extension. The example
  // gives ".EXE", at most four characters from the dot.
  size_t at = commandLine.find_last_of(u".\\:");
  if (at == std::u16string_view::npos || commandLine[at] != u'.') return {};
  return Upper(commandLine.substr(at, 4));
}

int64_t Exec(AutomationState& state, int threadNumber, const ExecArgs& args) {
  AutomationHost& host = state.host();
  // A position counts as given when either coordinate differs from -1.
  const bool moveGiven = args.x != -1 || args.y != -1;
  const bool sizeGiven = args.width > 0 && args.height > 0;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWDEFAULT;
  if (moveGiven) {
    startup.dwFlags |= STARTF_USEPOSITION;
    startup.dwX = static_cast<DWORD>(args.x);
    startup.dwY = static_cast<DWORD>(args.y);
  }
  if (sizeGiven) {
    startup.dwFlags |= STARTF_USESIZE;
    // Clamped to INT32_MAX before the DWORD cast, so large script values cannot wrap.
    startup.dwXSize = static_cast<DWORD>(std::min<int64_t>(args.width, INT32_MAX));
    startup.dwYSize = static_cast<DWORD>(std::min<int64_t>(args.height, INT32_MAX));
  }
  const std::u16string workingFolder = ExecWorkingFolder(args.commandLine);
  const std::wstring folder(workingFolder.begin(), workingFolder.end());
  // The folder becomes the starting directory only if it exists as a directory; otherwise null is
  // passed and the caller's current directory is used.
  DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(folder.c_str());
  const bool folderExists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  const std::u16string program = ExecProgramName(args.commandLine);
  const std::u16string extension = ExecExtension(args.commandLine);

  // CreateProcessW may write into its command-line buffer, so a modifiable copy is passed,
  // converted one UTF-16 unit per wchar_t.
  std::wstring commandLine(args.commandLine.begin(), args.commandLine.end());
  PROCESS_INFORMATION started{};
  if (commandLine.empty() ||
      !CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE, nullptr,
                      folderExists ? folder.c_str() : nullptr, &startup, &started))
    return -1;

  int64_t result = -1;
  if (args.sync) {
    // Sync mode waits for idle without limit and places the window if asked. It then polls the
    // process until it ends or the engine is stopped.
    WaitUntilIdle(host, started.hProcess, -1);
    if (moveGiven || sizeGiven)
      ApplyPlacement(FindProgramWindow(state, threadNumber, started.dwProcessId, program, extension), args, moveGiven,
                     sizeGiven);
    while (WaitForSingleObject(started.hProcess, 20) == WAIT_TIMEOUT && !host.StopRequested()) Pause(host, 10, 1);
    DWORD code = 0;
    // The exit code counts only if the process has really ended. A stop before that, or a code
    // that is negative as a 32-bit value, leaves -1.
    if (WaitForSingleObject(started.hProcess, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(started.hProcess, &code) &&
        static_cast<int32_t>(code) >= 0)
      result = static_cast<int32_t>(code);
  } else {
    // Control panel items and help files get 500 ms to go idle, and other programs up to 20 s,
    // before the window search.
    const bool shortIdle = extension == u".CPL" || extension == u".HLP";
    WaitUntilIdle(host, started.hProcess, shortIdle ? 500 : 20000);
    WindowHandle window = FindProgramWindow(state, threadNumber, started.dwProcessId, program, extension);
    result = state.ids().RegisterWindow(window);
    ApplyPlacement(window, args, moveGiven, sizeGiven);
  }
  // Both handles are closed on either path; the started process keeps running.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  // Only the main thread sets the flag. ChooseWaitPolicy reads it to give the next new GETID title
  // the 8000 ms policy.
  if (IsMainThread(threadNumber)) state.setActionHappened(true);
  Pause(host, 100, 4);
  return result;
}

}  // namespace orba::automation
