// The script's windows where a script cannot look: every box closes with its
// cancel result when the run stops, files dropped on the input box, the
// hand-off of work to the main thread when the run stops first, the
// balloon of OPTION FIXBALLOON, hot keys released at the end of a run, the
// schedule's wake-up (armed for the next due minute of a schedule, and its
// timer posting the message), the run log used by a handler run while it
// is written, and the restart message of ORBA.exe.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/dialogs/win32/boxes.h"
#include "engine/builtins/dialogs/win32/engine_window.h"
#include "engine/builtins/dialogs/win32/main_thread_calls.h"
#include "engine/builtins/dialogs/win32/popup_menu_window.h"
#include "engine/builtins/dialogs/win32/script_windows_family.h"
#include "engine/builtins/families.h"
#include "engine/builtins/general_functions.h"
#include "engine/builtins/threads/win32/program_messages.h"
#include "engine/common/ini_file.h"
#include "engine/common/message_language.h"
#include "engine/common/paths.h"
#include "engine/common/text_file.h"
#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/run/run_log.h"
#include "engine/lang/data/value.h"
#include "engine/platform/platform.h"
#include "engine/platform/screen.h"
#include "tests/unit/automation/zoo_process.h"
#include "tests/unit/lang/capturing_host.h"

namespace orba::builtins::dialogs {
namespace {

using orba::testing::WaitUntil;

// A top-level window of class `cls` of this process (other test programs
// may show boxes of the same class at the same time), or null.
HWND OwnWindow(const wchar_t* cls) {
  for (HWND w = FindWindowExW(nullptr, nullptr, cls, nullptr); w; w = FindWindowExW(nullptr, w, cls, nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId()) return w;
  }
  return nullptr;
}

HWND FindOwn(const wchar_t* cls) {
  HWND found = nullptr;
  WaitUntil([&] {
    found = OwnWindow(cls);
    return found != nullptr && IsWindowVisible(found);
  });
  return found;
}

BoxContext ContextFor(std::optional<Placed>& last, std::atomic<bool>& stop) {
  BoxContext context;
  context.look.caption = u"ORBA - box test";
  context.lastPlace = &last;
  context.mustClose = [&stop] { return stop.load(); };
  return context;
}

// Sets `stop` once a visible window of class `cls` is there.
std::thread StopWhenShown(const wchar_t* cls, std::atomic<bool>& stop, std::atomic<bool>& seen) {
  return std::thread([cls, &stop, &seen] {
    for (int i = 0; i < 1000 && !seen; ++i) {
      HWND w = OwnWindow(cls);
      seen = w && IsWindowVisible(w);
      Sleep(10);
    }
    stop = true;
  });
}

TEST(ScriptBoxes, EveryBoxClosesWithItsCancelResultWhenTheRunStops) {
  std::optional<Placed> last;
  {
    std::atomic<bool> stop{false}, seen{false};
    std::thread stopper = StopWhenShown(L"TUmsgDlg_orba", stop, seen);
    MessageBoxRequest request;
    request.text = u"stopped";
    request.buttons = 4 + 8;
    EXPECT_EQ(RunMessageBox(request, ContextFor(last, stop)), 2);
    stopper.join();
    EXPECT_TRUE(seen);
    EXPECT_EQ(OwnWindow(L"TUmsgDlg_orba"), nullptr);
  }
  {
    std::atomic<bool> stop{false}, seen{false};
    std::thread stopper = StopWhenShown(L"TUinpBox_orba", stop, seen);
    InputBoxRequest request;
    request.prompt = u"stopped";
    request.text = u"typed";
    EXPECT_FALSE(RunInputBox(request, ContextFor(last, stop)).has_value());
    stopper.join();
    EXPECT_TRUE(seen);
  }
  for (const int64_t kind : {int64_t{2}, int64_t{2 + 64}}) {
    std::atomic<bool> stop{false}, seen{false};
    std::thread stopper = StopWhenShown(L"TUslctBox_orba", stop, seen);
    SelectBoxRequest request;
    request.kind = kind;
    request.message = u"stopped";
    request.choices = {u"a", u"b"};
    const lang::Value result = RunSelectBox(request, ContextFor(last, stop));
    EXPECT_EQ(lang::ValueToText(result, lang::TextForm::Plain), kind == 2 ? u"0" : u"");
    stopper.join();
    EXPECT_TRUE(seen);
  }
  {
    std::atomic<bool> stop{false}, seen{false};
    std::thread stopper = StopWhenShown(L"#32768", stop, seen);
    EngineWindow owner;
    owner.MakeOnThisThread();
    KeptPopupMenu menu;
    EXPECT_EQ(menu.Run({u"File", u"{Open", u"Save}", u"Quit"}, POINT{100, 100}, owner.Handle(), [&] { return stop.load(); }),
              -1);
    stopper.join();
    EXPECT_TRUE(seen);
  }
}

// The program the shell starts for mailto: links, set for one test and put
// back afterwards.
class MailtoHandler {
 public:
  explicit MailtoHandler(const std::wstring& command) {
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr)) return;
    wchar_t old[1024] = {};
    DWORD bytes = sizeof old;
    had_ = RegQueryValueExW(key_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &bytes) == ERROR_SUCCESS;
    old_ = old;
    Set(command);
  }
  ~MailtoHandler() {
    if (!key_) return;
    if (had_) Set(old_);
    else RegDeleteValueW(key_, nullptr);
    RegCloseKey(key_);
  }
  bool ok() const { return key_ != nullptr; }

 private:
  static constexpr const wchar_t* kKey = L"mailto\\shell\\open\\command";
  void Set(const std::wstring& value) {
    RegSetValueExW(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  HKEY key_ = nullptr;
  bool had_ = false;
  std::wstring old_;
};

// A link in a message box opens with the shell: Enter on the label's
// focused link starts the program registered for mailto: (here cmd, which
// writes what it was given into a file).
TEST(ScriptBoxes, ALinkOpensWithTheShell) {
  const std::u16string temp = platform::TempFolder();
  const std::wstring written =
      std::wstring(temp.begin(), temp.end()) + L"\\orba_link_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  DeleteFileW(written.c_str());
  MailtoHandler handler(L"cmd.exe /c echo %1> \"" + written + L"\"");
  ASSERT_TRUE(handler.ok());
  std::optional<Placed> last;
  std::atomic<bool> stop{false};
  std::string opened;
  std::thread clicker([&] {
    HWND box = FindOwn(L"TUmsgDlg_orba");
    HWND label = FindWindowExW(box, nullptr, L"SysLink", nullptr);
    // Straight to the label, past the box's keyboard handling (which makes
    // Enter the default button): focus goes to its first link.
    SendMessageW(label, WM_SETFOCUS, 0, 0);
    SendMessageW(label, WM_KEYDOWN, VK_RETURN, 0);
    WaitUntil([&] {
      opened.clear();
      if (FILE* f = _wfopen(written.c_str(), L"rb")) {
        char chunk[256];
        for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) opened.append(chunk, n);
        fclose(f);
      }
      return opened.find("example.org") != std::string::npos;
    });
    stop = true;
  });
  MessageBoxRequest request;
  request.text = u"Write to mailto:help@example.org please";
  request.buttons = 1;
  request.links = true;
  RunMessageBox(request, ContextFor(last, stop));
  clicker.join();
  EXPECT_NE(opened.find("mailto:help@example.org"), std::string::npos) << opened;
  DeleteFileW(written.c_str());
}

// An HDROP as the shell makes it for a drop of `paths`.
HGLOBAL MakeDrop(const std::vector<std::wstring>& paths) {
  size_t chars = 1;
  for (const auto& p : paths) chars += p.size() + 1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  auto* out = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
  for (const auto& p : paths) {
    std::memcpy(out, p.c_str(), p.size() * sizeof(wchar_t));
    out += p.size() + 1;
  }
  GlobalUnlock(memory);
  return memory;
}

std::wstring FieldText(HWND box) {
  HWND field = FindWindowExW(box, nullptr, L"EDIT", nullptr);
  wchar_t text[512] = {};
  SendMessageW(field, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
  return text;
}

TEST(ScriptBoxes, FilesDroppedOnTheInputBoxGoIntoItsField) {
  std::optional<Placed> last;
  std::atomic<bool> stop{false};
  std::wstring afterFirst, afterSecond;
  std::thread dropper([&] {
    HWND box = FindOwn(L"TUinpBox_orba");
    for (int i = 0; i < 500 && FieldText(box) != L"start "; ++i) Sleep(10);
    // The box frees what it is given, as the shell's drop target does.
    PostMessageW(box, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({L"C:\\a.txt", L"C:\\b c.txt"})), 0);
    for (int i = 0; i < 500 && FieldText(box) == L"start "; ++i) Sleep(10);
    afterFirst = FieldText(box);
    PostMessageW(box, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({L"C:\\d.txt"})), 0);
    for (int i = 0; i < 500 && FieldText(box) == afterFirst; ++i) Sleep(10);
    afterSecond = FieldText(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  InputBoxRequest request;
  request.prompt = u"Drop files here";
  request.text = u"start ";
  const std::optional<std::u16string> result = RunInputBox(request, ContextFor(last, stop));
  dropper.join();
  EXPECT_EQ(afterFirst, L"start C:\\a.txt\tC:\\b c.txt");
  EXPECT_EQ(afterSecond, L"C:\\d.txt");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, u"C:\\d.txt");
}

TEST(MainThreadCallsTest, WorkNotStartedWhenTheRunStopsIsWithdrawn) {
  EngineWindow window;
  window.MakeOnThisThread();
  MainThreadCalls calls;
  window.SetHandler(kMessageRunCalls, [&](WPARAM, LPARAM) {
    calls.RunWaiting();
    return LRESULT{0};
  });
  std::atomic<bool> stop{false};
  std::atomic<int> ran{0};
  MainThreadCalls::Result result = MainThreadCalls::Result::kDone;
  // This thread pumps no messages yet: the work waits until the stop.
  std::thread worker([&] { result = calls.Run(window.Handle(), kMessageRunCalls, [&] { ++ran; }, [&] { return stop.load(); }); });
  Sleep(200);
  stop = true;
  worker.join();
  EXPECT_EQ(result, MainThreadCalls::Result::kWithdrawn);
  platform::ProcessPendingMessages();
  EXPECT_EQ(ran, 0);

  // Nor does work wait for a thread that stays inside a long call: it is
  // handed back, not run there.
  stop = false;
  std::atomic<bool> busy{false};
  std::thread second([&] {
    result = calls.Run(window.Handle(), kMessageRunCalls, [&] { ++ran; }, [&] { return stop.load(); },
                       [&] { return busy.load(); });
  });
  Sleep(100);
  busy = true;  // this thread "enters a call" after the work was handed over
  second.join();
  EXPECT_EQ(result, MainThreadCalls::Result::kBusy);
  platform::ProcessPendingMessages();
  EXPECT_EQ(ran, 0);

  // Work that runs hands back its exception to the thread that asked.
  stop = false;
  bool threw = false;
  std::thread failing([&] {
    try {
      calls.Run(window.Handle(), kMessageRunCalls, [] { throw std::runtime_error("x"); }, [] { return false; });
    } catch (const std::runtime_error&) {
      threw = true;
    }
  });
  EXPECT_TRUE(WaitUntil([&] { return threw; }));
  failing.join();
}

// A run of the engine on this thread, with the Windows families.
class WindowRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessagesInJapanese(false);
    RegisterAllFamilies(registry_);
    registry_.AttachEngine(engine_);
  }
  void TearDown() override { platform::RemoveFile(path_); }

  lang::RunResult Run(const std::vector<std::u16string>& lines) {
    EXPECT_FALSE(WriteTextFile(path_, lines, kEncodingUtf8));
    return engine_.RunFile(path_, {});
  }
  ScriptWindowsFamily& Family() { return *dynamic_cast<ScriptWindowsFamily*>(registry_.Windows()); }

  const std::u16string path_ = platform::TempFolder() + u"\\orba_dialog_windows_" +
                               Utf8ToUtf16(std::to_string(GetCurrentProcessId())) + u".OBX";
  lang::CapturingHost host_;
  lang::TUScript engine_{host_};
  BuiltinRegistry registry_;
};

TEST_F(WindowRunTest, HotKeysAreReleasedAtTheEndOfTheRun) {
  ASSERT_EQ(Run({u"PRINT SETHOTKEY(VK_F10, MOD_CONTROL + MOD_ALT, \"H\")", u"PROCEDURE H()", u"FEND"}),
            lang::RunResult::kFinished);
  EXPECT_EQ(host_.printed, std::vector<std::u16string>{u"True"});
  // The engine window lives on; its hot key does not.
  ASSERT_TRUE(IsWindow(Family().Window().Handle()));
  EXPECT_TRUE(RegisterHotKey(nullptr, 77, MOD_CONTROL | MOD_ALT, VK_F10));
  UnregisterHotKey(nullptr, 77);
}

TEST_F(WindowRunTest, FixBalloonMakesAToolWindowOwnedByTheDesktop) {
  HWND balloon = nullptr;
  LONG_PTR exStyle = 0;
  HWND owner = nullptr;
  std::thread watcher([&] {
    for (int i = 0; i < 1000 && !balloon; ++i, Sleep(10)) balloon = OwnWindow(L"TFfukidsi");
    exStyle = GetWindowLongPtrW(balloon, GWL_EXSTYLE);
    owner = GetWindow(balloon, GW_OWNER);
    engine_.RequestStop();
  });
  Run({u"OPTION FIXBALLOON", u"FUKIDASI(\"fixed\", 10, 10)", u"WHILE TRUE", u"  SLEEP(0.05)", u"WEND"});
  watcher.join();
  ASSERT_NE(balloon, nullptr);
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  EXPECT_TRUE(exStyle & WS_EX_NOACTIVATE);
  EXPECT_EQ(owner, nullptr) << "no window of the program owns it";
  EXPECT_FALSE(IsWindow(balloon)) << "the run's end takes the balloon away";
}

// A schedule due every day at 12:00 (and entries that do not count).
class NoonSchedule : public ProgramLink {
 public:
  std::vector<std::u16string> ScheduleEntries() override { return {u"STARTS", u"win:x", u"12:00 job.OBX"}; }
  bool ScheduleDueAt(double minute) override {
    const lang::DateParts p = lang::DecodeOleDate(minute);
    return p.hour == 12 && p.minute == 0;
  }
};

TEST_F(WindowRunTest, TheWakeUpIsArmedForTheNextDueMinute) {
  NoonSchedule schedule;
  registry_.Windows()->SetProgramLink(&schedule);
  IniWriteValue(u"SCHEDULE", u"WakeUp", u"1");
  std::atomic<bool> armed{false};
  std::thread poster([&] {
    HWND window = nullptr;
    for (int i = 0; i < 1000 && !window; ++i, Sleep(10)) window = Family().Window().Handle();
    Sleep(100);
    PostMessageW(window, kMessageScheduleWakeUp, 0, 0);
    armed = WaitUntil([&] { return Family().Messages().ArmedWakeUp() != 0; });
    engine_.RequestStop();
  });
  Run({u"WHILE TRUE", u"  SLEEP(0.05)", u"WEND"});
  poster.join();
  IniDeleteValue(u"SCHEDULE", u"WakeUp");
  ASSERT_TRUE(armed);
  const lang::DateParts due = lang::DecodeOleDate(Family().Messages().ArmedWakeUp());
  EXPECT_EQ(due.hour, 12);
  EXPECT_EQ(due.minute, 0);
  const platform::LocalDateTime now = platform::LocalNow();
  const double today = EncodeOleDate(now.year, now.month, now.day, 0, 0, 0, 0);
  EXPECT_GE(Family().Messages().ArmedWakeUp(), today + 0.5);
  EXPECT_LT(Family().Messages().ArmedWakeUp(), today + 1.51);
}

TEST(ProgramMessagesTest, TheWakeUpTimerPostsTheMessageWhenItFires) {
  EngineWindow window;
  window.MakeOnThisThread();
  int fired = 0;
  window.SetHandler(kMessageScheduleWakeUp, [&](WPARAM, LPARAM) {
    ++fired;
    return LRESULT{0};
  });
  const platform::LocalDateTime n = platform::LocalNow();
  const double now = EncodeOleDate(n.year, n.month, n.day, n.hour, n.minute, n.second, n.millisecond);
  ASSERT_TRUE(ProgramMessages::StartWakeUpTimer(now + 1.5 / 86400.0, window.Handle()));
  EXPECT_TRUE(WaitUntil([&] { return fired == 1; }, 15000));
}

std::wstring ProgramPathOf(const char* path) {
  std::wstring p = orba::testing::Wide(U16(path));
  for (wchar_t& c : p)
    if (c == L'/') c = L'\\';
  return p;
}

// Writing the run log processes messages; a handler run from there (the
// restart message flushes the log, a hot key's handler prints) must find
// the log free. The body runs on a thread of its own so that a deadlock
// fails the test instead of hanging the run.
TEST(ProgramMessagesTest, AHandlerRunWhileTheLogIsWrittenUsesTheLogToo) {
  const std::u16string path = platform::TempFolder() + u"\\orba_run_log_" +
                              Utf8ToUtf16(std::to_string(GetCurrentProcessId())) + u".LOG";
  platform::RemoveFile(path);
  lang::RunLog log;
  log.SetPath(path);
  log.SetMode(lang::RunLog::kPlain);
  std::atomic<bool> done{false};
  std::thread body([&] {
    EngineWindow window;
    window.MakeOnThisThread();
    const UINT message = WM_APP + 0x70;
    window.SetHandler(message, [&](WPARAM, LPARAM) {
      log.Write(u"written by the handler");
      log.Flush();
      return LRESULT{0};
    });
    log.Write(u"written before");
    PostMessageW(window.Handle(), message, 0, 0);
    log.Flush();
    log.Flush();
    done = true;
  });
  if (!WaitUntil([&] { return done.load(); }, 20000)) {
    ADD_FAILURE() << "the log stayed locked for the handler run while it was written";
    std::fflush(stdout);
    ExitProcess(1);
  }
  body.join();
  TextLines lines;
  int encoding = 0;
  ASSERT_FALSE(ReadTextFile(path, lines, encoding));
  EXPECT_EQ(lines, (TextLines{u"written before", u"written by the handler"}));
  platform::RemoveFile(path);
}

TEST(ProgramMessagesTest, TheRestartMessageSavesTheStateAndRunsTheScriptAgain) {
  const std::u16string folder = platform::TempFolder() + u"\\orba_restart_" +
                                Utf8ToUtf16(std::to_string(GetCurrentProcessId()));
  platform::CreateDirectories(folder);
  const std::u16string script = folder + u"\\restart.OBX";
  const std::u16string marker = folder + u"\\second.txt";
  const std::u16string settings = SettingsFolder(true) + u"\\";
  platform::RemoveFile(settings + u"SV_COM_H.TMP");
  // First run: show the print window and wait; the second run leaves a mark.
  ASSERT_FALSE(WriteTextFile(script,
                             {u"IFB FOPEN(\"" + marker + u"\", F_EXISTS) THEN",
                              u"  F = FOPEN(\"" + marker + u"\", F_WRITE)",
                              u"  FPUT(F, \"second run\")",
                              u"  FCLOSE(F)",
                              u"ELSE",
                              u"  F = FOPEN(\"" + marker + u"\", F_WRITE)",
                              u"  FCLOSE(F)",
                              u"  LOGPRINT(TRUE, 70, 80, 400, 200)",
                              u"  PRINT \"a line of the first run\"",
                              u"  FOR I = 1 TO 600",
                              u"    SLEEP(0.05)",
                              u"  NEXT",
                              u"ENDIF"},
                             kEncodingUtf8));
  std::wstring commandLine = L"\"" + ProgramPathOf(ORBA_EXE) + L"\" \"" + orba::testing::Wide(script) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process));
  CloseHandle(process.hThread);
  HWND engineWindow = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    engineWindow = FindWindowW(L"TUScript_orba", L"ORBA - restart.OBX");
    return engineWindow && IsWindowVisible(engineWindow);
  }));
  ASSERT_TRUE(WaitUntil([&] {
    wchar_t text[256] = {};
    SendMessageW(FindWindowExW(engineWindow, nullptr, L"EDIT", nullptr), WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    return std::wstring(text).find(L"a line of the first run") != std::wstring::npos;
  }));
  PostMessageW(engineWindow, kMessageRestart, 7, 0);
  if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the first ORBA.exe did not end after the restart message";
    TerminateProcess(process.hProcess, 1);  // not left behind for the tests that follow
  }
  CloseHandle(process.hProcess);

  const std::u16string saved = IniReadValue(u"EXTR_SECTION", u"COM_REFILE", settings + u"ORBA.INI");
  EXPECT_EQ(saved.rfind(u"7,70,80,400,200,ORBA - restart.OBX,", 0), 0u) << Utf16ToUtf8(saved);
  TextLines lines;
  int encoding = 0;
  EXPECT_FALSE(ReadTextFile(settings + u"SV_COM_H.TMP", lines, encoding));
  EXPECT_NE(std::find(lines.begin(), lines.end(), u"a line of the first run"), lines.end());
  // The new instance ran the same script again.
  EXPECT_TRUE(WaitUntil([&] {
    TextLines mark;
    int e = 0;
    return !ReadTextFile(marker, mark, e) && !mark.empty() && mark.front() == u"second run";
  }, 20000));
  IniDeleteValue(u"EXTR_SECTION", u"COM_REFILE", settings + u"ORBA.INI");
  platform::RemoveFile(settings + u"SV_COM_H.TMP");
  platform::RemoveFile(marker);
  platform::RemoveFile(script);
}

}  // namespace
}  // namespace orba::builtins::dialogs
