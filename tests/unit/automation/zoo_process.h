// Test helpers for the window automation tests: ControlZoo.exe started with
// a log file of its own and always ended afterwards, reading its log, and
// polling for a condition with a time limit (never a plain sleep).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/automation/automation_host.h"
#include "engine/automation/automation_state.h"
#include "engine/common/utf.h"
#include "engine/platform/platform.h"
#include "zoo_log.h"
#include "zoo_windows.h"

namespace orba::testing {

// True as soon as `condition` holds; false when `timeoutMs` passed first.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    platform::ProcessPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

inline std::wstring Wide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }
inline std::u16string U16W(std::wstring_view s) { return std::u16string(s.begin(), s.end()); }

// ControlZoo.exe as a Windows path.
inline std::wstring ControlZooPath() {
  std::wstring path = Wide(U16(ORBA_CONTROL_ZOO));
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// A fresh log file name in the temporary folder.
inline std::wstring NewLogPath() {
  static int counter = 0;
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"zoo_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
         std::to_wstring(++counter) + L".log";
}

// The value of `key` in a log line ("key=value" or key="quoted value").
inline std::string Field(const std::string& line, std::string_view key) {
  std::string needle = " " + std::string(key) + "=";
  size_t at = line.find(needle);
  if (at == std::string::npos) return {};
  size_t i = at + needle.size();
  if (i < line.size() && line[i] == '"') {
    std::string value;
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        char e = line[++i];
        value += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
      } else {
        value += line[i];
      }
    }
    return value;
  }
  size_t end = line.find(' ', i);
  return line.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

// ControlZoo's log: one line per event.
class ZooLog {
 public:
  explicit ZooLog(std::wstring path) : path_(std::move(path)) {}
  ~ZooLog() { DeleteFileW(path_.c_str()); }
  const std::wstring& path() const { return path_; }

  std::vector<std::string> Lines() const {
    std::string bytes;
    platform::ReadWholeFile(U16W(path_), bytes);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = bytes.find('\n', start)) != std::string::npos; start = nl + 1)
      lines.push_back(bytes.substr(start, nl - start));
    return lines;
  }
  // The first line (from line `from` on) that contains every one of `parts`.
  std::string Find(std::initializer_list<std::string_view> parts, size_t from = 0) const {
    std::vector<std::string> lines = Lines();
    for (size_t i = from; i < lines.size(); ++i) {
      bool all = true;
      for (std::string_view p : parts) all = all && lines[i].find(p) != std::string::npos;
      if (all) return lines[i];
    }
    return {};
  }
  // Waits until such a line exists; returns it (empty after the time limit).
  std::string WaitFor(std::initializer_list<std::string_view> parts, size_t from = 0, int timeoutMs = 10000) const {
    std::string line;
    WaitUntil([&] { return !(line = Find(parts, from)).empty(); }, timeoutMs);
    return line;
  }
  size_t Count() const { return Lines().size(); }

 private:
  std::wstring path_;
};

// Ends a process when it goes out of scope, whatever happened in the test.
class ProcessGuard {
 public:
  ProcessGuard() = default;
  explicit ProcessGuard(DWORD processId) { Adopt(processId); }
  ~ProcessGuard() { End(); }
  ProcessGuard(const ProcessGuard&) = delete;
  ProcessGuard& operator=(const ProcessGuard&) = delete;

  void Adopt(DWORD processId) {
    End();
    if (processId) process_ = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                          processId);
  }
  void AdoptWindow(uintptr_t window) {
    DWORD pid = 0;
    if (window) GetWindowThreadProcessId(reinterpret_cast<HWND>(window), &pid);
    Adopt(pid);
  }
  bool Exited(int timeoutMs) const {
    return !process_ || WaitForSingleObject(process_, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
  }
  void End() {
    if (!process_) return;
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_, 10000);
    }
    CloseHandle(process_);
    process_ = nullptr;
  }

 private:
  HANDLE process_ = nullptr;
};

// The process ID a ControlZoo wrote in its log's first line (0 when it did
// not start within the time limit).
inline DWORD StartedProcess(const ZooLog& log) {
  std::string line = log.WaitFor({"START "});
  return line.empty() ? 0 : static_cast<DWORD>(std::stoul(Field(line, "pid")));
}

// One running ControlZoo with its log; ended when it goes out of scope.
class Zoo {
 public:
  // `options` such as L"/title=Zoo A /nosecond"; the log file comes first.
  explicit Zoo(const std::wstring& options = L"") : log_(NewLogPath()) {
    std::wstring command = L"\"" + ControlZooPath() + L"\" \"" + log_.path() + L"\" " + options;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      processId_ = pi.dwProcessId;
      guard_.Adopt(pi.dwProcessId);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
  }
  bool started() const { return processId_ != 0; }
  DWORD processId() const { return processId_; }
  const ZooLog& log() const { return log_; }
  ProcessGuard& guard() { return guard_; }

  // The handle a window reported in its READY line ("Main", "Second", "Child").
  uintptr_t WaitWindow(std::string_view name, int timeoutMs = 10000) const {
    std::string line = log_.WaitFor({"READY win=" + std::string(name) + " "}, 0, timeoutMs);
    return line.empty() ? 0 : static_cast<uintptr_t>(std::stoull(Field(line, "hwnd"), nullptr, 16));
  }
  // Asks the window to log a REPORT line about itself and returns it.
  std::string Report(uintptr_t window) const {
    size_t from = log_.Count();
    PostMessageW(reinterpret_cast<HWND>(window), WM_APP + 1, 0, 0);
    return log_.WaitFor({"REPORT "}, from);
  }

 private:
  ZooLog log_;
  DWORD processId_ = 0;
  ProcessGuard guard_;
};

// A top-level window on a thread of the test process, for what Wine does
// not do across processes (the top-most band). Closed and joined when it
// goes out of scope.
class HostedWindow {
 public:
  explicit HostedWindow(const wchar_t* title) {
    thread_ = std::thread([this, title] {
      HWND w = CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
      window_.store(reinterpret_cast<uintptr_t>(w));
      MSG msg;
      while (w && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_APP) DestroyWindow(w);
        if (msg.message == WM_APP) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    });
    WaitUntil([this] { return window_.load() != 0; });
  }
  ~HostedWindow() {
    PostMessageW(reinterpret_cast<HWND>(window_.load()), WM_APP, 0, 0);
    thread_.join();
  }
  uintptr_t window() const { return window_.load(); }

 private:
  std::atomic<uintptr_t> window_{0};
  std::thread thread_;
};

// ControlZoo's main window on a thread of the test process, logging to a
// file of its own: for what Wine does not do across processes (menus and
// window scroll bars of another process, notifications sent to another
// process). Closed and joined when it goes out of scope.
class HostedZoo {
 public:
  HostedZoo() : log_(NewLogPath()) {
    thread_ = std::thread([this] {
      zoo::OpenLog(log_.path());
      INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
      InitCommonControlsEx(&icc);
      zoo::Options options;
      options.mainTitle = L"Hosted Zoo";
      options.second = false;
      HWND w = zoo::CreateMainWindow(GetModuleHandleW(nullptr), options, true);
      window_.store(reinterpret_cast<uintptr_t>(w));
      MSG msg;
      while (w && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      zoo::CloseLog();
    });
    WaitUntil([this] { return window_.load() != 0; });
  }
  ~HostedZoo() {
    PostMessageW(reinterpret_cast<HWND>(window_.load()), WM_CLOSE, 0, 0);
    thread_.join();
  }
  uintptr_t window() const { return window_.load(); }
  const ZooLog& log() const { return log_; }

 private:
  ZooLog log_;
  std::atomic<uintptr_t> window_{0};
  std::thread thread_;
};

// A host with the real clock and no windows of its own, whose own-window
// answers and stop flag a test can set.
class TestHost : public automation::AutomationHost {
 public:
  automation::WindowHandle debugger = 0;
  automation::WindowHandle engine = 0;
  automation::WindowHandle balloon = 0;
  std::u16string debuggerTitle;
  std::atomic<bool> stop{false};
  int exitRequests = 0;

  automation::WindowHandle DebuggerWindow() override { return debugger; }
  automation::WindowHandle EngineWindow() override { return engine; }
  automation::WindowHandle MainBalloonWindow() override { return balloon; }
  bool KeptTitle(automation::WindowHandle w, std::u16string& title) override {
    if (!w || w != debugger) return false;
    title = debuggerTitle;
    return true;
  }
  bool StopRequested() override { return stop; }
  void RequestExit() override { ++exitRequests; }

  // ACW's waits: what was asked, and the time since the last built-in.
  std::vector<int> scriptSleeps;
  uint64_t sinceLastBuiltin = UINT64_MAX;
  void ScriptSleep(int ms) override {
    scriptSleeps.push_back(ms);
    AutomationHost::ScriptSleep(ms);
  }
  uint64_t MsSinceLastBuiltin() override { return sinceLastBuiltin; }
};

}  // namespace orba::testing
