// The editor and files: saving in the encoding a file was read in, failed
// saves that lose nothing, and files that are no scripts at all.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "engine/common/message_language.h"
#include "engine/common/string_helpers.h"
#include "kestrel/view/editor_messages.h"
#include "tests/kestrel/gui_support.h"

namespace orba::kestrel::testing {
namespace {

// Each test gets a fresh editor host with English messages and its own temporary folder; edit is
// the host's edit window, to which the tests send standard edit messages directly.
class EditorFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessagesInJapanese(false);
    host = std::make_unique<EditorHost>(DefaultEditorSettings(false));
    edit = host->Edit();
  }
  // Selects from the current text length onward, which puts an empty selection at the very end,
  // then replaces it; TRUE makes the insertion undoable like typing.
  void Append(std::u16string_view text) {
    SendMessageW(edit, EM_SETSEL, SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0), -1);
    // Copied into a string because a string_view need not end in a terminator, and EM_REPLACESEL
    // reads its text up to one.
    std::u16string terminated(text);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(terminated.c_str()));
  }
  std::unique_ptr<EditorHost> host;
  HWND edit = nullptr;
  TempDir folder;
};

// Each case writes the bytes, loads them, appends "2" and saves under the file's own name. The
// saved bytes show that a mark is kept when there was one, that every line ends in CR LF on saving
// even after a bare LF, and that UTF-16 keeps two bytes per character: 8 bytes read become 14
// saved.
TEST_F(EditorFiles, SavingKeepsTheEncodingTheFileWasReadIn) {
  struct Case {
    const char* what;
    std::string bytes;
    int encoding;
    std::string saved;
  };
  const Case cases[] = {
      {"UTF-16LE with mark", std::string("\xFF\xFE" "a\0=\0" "1\0", 8), 64,
       std::string("\xFF\xFE" "a\0=\0" "1\0" "2\0\r\0\n\0", 14)},
      {"UTF-8 with mark", "\xEF\xBB\xBF" "s = \"\xE3\x81\x82\"\r\n", 32, "\xEF\xBB\xBF" "s = \"\xE3\x81\x82\"2\r\n"},
      {"UTF-8 without mark", "s = \"\xC3\xA9t\xC3\xA9\"\n", 16, "s = \"\xC3\xA9t\xC3\xA9\"2\r\n"},
      {"ANSI", "x = 1\r\n", 4, "x = 12\r\n"},
  };
  for (const Case& c : cases) {
    // Every case reuses the same path, so each write replaces the previous case's file before it
    // is loaded.
    const std::u16string path = folder / u"script.obx";
    WriteFileBytes(path, c.bytes);
    // LoadIntoEditor and SaveToFile return false on success and true on failure, so success is
    // asserted with ASSERT_FALSE.
    ASSERT_FALSE(host->Editor().LoadIntoEditor(path)) << c.what;
    EXPECT_EQ(SendMessageW(edit, kMsgGetEncoding, 0, 0), c.encoding) << c.what;
    Append(u"2");
    EXPECT_TRUE(host->Editor().IsModified());
    // An empty name with false saves to the path the text was loaded from, and success clears the
    // modified flag.
    EXPECT_FALSE(host->Editor().SaveToFile(u"", false)) << c.what;
    EXPECT_EQ(ReadFileBytes(path), c.saved) << c.what;
    EXPECT_FALSE(host->Editor().IsModified()) << c.what;
  }
}

TEST_F(EditorFiles, SavingUnderANewNameAdoptsIt) {
  host->Editor().LoadLines({u"PRINT 1"});
  EXPECT_TRUE(host->Editor().SaveToFile(u"", false));  // no name yet: refused
  const std::u16string path = folder / u"new.obx";
  // Saving under a new name with true makes that name the editor's own, and OwnPath reports it in
  // upper case.
  EXPECT_FALSE(host->Editor().SaveToFile(path, true));
  EXPECT_EQ(host->Editor().OwnPath(), UpperCase(path));
  EXPECT_FALSE(host->Editor().IsModified());
  // The single line gets a closing CR LF and, with no mark, is written as plain bytes.
  EXPECT_EQ(ReadFileBytes(path), "PRINT 1\r\n");
}

TEST_F(EditorFiles, AFailedSaveLeavesTheFileAndTheTextAsTheyWere) {
  const std::u16string path = folder / u"locked.obx";
  WriteFileBytes(path, "x = 1\r\n");
  ASSERT_FALSE(host->Editor().LoadIntoEditor(path));
  Append(u" + 1");
  // The read-only attribute makes the write fail; the time check below also requires the failure
  // to come back within five seconds.
  SetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str()), FILE_ATTRIBUTE_READONLY);
  platform::FileError error;
  auto start = std::chrono::steady_clock::now();
  // The error object passed in must receive a message text.
  EXPECT_TRUE(host->Editor().SaveToFile(u"", false, &error));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(error.text.empty());
  EXPECT_EQ(ReadFileBytes(path), "x = 1\r\n");
  // The unsaved edit stays in the window and the text stays modified, so nothing typed is lost.
  EXPECT_EQ(WindowText(edit), u"x = 1 + 1");
  EXPECT_TRUE(host->Editor().IsModified());
  // Cleared again so the file can be written and deleted afterwards.
  SetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str()), FILE_ATTRIBUTE_NORMAL);

  // The file's folder disappeared: the save fails, the text stays.
  const std::u16string gone = folder / u"sub";
  CreateDirectoryW(reinterpret_cast<const wchar_t*>(gone.c_str()), nullptr);
  const std::u16string inside = gone + u"\\script.obx";
  WriteFileBytes(inside, "y = 2\r\n");
  ASSERT_FALSE(host->Editor().LoadIntoEditor(inside));
  Append(u"3");
  // Deleting the file and then its folder after loading leaves the editor's own path pointing into
  // a folder that no longer exists.
  DeleteFileW(reinterpret_cast<const wchar_t*>(inside.c_str()));
  RemoveDirectoryW(reinterpret_cast<const wchar_t*>(gone.c_str()));
  EXPECT_TRUE(host->Editor().SaveToFile(u"", false));
  EXPECT_EQ(WindowText(edit), u"y = 23");
}

// A missing file fails to load with notFound set and leaves the text already shown untouched.
TEST_F(EditorFiles, AFileThatCannotBeReadKeepsWhatTheEditorShows) {
  host->Editor().LoadLines({u"kept"});
  platform::FileError error;
  EXPECT_TRUE(host->Editor().LoadIntoEditor(folder / u"absent.obx", &error));
  EXPECT_TRUE(error.notFound);
  EXPECT_EQ(WindowText(edit), u"kept");
}

TEST_F(EditorFiles, FilesThatAreNoScriptsLoadAndShowWithoutTrouble) {
  // The fixed seed gives the same 200000 pseudo-random bytes on every run.
  std::mt19937 random(7);
  std::string binary(200000, '\0');
  for (char& c : binary) c = static_cast<char>(random() & 0xFF);
  std::string fourMegabytes;
  while (fourMegabytes.size() < 4u << 20) fourMegabytes += "ID = GETID(\"Untitled - Notepad\", \"Notepad\")  // one line\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    int minLines;
  };
  // For the long line, 1 << 20 is 1048576 characters, and 1048576 / 1020 is 1028, so it must come
  // back split into at least 1028 lines. The 4 MB script repeats one 58-byte line about 72,300
  // times, well above 60000.
  const Case cases[] = {
      {"binary bytes", binary, 1},
      {"invalid UTF-8", "s = \"\xC3\x28\xA0\xA1\xE2\x28\xA1\"\r\n\xFF\xFE\xFD\r\n", 2},
      {"one line of 1 MB", std::string(1 << 20, 'a'), (1 << 20) / 1020},
      {"4 MB of script", fourMegabytes, 60000},
  };
  for (const Case& c : cases) {
    const std::u16string path = folder / u"odd.obx";
    WriteFileBytes(path, c.bytes);
    auto start = std::chrono::steady_clock::now();
    ASSERT_FALSE(host->Editor().LoadIntoEditor(path)) << c.what;
    // Forces an immediate paint, so the measured time covers drawing the loaded text as well as
    // reading it.
    RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, 10.0) << c.what;
    // The checks below read at most the first 3000 lines, passing each line's starting offset from
    // EM_LINEINDEX to EM_LINELENGTH.
    int lines = static_cast<int>(SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
    EXPECT_GE(lines, c.minLines) << c.what;
    // The language's line limit holds for every line.
    for (int line = 0; line < std::min(lines, 3000); ++line)
      ASSERT_LE(SendMessageW(edit, EM_LINELENGTH, SendMessageW(edit, EM_LINEINDEX, line, 0), 0), 1021) << c.what;
    // Still an editor: Ctrl+End reaches the last line, which takes typing.
    PressKey(VK_END, true);
    // The character goes to the window as WM_CHAR after Ctrl+End has moved the caret.
    SendMessageW(edit, WM_CHAR, L'z', 1);
    // The last line's offset comes from the line count read before typing.
    LRESULT lastStart = SendMessageW(edit, EM_LINEINDEX, lines - 1, 0);
    EXPECT_EQ(WindowText(edit)[lastStart], u'z') << c.what;
    // Prints each case's line count and load time for comparing runs.
    std::printf("%s: %d lines in %.0f ms\n", c.what, lines, took * 1000);
  }
}

}  // namespace
}  // namespace orba::kestrel::testing
