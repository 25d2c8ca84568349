/*
 * Handles the engine window's schedule wake-up and restart messages. OnWakeUp reads the schedule
 * through the family's ProgramLink, finds the next due minute, and arms a waitable timer 30
 * seconds before it; the waiting thread then posts the wake-up message, which arms the next time.
 * armed_ holds the minute armed last, so a repeated message for the same minute starts no second
 * waiter. OnRestart releases the hot keys, saves window and link state to INI values and temporary
 * files, starts the program again with the link's arguments, and ends this process.
 */
#include "engine/builtins/threads/win32/program_messages.h"

#include <thread>
#include <vector>

#include "engine/builtins/dialogs/win32/script_windows_family.h"
#include "engine/builtins/general_functions.h"
#include "engine/builtins/threads/schedule.h"
#include "engine/builtins/threads/win32/hot_keys.h"
#include "engine/common/ini_file.h"
#include "engine/common/paths.h"
#include "engine/common/pump.h"
#include "engine/common/startup.h"
#include "engine/common/text_file.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/data/value.h"
#include "engine/platform/platform.h"
#include "engine/platform/screen.h"

namespace orba::builtins {
namespace {

// 30 s expressed in days (30/86400 ≈ 0.000347), the unit of OLE dates.
constexpr double kWakeUpLeadDays = 30.0 / 86400.0;  // the timer fires 30 s before the entry
constexpr int kRestartPumps = 100;

double OleNow() {
  const platform::LocalDateTime n = platform::LocalNow();
  return EncodeOleDate(n.year, n.month, n.day, n.hour, n.minute, n.second, n.millisecond);
}

// The decimal digits are ASCII, so widening each char gives the same UTF-16 text.
std::u16string Decimal(long long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// On Windows, wchar_t and char16_t are both 16-bit UTF-16 units, so the buffer is passed as is.
const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

}  // namespace

ProgramMessages::ProgramMessages(dialogs::ScriptWindowsFamily& family) : family_(family) {
  family_.Window().SetHandler(dialogs::kMessageScheduleWakeUp, [this](WPARAM, LPARAM) { return OnWakeUp(); });
  family_.Window().SetHandler(dialogs::kMessageRestart, [this](WPARAM w, LPARAM) { return OnRestart(w); });
}

LRESULT ProgramMessages::OnWakeUp() {
  ProgramLink* link = family_.Link();
  // Without a link, or when the SCHEDULE/WakeUp setting is not "1", nothing is armed.
  if (!link || IniReadValue(u"SCHEDULE", u"WakeUp") != u"1") return 0;
  bool anyCounts = false;
  for (const std::u16string& entry : link->ScheduleEntries()) anyCounts = anyCounts || ScheduleEntryCounts(entry);
  if (!anyCounts) return 0;
  const std::optional<double> due = NextDueMinute(OleNow(), [link](double minute) { return link->ScheduleDueAt(minute); });
  // When the message arrives again before the armed timer fires and the due minute is unchanged,
  // no second timer is started.
  if (!due || *due == armed_.load()) return 0;
  armed_ = *due;
  // A due minute of 08:00:00 arms the timer for 07:59:30 local time.
  StartWakeUpTimer(*due - kWakeUpLeadDays, family_.Window().Handle());
  return 0;
}

bool ProgramMessages::StartWakeUpTimer(double oleTime, HWND window) {
  const lang::DateParts p = lang::DecodeOleDate(oleTime);
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(p.year);
  local.wMonth = static_cast<WORD>(p.month);
  local.wDay = static_cast<WORD>(p.day);
  local.wHour = static_cast<WORD>(p.hour);
  local.wMinute = static_cast<WORD>(p.minute);
  local.wSecond = static_cast<WORD>(p.second);
  local.wMilliseconds = static_cast<WORD>(p.millisecond);
  FILETIME localFile{}, universal{};
  // SetWaitableTimer takes a positive due time as an absolute UTC FILETIME in 100 ns units, so the
  // local time is converted first.
  if (!SystemTimeToFileTime(&local, &localFile) || !LocalFileTimeToFileTime(&localFile, &universal)) return false;
  // A manual-reset timer, which stays signalled once it fires.
  HANDLE timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  if (!timer) return false;
  LARGE_INTEGER dueTime;
  dueTime.LowPart = universal.dwLowDateTime;
  dueTime.HighPart = static_cast<LONG>(universal.dwHighDateTime);
  // fResume: the timer may wake the computer from sleep.
  if (!SetWaitableTimer(timer, &dueTime, 0, nullptr, nullptr, TRUE)) {
    CloseHandle(timer);
    return false;
  }
  // The thread owns the timer handle and closes it after the wait, so it is detached and nobody
  // joins it.
  std::thread([timer, window] {
    WaitForSingleObject(timer, INFINITE);
    CloseHandle(timer);
    PostMessageW(window, dialogs::kMessageScheduleWakeUp, 0, 0);
  }).detach();
  return true;
}

LRESULT ProgramMessages::OnRestart(WPARAM number) {
  ProgramLink fallback;
  // When the family has no link, a default-made one stands in, so the same steps run.
  ProgramLink& link = family_.Link() ? *family_.Link() : fallback;
  dialogs::EngineWindow& window = family_.Window();
  link.CleanUpForRestart();
  family_.Keys().ReleaseAll();
  // Pending messages are handled after cleanup and hot-key release, before any state is saved.
  PumpMessages(kRestartPumps);
  // In mode 2 a restart number of 0 ends the process without saving state or starting a new
  // instance.
  if (link.Mode() == 2 && number == 0) ExitProcess(0);

  // What the new instance picks up: the print window's place and caption,
  // the debugger's kept text and restart entries, the printed lines.
  const RECT r = window.Bounds();
  wchar_t caption[512] = {};
  GetWindowTextW(window.Handle(), caption, 511);
  const std::u16string captionText(reinterpret_cast<const char16_t*>(caption));
  // The value is number,left,top,width,height,caption,kept text; for example, number 3 with bounds
  // (10,20)-(410,320) starts "3,10,20,400,300,".
  IniWriteValue(u"EXTR_SECTION", u"COM_REFILE",
                Decimal(static_cast<long long>(number)) + u"," + Decimal(r.left) + u"," + Decimal(r.top) + u"," +
                    Decimal(r.right - r.left) + u"," + Decimal(r.bottom - r.top) + u"," + captionText + u"," +
                    link.KeptText());
  const std::vector<std::u16string> entries = link.RestartEntries();
  if (!entries.empty()) {
    std::u16string joined;
    // Every entry is preceded by a comma, so {"a","b"} is written as ",a,b".
    for (const std::u16string& e : entries) joined += u"," + e;
    IniWriteValue(u"EXTR_SECTION", u"COM_RESCJULE", joined);
  }
  const std::u16string folder = SettingsFolder(true) + platform::PathSeparator();
  const std::vector<std::u16string> lines = window.Lines();
  // Printed lines are saved only when the window is visible and holds some.
  if (window.Visible() && !lines.empty()) WriteTextFile(folder + u"SV_COM_H.TMP", lines, kEncodingUtf8);
  link.SaveWindowList(folder + u"SV_WIN_ARI.TMP");

  // Every window of the engine's thread goes out of sight, the program
  // starts again and this process ends.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM) -> BOOL {
        ShowWindow(w, SW_HIDE);
        return TRUE;
      },
      0);
  // ExitProcess ends the process without unwinding the stack, so the log is flushed explicitly
  // here.
  family_.Engine().Log().Flush();
  const std::u16string program = platform::ProgramPath();
  const std::u16string arguments = link.RestartArguments();
  // The program path is quoted so that a path with spaces stays one argument.
  std::u16string commandLine = u"\"" + program + u"\"" + (arguments.empty() ? u"" : u" " + arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // Whether or not the new process starts, this process ends below; only the handles of the new
  // process are closed.
  if (CreateProcessW(W(program), reinterpret_cast<wchar_t*>(commandLine.data()), nullptr, nullptr, TRUE, 0, nullptr,
                     nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  ExitProcess(0);
}

}  // namespace orba::builtins
