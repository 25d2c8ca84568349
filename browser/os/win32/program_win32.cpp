/*
 * Windows forms of the program.h helpers. StartProgram builds a command line quoted the way the C
 * runtime splits it, and starts the process suspended, with no window and with NUL as its standard
 * streams. An ordinary program goes into a job that kills its remaining processes when the handle
 * closes, and it is resumed only after that. Under Wine, a program named by a Unix path is started
 * through /bin/sh instead and is tracked by a marker file that the shell leaves when the program
 * ends. The rest finds an installed browser in the registry, makes and removes temporary folders,
 * moves the cursor and reads the environment.
 */
#include <windows.h>

#include "browser/os/program.h"
#include "engine/platform/platform.h"

namespace orba::browser::os {
namespace {

// char16_t and wchar_t are both UTF-16 units on Windows, so the same buffer is reinterpreted
// without copying.
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// Under Wine, ntdll has an export of its own that Windows lacks.
bool UnderWine() {
  // The static keeps the answer after the first lookup.
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

// One argument in the quoting the C runtime undoes.
std::u16string Quoted(const std::u16string& arg) {
  // An argument with no space, tab or quote is left bare; an empty argument still gets quotes so
  // that it is not lost.
  if (!arg.empty() && arg.find_first_of(u" \t\"") == std::u16string::npos) return arg;
  std::u16string out = u"\"";
  size_t backslashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes matter only before a quote. There each one is doubled and one more escapes the
    // quote, so a\"b becomes "a\\\"b"; elsewhere backslashes stay as they are.
    out.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes are doubled so that they do not escape the closing quote.
  out.append(backslashes * 2, u'\\');
  return out + u"\"";
}

class WinProgram : public StartedProgram {
 public:
  WinProgram(HANDLE process, HANDLE job) : process_(process), job_(job) {}
  ~WinProgram() override {
    // A process still running at destruction is killed, and closing the job then ends any helpers
    // under kill-on-close.
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) Kill();
    CloseHandle(process_);
    if (job_) CloseHandle(job_);  // kill-on-close ends any helper left
  }
  bool WaitForExit(int timeoutMs) override {
    // A negative timeout only checks, without waiting.
    return WaitForSingleObject(process_, timeoutMs < 0 ? 0 : static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
  }
  void Kill() override {
    // The job ends every process in it, and TerminateProcess still reaches the process when there
    // is no job.
    if (job_) TerminateJobObject(job_, 1);
    TerminateProcess(process_, 1);
    // Waits up to 5 s so the process is normally gone before Kill returns.
    WaitForSingleObject(process_, 5000);
  }

 private:
  HANDLE process_;
  HANDLE job_;
};

// A Linux program started under Wine: the handle Wine gives back does not
// follow it, so the shell that starts it leaves a file once it has ended.
class ForeignProgram : public StartedProgram {
 public:
  explicit ForeignProgram(std::u16string endedFile) : endedFile_(std::move(endedFile)) {}
  ~ForeignProgram() override { DeleteFileW(W(endedFile_)); }
  bool WaitForExit(int timeoutMs) override {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
      // The marker's existence is the only sign that the shell, and so the program, has ended.
      if (GetFileAttributesW(W(endedFile_)) != INVALID_FILE_ATTRIBUTES) return true;
      if (GetTickCount64() >= end) return false;
      Sleep(20);
    }
  }
  void Kill() override {}  // no Windows call reaches a Linux process

 private:
  std::u16string endedFile_;
};

}  // namespace

// Only under Wine does a path starting with '/' count as a Unix program.
bool IsForeignProgram(const std::u16string& program) { return UnderWine() && !program.empty() && program[0] == u'/'; }

std::u16string PathForProgram(const std::u16string& program, const std::u16string& path) {
  if (!IsForeignProgram(program)) return path;
  using ToUnix = char* (*)(const wchar_t*);
  // The Wine export is looked up once; when it is missing, the path is returned unchanged.
  static const auto toUnix =
      reinterpret_cast<ToUnix>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return path;
  char* unixPath = toUnix(W(path));
  if (!unixPath) return path;
  std::u16string out;
  // Each byte of the returned string becomes one char16_t, without UTF-8 decoding.
  for (const char* p = unixPath; *p; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  HeapFree(GetProcessHeap(), 0, unixPath);
  return out;
}

std::unique_ptr<StartedProgram> StartProgram(const std::u16string& program, const std::vector<std::u16string>& arguments,
                                             std::u16string* error) {
  const bool foreign = IsForeignProgram(program);
  std::u16string path = program;
  std::u16string commandLine;
  std::u16string endedFile;
  if (foreign) {
    // A Linux program shares Wine's own standard output and error, which
    // are the script's: a shell sends them nowhere, runs the program (named
    // as an argument, never pasted into the shell's text) and leaves the
    // file `endedFile` when it has ended.
    // Wine's drive Z: is the Unix root.
    std::u16string seen = u"Z:" + program;
    for (auto& c : seen) {
      if (c == u'/') c = u'\\';
    }
    if (GetFileAttributesW(W(seen)) == INVALID_FILE_ATTRIBUTES) {
      if (error) *error = u"cannot start " + program + u" (no such file)";
      return nullptr;
    }
    // The process id, the tick count and a stack address together make the marker's name unlikely
    // to repeat.
    endedFile = platform::TempFolder() + u"\\orba-ended-" +
                platform::AnsiToUtf16(std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()) + "-" +
                                      std::to_string(reinterpret_cast<uintptr_t>(&seen)));
    path = u"Z:\\bin\\sh";
    // The script takes the marker from $1, shifts it off, runs $0 (the program) with the remaining
    // arguments, then creates the marker. With program, marker, a and b, it runs program a b.
    commandLine = Quoted(path) + u" -c " + Quoted(u"m=$1; shift; \"$0\" \"$@\" >/dev/null 2>&1; : >\"$m\"") + u" " +
                  Quoted(program) + u" " + Quoted(PathForProgram(program, endedFile));
  } else {
    commandLine = Quoted(path);
  }
  for (const auto& a : arguments) commandLine += u" " + Quoted(a);
  // Its output goes nowhere: a script's own output must stay its own.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // The NUL handle is inheritable so the child can use it for its standard streams; if it cannot
  // be opened, the child keeps the default ones.
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (nul != INVALID_HANDLE_VALUE) {
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = si.hStdOutput = si.hStdError = nul;
  }
  PROCESS_INFORMATION pi{};
  // Kill-on-close makes closing the last job handle end every process still in it.
  HANDLE job = foreign ? nullptr : CreateJobObjectW(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  std::u16string mutableLine = commandLine;
  // Started suspended so it joins the job before it can start helpers of its own; the copy exists
  // because CreateProcessW may write into the command line.
  const BOOL started = CreateProcessW(W(path), reinterpret_cast<wchar_t*>(mutableLine.data()), nullptr, nullptr,
                                     nul != INVALID_HANDLE_VALUE, CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &si, &pi);
  // The child holds its own inherited copies, so the parent's NUL handle can be closed.
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!started) {
    if (error) *error = u"cannot start " + program + u" (system error " + platform::AnsiToUtf16(std::to_string(GetLastError())) + u")";
    if (job) CloseHandle(job);
    return nullptr;
  }
  if (job) AssignProcessToJobObject(job, pi.hProcess);
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  // For a foreign program the process handle is dropped, and the marker file tracks it instead.
  if (foreign) {
    CloseHandle(pi.hProcess);
    return std::make_unique<ForeignProgram>(endedFile);
  }
  return std::make_unique<WinProgram>(pi.hProcess, job);
}

bool NeedsNoSandbox(const std::u16string& program) {
  if (!IsForeignProgram(program)) return false;
  // Under Wine the Unix process status is a file on drive Z: ("Uid:" and
  // the real user id first).
  std::string status;
  // Reads the Unix process status through drive Z:; any failure means the sandbox stays on.
  if (!platform::ReadWholeFile(u"Z:\\proc\\self\\status", status)) return false;
  const size_t at = status.find("\nUid:");
  if (at == std::string::npos) return false;
  size_t i = at + 5;
  while (i < status.size() && (status[i] == ' ' || status[i] == '\t')) ++i;
  // Only a real user id of exactly 0 followed by a space or tab counts as root.
  return status.compare(i, 2, "0\t") == 0 || status.compare(i, 2, "0 ") == 0;
}

std::u16string InstalledBrowser() {
  // Tries the two executable names in order, each under the machine's key first and then the
  // user's; the first registered path that exists wins.
  for (const wchar_t* exe : {L"msedge.exe", L"chrome.exe"}) {
    const std::wstring key = std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + exe;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      wchar_t value[MAX_PATH * 2];
      // RegGetValueW takes the buffer size in bytes.
      DWORD size = sizeof value;
      if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS &&
          GetFileAttributesW(value) != INVALID_FILE_ATTRIBUTES)
        return std::u16string(reinterpret_cast<const char16_t*>(value));
    }
  }
  return {};
}

std::u16string MakeFreshFolder(const std::u16string& prefix) {
  const std::u16string temp = platform::TempFolder();
  // Tries up to 100 names that differ in the last number; CreateDirectoryW fails on an existing
  // folder, so a returned name was newly made.
  for (unsigned n = 0; n < 100; ++n) {
    const std::u16string name = temp + u"\\" + prefix +
                                platform::AnsiToUtf16(std::to_string(GetCurrentProcessId()) + "-" +
                                                      std::to_string(GetTickCount64() % 1000000) + "-" + std::to_string(n));
    if (CreateDirectoryW(W(name), nullptr)) return name;
  }
  return {};
}

bool RemoveFolderTree(const std::u16string& folder) {
  if (folder.empty()) return true;
  WIN32_FIND_DATAW data;
  const std::u16string pattern = folder + u"\\*";
  HANDLE find = FindFirstFileW(W(pattern), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::u16string name(reinterpret_cast<const char16_t*>(data.cFileName));
      if (name == u"." || name == u"..") continue;
      const std::u16string path = folder + u"\\" + name;
      // Reparse points are not descended into.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveFolderTree(path);
      } else {
        // Clears the read-only attribute so DeleteFileW can remove the file.
        SetFileAttributesW(W(path), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(W(path));
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  // A folder that is already missing also counts as removed.
  return RemoveDirectoryW(W(folder)) || GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
}

void MoveCursor(int x, int y) { SetCursorPos(x, y); }

std::u16string EnvironmentValue(const char* name) {
  wchar_t value[4096];
  std::wstring wide(name, name + strlen(name));
  const DWORD n = GetEnvironmentVariableW(wide.c_str(), value, 4096);
  // 0 means unset or empty, and a value of 4096 characters or more does not fit; both return an
  // empty string.
  if (n == 0 || n >= 4096) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(value), n);
}

}  // namespace orba::browser::os
