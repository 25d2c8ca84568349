// EXEC: starting Wine's Notepad and ControlZoo, waiting for a program's end,
// and what it gives for programs that cannot be started.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "engine/automation/exec.h"
#include "engine/automation/getid.h"
#include "engine/automation/window_commands.h"
#include "engine/automation/window_list.h"
#include "engine/automation/window_status.h"
#include "tests/unit/automation/zoo_process.h"

namespace orba::automation {
namespace {

using testing::ControlZooPath;
using testing::Field;
using testing::ProcessGuard;
using testing::TestHost;
using testing::U16W;
using testing::WaitUntil;
using testing::ZooLog;

// Milliseconds since `since` on the steady clock, which a change of the system time cannot move,
// so the timing bounds below hold.
int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

TEST(ExecCommandLine, FolderProgramNameAndExtension) {
  struct Case {
    std::u16string line, folder, program, extension;
  };
  // The cases expect the quotes to be dropped. The folder runs up to the last backslash before the
  // line's last dot. The program is the upper-cased text after that backslash, up to the next dot.
  // The extension is the upper-cased last dot with three letters, or empty when a backslash
  // follows it. A line with no dot has none of the three.
  const Case cases[] = {
      {u"notepad.exe", u"", u"NOTEPAD", u".EXE"},
      {u"\"C:\\Program Files\\App\\app.exe\" /x", u"C:\\Program Files\\App\\", u"APP", u".EXE"},
      {u"C:\\Tools\\my.tool.exe", u"C:\\Tools\\", u"MY", u".EXE"},
      {u"explorer.exe /e,C:\\", u"", u"EXPLORER", u""},  // the last delimiter is no dot
      {u"control.exe desk.cpl", u"", u"CONTROL", u".CPL"},
      {u"winhlp32 C:\\help\\old.hlp", u"winhlp32 C:\\help\\", u"OLD", u".HLP"},  // no folder: unused
      {u"cmd /c exit 7", u"", u"", u""},
      {u"C:\\dir.d\\prog", u"C:\\", u"DIR", u""},
      {u"notepad.exe C:\\temp\\a.txtfile", u"notepad.exe C:\\temp\\", u"A", u".TXT"},
      {u"\"C:\\A B\\x.exe\" \"C:\\D\\log.txt\"", u"C:\\A B\\x.exe C:\\D\\", u"LOG", u".TXT"},
      {u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    // Each failure message carries the line it was given, turned into UTF-8 for gtest's output.
    EXPECT_EQ(ExecWorkingFolder(c.line), c.folder) << Utf16ToUtf8(c.line);
    EXPECT_EQ(ExecProgramName(c.line), c.program) << Utf16ToUtf8(c.line);
    EXPECT_EQ(ExecExtension(c.line), c.extension) << Utf16ToUtf8(c.line);
  }
}

// Each test gets its own host and automation state, so the IDs handed out and the action flag
// start afresh.
class ExecTest : public ::testing::Test {
 protected:
  TestHost host;
  AutomationState state{host};
  // Runs EXEC on thread 0. With sync false it gives the started window's ID or -1; with sync true
  // it gives the program's exit code or -1. x and y of -1 with sizes of 0 are what the tests pass
  // when they do not place the window.
  int64_t Run(std::u16string line, bool sync = false, int64_t x = -1, int64_t y = -1, int64_t w = 0, int64_t h = 0) {
    return Exec(state, 0, {std::move(line), sync, x, y, w, h});
  }
  // The log path is ControlZoo's first argument; the options follow unquoted, so they must quote
  // their own blanks.
  std::u16string Zoo(const std::wstring& log, const std::wstring& options) {
    return U16W(L"\"" + ControlZooPath() + L"\" \"" + log + L"\" " + options);
  }
};

TEST_F(ExecTest, StartsNotepadAndGivesItsWindow) {
  const int64_t id = Run(u"notepad.exe");
  ProcessGuard guard;
  // Ended afterwards even when EXEC did not find its window.
  guard.AdoptWindow(id >= 1 ? IdToHnd(state, id) : reinterpret_cast<uintptr_t>(FindWindowW(L"Notepad", nullptr)));
  // The guard is made before this assertion, so Notepad is still ended when the assertion returns
  // from the test.
  ASSERT_GE(id, 1);
  EXPECT_TRUE(state.actionHappened());
  EXPECT_EQ(Status(state, 0, id, ST_CLASS), ItemValue::Text(u"Notepad"));
  EXPECT_NE(Status(state, 0, id, ST_TITLE).text.find(u"Notepad"), std::u16string::npos);
  EXPECT_EQ(Status(state, 0, id, ST_VISIBLE), ItemValue::Bool(true));
  // Found again by title and class; its edit control is among its children.
  EXPECT_EQ(GetId(state, 0, u"Notepad", u"Notepad", 5), id);
  std::vector<int64_t> children;
  EXPECT_GE(GetAllWin(state, 0, id, children), 1);
  bool hasEdit = false;
  for (int64_t child : children) hasEdit = hasEdit || Status(state, 0, child, ST_CLASS) == ItemValue::Text(u"Edit");
  EXPECT_TRUE(hasEdit);
  CtrlWin(state, 0, id, static_cast<int64_t>(WindowCommand::Close));
  // Closing takes effect later, so the test waits until the ID no longer names a live window
  // before checking that the process ended.
  EXPECT_TRUE(WaitUntil([&] { return Status(state, 0, id, ST_ISID) == ItemValue::Bool(false); }));
  EXPECT_TRUE(guard.Exited(5000));
}

TEST_F(ExecTest, PlacesTheWindowItStarted) {
  ZooLog log(testing::NewLogPath());
  const int64_t id = Run(Zoo(log.path(), L"/nosecond /title=\"Zoo Exec\""), false, 150, 160, 420, 310);
  ProcessGuard guard(testing::StartedProcess(log));
  ASSERT_GE(id, 1);
  EXPECT_EQ(Status(state, 0, id, ST_TITLE), ItemValue::Text(u"Zoo Exec"));
  EXPECT_EQ(Status(state, 0, id, ST_X).number, 150);
  EXPECT_EQ(Status(state, 0, id, ST_Y).number, 160);
  EXPECT_EQ(Status(state, 0, id, ST_WIDTH).number, 420);
  EXPECT_EQ(Status(state, 0, id, ST_HEIGHT).number, 310);
}

TEST_F(ExecTest, WaitsForTheEndAndGivesTheExitCode) {
  // cmd ends at once with code 7, and a synchronous EXEC gives that code instead of a window ID.
  EXPECT_EQ(Run(u"cmd /c exit 7", true), 7);
  ZooLog log(testing::NewLogPath());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(Zoo(log.path(), L"/nosecond /exitafter=600 /exitcode=5"), true, 30, 40), 5);
  // 550 rather than 600 allows for timer granularity while still proving that EXEC waited for the
  // program's end.
  EXPECT_GE(ElapsedMs(start), 550);
  // The window was placed while the program ran.
  const std::string move = log.Find({"WINDOW win=Main msg=WM_MOVE"}, 0);
  EXPECT_FALSE(log.Find({"QUIT code=5"}).empty());
  EXPECT_FALSE(move.empty());
}

TEST_F(ExecTest, ProgramsThatCannotStartGiveMinusOne) {
  // A folder, not a program: starting it must fail like the missing files, the empty line, the
  // bare pair of quotes and the 20000-character line.
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  for (const std::u16string& line :
       {std::u16string(u"no_such_program_here.exe"), std::u16string(u"C:\\no\\such\\folder\\x.exe /y"),
        U16W(windows), std::u16string(), std::u16string(u"\"\""), std::u16string(20000, u'x')}) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(line), -1) << Utf16ToUtf8(line.substr(0, 40));
    EXPECT_EQ(Run(line, true), -1) << Utf16ToUtf8(line.substr(0, 40));
    // Both calls together stay under 3 s, so a synchronous EXEC does not wait on a program that
    // never started.
    EXPECT_LT(ElapsedMs(start), 3000);
  }
}

TEST_F(ExecTest, APathWithBlanksStartsInItsOwnFolder) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // The folder name has a blank and this process's ID, so test processes running at the same time
  // get separate folders.
  const std::filesystem::path folder =
      std::filesystem::path(temp) / (L"orba exec " + std::to_wstring(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path exe = folder / L"Control Zoo.exe";
  std::filesystem::copy_file(ControlZooPath(), exe, std::filesystem::copy_options::overwrite_existing);
  {
    // The working folder is taken from the text before the command line's
    // last ".", so the arguments here have none.
    ZooLog log((folder / L"zoolog").wstring());
    const int64_t id =
        Run(U16W(L"\"" + exe.wstring() + L"\" \"" + log.path() + L"\" /nosecond \"/title=Zoo Blanks\""));
    ProcessGuard guard(testing::StartedProcess(log));
    ASSERT_GE(id, 1);
    EXPECT_EQ(Status(state, 0, id, ST_TITLE), ItemValue::Text(u"Zoo Blanks"));
    std::u16string path = Status(state, 0, id, ST_PATH).text;
    EXPECT_EQ(std::filesystem::path(std::wstring(path.begin(), path.end())).filename(), L"Control Zoo.exe");
    // ControlZoo logs a START entry whose cwd field is the folder it was started in.
    const std::string start = log.WaitFor({"START "});
    const std::u16string cwd = U16(Field(start, "cwd"));
    EXPECT_EQ(std::filesystem::path(std::wstring(cwd.begin(), cwd.end())), folder) << "its working folder";
  }
  // Removal waits until the block has ended the program and its log. The error_code form of
  // remove_all leaves the folder behind instead of throwing when removal fails.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// EXEC (like a click or a key) sets ActionHappened; the next default wait
// of GETID is then 8 s instead of 0.8 s, long enough for a slow window.
TEST_F(ExecTest, AfterAnActionTheDefaultWaitIsLonger) {
  {
    // This window appears 3 s after start, later than the short default wait allows.
    testing::Zoo slow(L"/nosecond \"/title=Zoo Slow One\" /delay=3000");
    state.setActionHappened(false);
    EXPECT_EQ(GetId(state, 0, u"Zoo Slow One", u""), -1) << "0.8 s are not enough";
  }
  testing::Zoo slow(L"/nosecond \"/title=Zoo Slow Two\" /delay=3000");
  state.setActionHappened(true);
  const int64_t id = GetId(state, 0, u"Zoo Slow Two", u"");
  EXPECT_EQ(IdToHnd(state, id), slow.WaitWindow("Main", 0));
  EXPECT_FALSE(state.actionHappened()) << "the main thread's GETID clears it";
}

}  // namespace
}  // namespace orba::automation
