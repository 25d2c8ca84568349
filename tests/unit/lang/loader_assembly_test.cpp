// Assembling the program text from a main file and the files it CALLs, on
// real files in a temporary folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/message_language.h"
#include "engine/common/string_helpers.h"
#include "engine/common/utf.h"
#include "engine/lang/load/script_loader.h"
#include "tests/unit/lang/loader_fixture.h"

namespace orba::lang {
namespace {

using testing::CurrentDirectoryGuard;
using testing::RecordingHost;
using testing::ScriptFolder;

// Converts each line to UTF-8 so that failed comparisons print readable text.
std::vector<std::string> Utf8(const std::vector<std::u16string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(Utf16ToUtf8(l));
  return out;
}

// Each test gets its own temporary ScriptFolder and RecordingHost; English messages are set before
// and after each test so that a test switching to Japanese leaves the next one unaffected.
class LoaderAssembly : public ::testing::Test {
 protected:
  void SetUp() override { SetMessagesInJapanese(false); }
  void TearDown() override { SetMessagesInJapanese(false); }

  // preferCopies makes the loader read a file's "$$$" copy instead of the saved file.
  AssembledProgram Assemble(const std::u16string& main, bool preferCopies = false) {
    return AssembleProgram(main, preferCopies, host);
  }
  // The program text with paths compared without regard to case.
  std::vector<std::string> UpperLines(const AssembledProgram& p) {
    std::vector<std::u16string> upper;
    for (const auto& l : p.lines) upper.push_back(UpperCase(l));
    return Utf8(upper);
  }
  // Passes each expected line through folder.Expected, so tables can write the temporary folder as
  // <T>.
  std::vector<std::string> Expected(const std::vector<std::string>& lines) {
    std::vector<std::u16string> out;
    for (const auto& l : lines) out.push_back(folder.Expected(l));
    return Utf8(out);
  }

  ScriptFolder folder;
  RecordingHost host;
};

// Top-level lines go into PROCEDURE __MAIN__(), closed by a FEND placed before the first
// definition; keywords and names come out uppercased and the leading tab is dropped.
TEST_F(LoaderAssembly, MainFileIsWrappedAsMainProcedure) {
  const auto main = folder.Write("Main.obx", {"x = 1", "\tfunction f(a)", "result = a", "fend", "procedure p()", "fend"});
  const AssembledProgram p = Assemble(main);
  ASSERT_FALSE(p.failed) << Utf16ToUtf8(p.message);
  EXPECT_EQ(Utf8(p.lines), (std::vector<std::string>{"PROCEDURE __MAIN__()", "X = 1", "FEND", "FUNCTION F(A)",
                                                      "RESULT = A", "FEND", "PROCEDURE P()", "FEND"}));
  ASSERT_EQ(p.files.size(), 1u);
  EXPECT_EQ(p.files[0].path, main);
  EXPECT_GT(p.files[0].modifiedTime, 0);
  // One item for the file plus one per definition; definition items start with a space and keep
  // the header's original case as their search text.
  ASSERT_EQ(p.navigation.size(), 3u);
  EXPECT_EQ(p.navigation[0].text, u"Main.obx");
  EXPECT_EQ(p.navigation[0].searchText, u"_ORBA_FILE_HEADER_PROCEDURE_");
  EXPECT_EQ(p.navigation[1].text, u" f");
  EXPECT_EQ(p.navigation[1].searchText, u"function f(a)");
  EXPECT_EQ(p.navigation[2].text, u" p");
  EXPECT_TRUE(host.notices.empty());
  // No missing file was accepted, so nothing is newly accepted.
  EXPECT_FALSE(p.newlyAccepted);
}

// Each CALLed file is appended once as its own procedure named by its full path; every later CALL
// of it, from any file and in any spelling, is rewritten to that name.
TEST_F(LoaderAssembly, IncludesEachFileOnceNestedAndKeepsArguments) {
  const auto main = folder.Write("main.obx", {"call sub", "x = 1; call sub(1, \"A\")", "call sub(\"c:\\x/y.OBX\", 2)"});
  folder.Write("sub.obx", {"call ./lib/deep", "print 2", "function g()", "result = 1", "fend"});
  folder.Write("lib/deep.obx", {"call ..\\sub", "call .\\other", "print 3"});
  folder.Write("lib/other.obx", {"print 4"});
  // With the folder as current directory, ./lib/deep from sub.obx reaches lib/deep.obx, and inside
  // it ..\sub and .\other resolve to <T>\SUB.OBX and <T>\LIB\OTHER.OBX.
  CurrentDirectoryGuard cwd(folder.path());
  const AssembledProgram p = Assemble(main);
  ASSERT_FALSE(p.failed) << Utf16ToUtf8(p.message);
  std::vector<std::string> lines = UpperLines(p);
  // Twenty lines: main 5 (header, three lines, FEND), sub 7 (header, two lines, FEND, three lines
  // of g), deep 5 and other 3.
  ASSERT_EQ(lines.size(), 20u);
  // The argument texts are passed on as written, separators included.
  const std::u16string arguments = u"(\"c:\\x/y.OBX\", 2)";
  // UpperLines would change the mixed-case argument text, so this line is checked raw and then
  // replaced by a placeholder before the table comparison.
  ASSERT_TRUE(p.lines[3].ends_with(arguments)) << lines[3];
  EXPECT_EQ(UpperCase(p.lines[3].substr(0, p.lines[3].size() - arguments.size())), folder.Expected("CALL <T>\\SUB.OBX"));
  lines[3] = "(CHECKED ABOVE)";
  EXPECT_EQ(lines, Expected({
                               "PROCEDURE __MAIN__()",
                               "CALL <T>\\SUB.OBX",
                               "X = 1; CALL <T>\\SUB.OBX(1, \"A\")",
                               "(CHECKED ABOVE)",
                               "FEND",
                               "PROCEDURE <T>\\SUB.OBX()",
                               "CALL <T>\\LIB\\DEEP.OBX",
                               "PRINT 2",
                               "FEND",
                               "FUNCTION G()",
                               "RESULT = 1",
                               "FEND",
                               "PROCEDURE <T>\\LIB\\DEEP.OBX()",
                               "CALL <T>\\SUB.OBX",
                               "CALL <T>\\LIB\\OTHER.OBX",
                               "PRINT 3",
                               "FEND",
                               "PROCEDURE <T>\\LIB\\OTHER.OBX()",
                               "PRINT 4",
                               "FEND",
                           }));
  // Files are listed in the order they are first reached: main, sub, deep, other.
  ASSERT_EQ(p.files.size(), 4u);
  EXPECT_EQ(p.files[1].path, folder.Expected("<T>\\SUB.OBX"));
  EXPECT_EQ(p.files[3].path, folder.Expected("<T>\\LIB\\OTHER.OBX"));
  EXPECT_GT(p.files[3].modifiedTime, 0);
  // Five items: the main header, the SUB.OBX header, g, and the DEEP.OBX and OTHER.OBX headers;
  // fileIndex points into p.files.
  ASSERT_EQ(p.navigation.size(), 5u);
  EXPECT_EQ(p.navigation[0].text, u"main.obx");
  EXPECT_EQ(p.navigation[1].text, u"SUB.OBX");
  EXPECT_EQ(p.navigation[1].fileIndex, 1);
  EXPECT_EQ(p.navigation[2].text, u" g");
  EXPECT_EQ(p.navigation[2].searchText, u"function g()");
  EXPECT_EQ(p.navigation[2].fileIndex, 1);
  EXPECT_EQ(p.navigation[4].text, u"OTHER.OBX");
}

TEST_F(LoaderAssembly, CallRelativeToTheCurrentDirectoryKeepsItsArguments) {
  folder.Write("lib/x.obx", {"print 1"});
  const auto main = folder.Write("a/main.obx", {"CALL ..\\lib\\x(1, 2)"});
  CurrentDirectoryGuard cwd(folder / "a");
  const AssembledProgram p = Assemble(main);
  ASSERT_FALSE(p.failed) << Utf16ToUtf8(p.message);
  // Main's three lines (header, CALL, FEND) come first, so the included procedure starts at index
  // 3.
  EXPECT_EQ(UpperCase(p.lines[1]), folder.Expected("CALL <T>\\LIB\\X.OBX(1, 2)"));
  EXPECT_EQ(UpperCase(p.lines[3]), folder.Expected("PROCEDURE <T>\\LIB\\X.OBX()"));
}

// CONST values built from get_cur_dir and text joins can name a file: dir is the current folder
// plus \lib, so name + ".obx" reaches lib/deep.obx, and "su" + "b" reaches sub.obx with its
// argument (7) kept.
TEST_F(LoaderAssembly, ConstantExpressionsNameFiles) {
  const auto main = folder.Write("main.obx", {"const dir = get_cur_dir + \"\\lib\"", "const name = dir + \"\\deep\"",
                                              "call name + \".obx\"", "call \"su\" + \"b\"(7)"});
  folder.Write("lib/deep.obx", {"print 1"});
  folder.Write("sub.obx", {"print 2"});
  CurrentDirectoryGuard cwd(folder.path());
  const AssembledProgram p = Assemble(main);
  ASSERT_FALSE(p.failed) << Utf16ToUtf8(p.message);
  // Index 3 and 4 follow the header and the two CONST lines.
  EXPECT_EQ(UpperCase(p.lines[3]), folder.Expected("CALL <T>\\LIB\\DEEP.OBX"));
  EXPECT_EQ(UpperCase(p.lines[4]), folder.Expected("CALL <T>\\SUB.OBX(7)"));
  EXPECT_EQ(p.files.size(), 3u);
}

TEST_F(LoaderAssembly, BadFileExpressionFailsTheAssembly) {
  // An unclosed string, a name that is no constant and a trailing operator; the notice shows the
  // line with CALL and the name uppercased, string contents as written and trailing spaces
  // trimmed.
  const char* cases[][2] = {
      {"call \"sub", "Syntax Error: CALL \"sub"},
      {"call nowhere + \".obx\"", "Syntax Error: CALL NOWHERE + \".obx\""},
      {"call \"a\" + ", "Syntax Error: CALL \"a\" +"},
  };
  for (const auto& c : cases) {
    // A fresh host per case, so the notice count covers only that case; main.obx is rewritten each
    // time.
    RecordingHost fresh;
    const auto main = folder.Write("main.obx", {c[0]});
    const AssembledProgram p = AssembleProgram(main, false, fresh);
    EXPECT_TRUE(p.failed) << c[0];
    ASSERT_EQ(fresh.notices.size(), 1u) << c[0];
    EXPECT_EQ(Utf16ToUtf8(fresh.notices[0]), c[1]);
  }
}

// b calls back into a and c calls b again: a CALL of the main file becomes CALL __MAIN__ and b is
// appended only once, with c's argument (1) kept.
TEST_F(LoaderAssembly, CallCycleEndsAndCallsTheMainProcedure) {
  const auto main = folder.Write("a.obx", {"call b", "print 1"});
  folder.Write("b.obx", {"call a", "call c"});
  folder.Write("c.obx", {"call b(1)", "call a"});
  CurrentDirectoryGuard cwd(folder.path());
  const AssembledProgram p = Assemble(main);
  ASSERT_FALSE(p.failed) << Utf16ToUtf8(p.message);
  ASSERT_EQ(p.files.size(), 3u);  // the main file is not included a second time
  EXPECT_EQ(UpperLines(p), Expected({"PROCEDURE __MAIN__()", "CALL <T>\\B.OBX", "PRINT 1", "FEND",
                                     "PROCEDURE <T>\\B.OBX()", "CALL __MAIN__", "CALL <T>\\C.OBX", "FEND",
                                     "PROCEDURE <T>\\C.OBX()", "CALL <T>\\B.OBX(1)", "CALL __MAIN__", "FEND"}));
}

TEST_F(LoaderAssembly, MissingIncludedFileIsOfferedForCreation) {
  const auto main = folder.Write("main.obx", {"call gone", "print 1"});
  CurrentDirectoryGuard cwd(folder.path());
  // Taken before assembling, to show that accepting a missing file writes nothing.
  const size_t entries = folder.EntryCount();
  const std::u16string key = folder.Expected("<T>\\GONE.OBX");

  AssembledProgram declined = Assemble(main);
  EXPECT_TRUE(declined.failed);
  EXPECT_FALSE(declined.newlyAccepted);
  // The failure message is the same text as the question's first line.
  EXPECT_EQ(declined.message, u"FILE not found :" + key);
  ASSERT_EQ(host.questions.size(), 1u);
  // The question is the message, a carriage return, then the prompt in the current language.
  EXPECT_EQ(host.questions[0], u"FILE not found :" + key + u"\rDoes it create newly ?");
  EXPECT_EQ(host.captions[0], u"ORBA Debugger");

  SetMessagesInJapanese(true);
  host.acceptMissing = true;
  AssembledProgram accepted = Assemble(main);
  EXPECT_FALSE(accepted.failed);
  EXPECT_TRUE(accepted.newlyAccepted);
  EXPECT_EQ(host.questions[1], u"FILE not found :" + key + u"\r新規に作成しますか？");
  ASSERT_EQ(accepted.files.size(), 2u);
  EXPECT_EQ(accepted.files[1].path, key);
  EXPECT_EQ(UpperCase(accepted.lines[4]), folder.Expected("PROCEDURE <T>\\GONE.OBX()"));
  EXPECT_EQ(accepted.lines[5], u"FEND");
  EXPECT_EQ(folder.EntryCount(), entries);  // nothing is written

  // A file an editor tab holds is taken as it stands, without asking.
  RecordingHost editing;
  // The editor's set is keyed by the same resolved path the loader reports.
  editing.editorFiles.insert(key);
  AssembledProgram held = AssembleProgram(main, false, editing);
  EXPECT_FALSE(held.failed);
  EXPECT_FALSE(held.newlyAccepted);
  EXPECT_TRUE(editing.questions.empty());
}

// The plain LoaderHost asks nothing and declines, so the missing include fails the assembly.
TEST_F(LoaderAssembly, CommandLineHostDeclinesMissingFiles) {
  const auto main = folder.Write("main.obx", {"call gone"});
  CurrentDirectoryGuard cwd(folder.path());
  LoaderHost console;
  const AssembledProgram p = AssembleProgram(main, false, console);
  EXPECT_TRUE(p.failed);
  EXPECT_EQ(p.message, u"FILE not found :" + folder.Expected("<T>\\GONE.OBX"));
}

TEST_F(LoaderAssembly, RefusedFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> main;
    std::vector<std::string> sub;  // empty: no sub file
    std::string notice;
  };
  // An encryption mark is a first line of "OBX0" plus at least one more character, leading and
  // trailing spaces allowed, in the main file or an include; a FEND outside any definition is
  // refused, also when indented.
  const Case cases[] = {
      {"encrypted main", {"  OBX0A  ", "x"}, {}, "It is encrypted file"},
      {"encrypted include", {"call sub"}, {"OBX01"}, "It is encrypted file"},
      {"FEND in top-level code", {"x = 1", "fend", "function f()"}, {}, "Position of the FEND sentence is strange"},
      {"FEND in an include", {"call sub"}, {"print 1", "  FEND"}, "Position of the FEND sentence is strange"},
  };
  // Needed for "call sub" to find sub.obx; sub.obx stays from earlier cases, but only cases that
  // CALL it read it.
  CurrentDirectoryGuard cwd(folder.path());
  for (const Case& c : cases) {
    RecordingHost fresh;
    const auto main = folder.Write("main.obx", c.main);
    if (!c.sub.empty()) folder.Write("sub.obx", c.sub);
    const AssembledProgram p = AssembleProgram(main, false, fresh);
    EXPECT_TRUE(p.failed) << c.name;
    ASSERT_EQ(fresh.notices.size(), 1u) << c.name;
    EXPECT_EQ(Utf16ToUtf8(fresh.notices[0]), c.notice) << c.name;
  }
  SetMessagesInJapanese(true);
  // This host gathers both notices, so the second refusal is at index 1.
  RecordingHost japanese;
  const AssembledProgram p = AssembleProgram(folder.Write("j.obx", {"fend"}), false, japanese);
  EXPECT_TRUE(p.failed);
  EXPECT_EQ(Utf16ToUtf8(japanese.notices.at(0)), "FEND文の位置がおかしい");
  const AssembledProgram q = AssembleProgram(folder.Write("k.obx", {"OBX0x"}), false, japanese);
  EXPECT_EQ(Utf16ToUtf8(japanese.notices.at(1)), "暗号化されたものはデバックできません");
  // Four characters are no encryption mark.
  RecordingHost plain;
  // "OBX0" alone has only four characters, so the file loads as plain text.
  EXPECT_FALSE(AssembleProgram(folder.Write("l.obx", {"OBX0"}), false, plain).failed);
}

// A missing main file gives a notice, not an offer to create it, and shows the path as given.
TEST_F(LoaderAssembly, MissingMainFile) {
  const std::u16string main = folder / "none.obx";
  const AssembledProgram p = Assemble(main);
  EXPECT_TRUE(p.failed);
  ASSERT_EQ(host.notices.size(), 1u);
  EXPECT_EQ(host.notices[0], u"FILE not found :" + main);
  // A folder is no script either.
  folder.Write("dir.obx/x.obx", {"x"});
  EXPECT_TRUE(Assemble(folder / "dir.obx").failed);
  EXPECT_EQ(folder.EntryCount(), 2u);
}

// Copies are the file name plus "$$$"; with preferCopies their text is used, but p.files still
// records the original paths.
TEST_F(LoaderAssembly, UnsavedCopiesArePreferredWhenAsked) {
  const auto main = folder.Write("main.obx", {"call sub", "x = 1"});
  folder.Write("main.obx$$$", {"call sub", "x = 2"});
  folder.Write("sub.obx", {"y = 1"});
  folder.Write("sub.obx$$$", {"y = 2"});
  CurrentDirectoryGuard cwd(folder.path());
  const AssembledProgram saved = Assemble(main, false);
  EXPECT_EQ(saved.lines[2], u"X = 1");
  EXPECT_EQ(saved.lines[5], u"Y = 1");
  const AssembledProgram unsaved = Assemble(main, true);
  EXPECT_EQ(unsaved.lines[2], u"X = 2");
  EXPECT_EQ(unsaved.lines[5], u"Y = 2");
  EXPECT_EQ(unsaved.files[0].path, main);
  EXPECT_EQ(unsaved.files[1].path, folder.Expected("<T>\\SUB.OBX"));

  // A new script exists only as its copy; it gets no navigation item.
  const std::u16string fresh = folder / "_$$$_.OBX";
  folder.Write("_$$$_.OBX$$$", {"function f()", "fend"});
  const AssembledProgram p = Assemble(fresh, true);
  ASSERT_FALSE(p.failed) << Utf16ToUtf8(p.message);
  ASSERT_EQ(p.navigation.size(), 1u);
  EXPECT_EQ(p.navigation[0].text, u" f");
}

// The header continued with _ over three lines becomes two empty lines and the joined header on
// the last, keeping one output line per source line; main's FEND goes before the empty lines, not
// between them and the header.
TEST_F(LoaderAssembly, FendGoesBeforeAContinuedHeader) {
  const auto main = folder.Write("main.obx", {"x = 1", "function f(a, _", "// b is second", "   b)", "result = a", "fend"});
  const AssembledProgram p = Assemble(main);
  EXPECT_EQ(Utf8(p.lines), (std::vector<std::string>{"PROCEDURE __MAIN__()", "X = 1", "FEND", "", "", "FUNCTION F(A, B)",
                                                      "RESULT = A", "FEND"}));
}

// A trailing _ on a file's last line joins nothing from the next file: "result = _" ends as
// "RESULT =" and b's header stays separate.
TEST_F(LoaderAssembly, ContinuationEndsWithItsFile) {
  const auto main = folder.Write("main.obx", {"call a", "call b", "x = 1 + _"});
  folder.Write("a.obx", {"function f()", "result = _"});
  folder.Write("b.obx", {"y = 2"});
  CurrentDirectoryGuard cwd(folder.path());
  const AssembledProgram p = Assemble(main);
  ASSERT_FALSE(p.failed) << Utf16ToUtf8(p.message);
  EXPECT_EQ(UpperLines(p), Expected({"PROCEDURE __MAIN__()", "CALL <T>\\A.OBX", "CALL <T>\\B.OBX", "X = 1 +", "FEND",
                                     "PROCEDURE <T>\\A.OBX()", "FEND", "FUNCTION F()", "RESULT =",
                                     "PROCEDURE <T>\\B.OBX()", "Y = 2", "FEND"}));
}

// The TEXTBLOCK in a.obx is never closed, so everything after it is block text.
TEST_F(LoaderAssembly, UnterminatedTextblockSwallowsTheRestButEnds) {
  const auto main = folder.Write("main.obx", {"call a", "call b", "print 1"});
  folder.Write("a.obx", {"textblock t", "never closed"});
  folder.Write("b.obx", {"call c", "y = 2"});
  CurrentDirectoryGuard cwd(folder.path());
  const AssembledProgram p = Assemble(main);
  ASSERT_FALSE(p.failed) << Utf16ToUtf8(p.message);
  // Main takes indexes 0 to 4 and a's header is at 5, so the TEXTBLOCK line is at 6; its own text
  // keeps its case.
  EXPECT_EQ(p.lines[6], u"TEXTBLOCK T");
  EXPECT_EQ(p.lines[7], u"never closed");
  // b's lines are TEXTBLOCK text now: kept as written, its CALL not followed.
  EXPECT_EQ(p.lines.back(), u"FEND");
  EXPECT_EQ(p.lines[p.lines.size() - 2], u"y = 2");
  // b.obx is read, but its CALL c is block text and not followed, so c.obx, which does not exist,
  // is never asked for.
  EXPECT_EQ(p.files.size(), 3u);
}

// MODULE and CLASS headers get numbers in order of first appearance of each name, case ignored: M
// 0, K 1 (class and module share it), N 2; main's lines come before sub's.
TEST_F(LoaderAssembly, ModulesAreNumberedAcrossFiles) {
  const auto main = folder.Write("main.obx", {"call sub", "module m", "endmodule", "class k", "endclass"});
  folder.Write("sub.obx", {"module K", "endmodule", "module n", "endmodule"});
  CurrentDirectoryGuard cwd(folder.path());
  const AssembledProgram p = Assemble(main);
  std::vector<std::u16string> headers;
  for (const auto& l : p.lines)
    if (l.starts_with(u"MODULE") || l.starts_with(u"CLASS")) headers.push_back(l);
  EXPECT_EQ(headers, (std::vector<std::u16string>{u"MODULE M 0", u"CLASS K 1", u"MODULE K 1", u"MODULE N 2"}));
}

// Parentheses and the exclamation mark in a folder name, and a multibyte character in a file name
// and after CALL, must survive resolution.
TEST_F(LoaderAssembly, SpecialCharactersInFolderAndFileNames) {
  folder.Write("dir(1)!/x.obx", {"print 1"});
  folder.Write("a\xE3\x80\x80" "b.obx", {"print 2"});
  const auto main = folder.Write("main.obx", {"call .\\dir(1)!\\x", "call\xE3\x80\x80" "a\xE3\x80\x80" "b"});
  CurrentDirectoryGuard cwd(folder.path());
  const AssembledProgram p = Assemble(main);
  ASSERT_FALSE(p.failed) << Utf16ToUtf8(p.message);
  // IncludeName turns the folder's parentheses and exclamation mark into full-width forms, so the
  // procedure name contains DIR（1）！.
  const std::u16string wide = IncludeName(folder.Expected("<T>\\DIR(1)!\\X.OBX"));
  EXPECT_NE(wide.find(u"DIR（1）！"), std::u16string::npos);
  // Index 1 and 2 hold the two CALLs, 3 main's FEND, 4 to 6 the first include and 7 and 8 the
  // second.
  EXPECT_EQ(UpperCase(p.lines[1]), u"CALL " + wide);
  EXPECT_EQ(UpperCase(p.lines[4]), u"PROCEDURE " + wide + u"()");
  const std::u16string spaced = folder.Expected("<T>\\A\xE3\x80\x80" "B.OBX");
  EXPECT_EQ(UpperCase(p.lines[2]), u"CALL " + IncludeName(spaced));
  EXPECT_EQ(UpperCase(p.lines[7]), u"PROCEDURE " + IncludeName(spaced) + u"()");
  EXPECT_EQ(p.lines[8], u"PRINT 2");
}

TEST_F(LoaderAssembly, UnusualFileContentsNeverStopTheAssembly) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t lines;  // of the program text
  };
  // The count is the file's line count plus the header and FEND: empty or mark-only files give 2;
  // a UTF-16 file cut inside a character gives 3; the invalid UTF-8 and binary files each split at
  // their CR LF into two lines, giving 4.
  const Case cases[] = {
      {"empty", "", 2},
      {"UTF-8 mark only", "\xEF\xBB\xBF", 2},
      {"UTF-16 mark only", "\xFF\xFE", 2},
      {"UTF-16 cut in a character", std::string("\xFF\xFEx\0y", 5), 3},
      {"invalid UTF-8", "a = \"\xC3\x28\xE2\x82\"\r\nb = 1", 4},
      {"binary", std::string("\0\x01\x02\xFF\r\n\x80\x81", 8), 4},
  };
  for (const Case& c : cases) {
    RecordingHost fresh;
    const auto main = folder.WriteBytes("odd.obx", c.bytes);
    const AssembledProgram p = AssembleProgram(main, false, fresh);
    EXPECT_FALSE(p.failed) << c.name;
    EXPECT_EQ(p.lines.size(), c.lines) << c.name;
    EXPECT_EQ(p.lines.front(), u"PROCEDURE __MAIN__()") << c.name;
    EXPECT_EQ(p.lines.back(), u"FEND") << c.name;
  }
}

TEST_F(LoaderAssembly, LineOfOneMegabyte) {
  // A one-megabyte string line must pass through intact, while 100000 nested parentheses in a CALL
  // must fail.
  const std::string big = "x = \"" + std::string(1 << 20, 'a') + "\" + (((((1)))))";
  const std::string deep = std::string(100000, '(') + "\"x\"" + std::string(100000, ')');
  const auto main = folder.Write("big.obx", {big, "call " + deep});
  const AssembledProgram p = Assemble(main);
  ASSERT_EQ(p.lines.size() >= 2, true);
  // Uppercasing keeps the length, so the whole line is kept.
  EXPECT_EQ(p.lines[1].size(), big.size());
  // Parentheses nested that deep are no file name (and no stack overflow).
  EXPECT_TRUE(p.failed);
  ASSERT_EQ(host.notices.size(), 1u);
  // Only the first 40 characters are printed when the check fails, to keep the output short.
  EXPECT_TRUE(host.notices[0].starts_with(u"Syntax Error: CALL (((")) << Utf16ToUtf8(host.notices[0].substr(0, 40));
}

}  // namespace
}  // namespace orba::lang
