/*
 * Checks the settings-file helpers at two levels. The line-level functions find, set and remove a
 * key in a list of text lines. The file functions read, write and delete through a path. The line
 * tests share kSample, whose case, spacing, quoting and duplicate sections fix how names are
 * matched. The file tests use a fixture that gives each test a fresh temporary folder with a
 * settings.ini path in it, and they compare raw bytes. That pins down the encoding chosen for new
 * and existing files, the CRLF line ends, and what happens when a path cannot be read or written.
 */
#include "engine/common/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/common/paths.h"
#include "engine/common/startup.h"
#include "engine/common/utf.h"
#include "tests/unit/common/temp_folder.h"

namespace orba {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Turns a UTF-16 name into UTF-8 so gtest failure messages can print which case failed.
std::string Show(std::u16string_view s) { return Utf16ToUtf8(s); }

// One line sits before any section, then a Main section with padded, quoted, multi-equals and
// empty values. An Other section has blanks round its brackets, and a second section's name
// differs from Main only in case.
const TextLines kSample = {
    u"top=before any section",
    u"[Main]",
    u"  Font Name =  MS Gothic  ",
    u"Quoted=\"  padded  \"",
    u"Equation=a=b=c",
    u"Empty=",
    u"",
    u" [ Other ] ",
    u"font name=other section",
    u"[main]",
    u"Late=duplicate section is never read",
};

TEST(IniFindValue, ComparesTrimmedNamesWithoutCaseAndUnquotesValues) {
  struct Case {
    std::u16string section, key, value;
    bool found;
  };
  // Rows with found false expect an empty result; an empty key matches no line.
  const Case cases[] = {
      {u"Main", u"Font Name", u"MS Gothic", true},
      {u" MAIN ", u"font name", u"MS Gothic", true},
      {u"main", u"Quoted", u"  padded  ", true},
      {u"main", u"Equation", u"a=b=c", true},
      {u"main", u"Empty", u"", true},
      {u"Other", u"FONT NAME", u"other section", true},
      {u"Main", u"Late", u"", false},  // only the first section of a name counts
      {u"Main", u"top", u"", false},   // lines before any section belong to none
      {u"Missing", u"Font Name", u"", false},
      {u"Main", u"", u"", false},
  };
  for (const auto& c : cases) {
    // Seeded with the opposite of the expected flag, so the check on found fails if IniFindValue
    // leaves it unwritten.
    bool found = !c.found;
    EXPECT_EQ(IniFindValue(kSample, c.section, c.key, &found), c.value) << Show(c.section) << "/" << Show(c.key);
    EXPECT_EQ(found, c.found) << Show(c.section) << "/" << Show(c.key);
  }
}

TEST(IniSetValue, ReplacesInsertsOrAppends) {
  struct Case {
    TextLines before;
    std::u16string section, key, value;
    TextLines after;
  };
  // Each row gives the lines before, the section, key and value passed, and the lines expected
  // after the call.
  const Case cases[] = {
      // An existing key's line is replaced (spelled as the caller spells it).
      {{u"[A]", u" x = 1", u"[B]"}, u"a", u"X", u"2", {u"[A]", u"X=2", u"[B]"}},
      // A new key goes before the blank line that precedes the next section.
      {{u"[A]", u"x=1", u"", u"[B]", u"y=2"}, u"A", u"z", u"3", {u"[A]", u"x=1", u"z=3", u"", u"[B]", u"y=2"}},
      // At most three blank lines are skipped back over.
      {{u"[A]", u"x=1", u"", u" ", u"\t", u"", u"[B]"},
       u"A",
       u"z",
       u"3",
       {u"[A]", u"x=1", u"", u"z=3", u" ", u"\t", u"", u"[B]"}},
      // ... and never back past the section line.
      {{u"[A]", u"", u"[B]"}, u"A", u"z", u"3", {u"[A]", u"z=3", u"", u"[B]"}},
      // In the last section the line goes at the end of the file.
      {{u"[A]", u"x=1", u"", u""}, u"A", u"z", u"3", {u"[A]", u"x=1", u"", u"", u"z=3"}},
      // A new section is appended with its line.
      {{u"[A]", u"x=1"}, u"New", u"k", u"v", {u"[A]", u"x=1", u"[New]", u"k=v"}},
      {{}, u"S", u"k", u"v", {u"[S]", u"k=v"}},
      // Values that reading would change go in quotes.
      {{}, u"S", u"k", u" padded", {u"[S]", u"k=\" padded\""}},
      {{}, u"S", u"k", u"\"quoted\"", {u"[S]", u"k=\"\"quoted\"\""}},
  };
  for (const auto& c : cases) {
    // Works on a copy because IniSetValue edits the lines it is given in place.
    TextLines lines = c.before;
    IniSetValue(lines, c.section, c.key, c.value);
    EXPECT_EQ(lines, c.after) << Show(c.section) << "/" << Show(c.key);
    // Reading back shows that the quoting added on write is undone on read, so " padded" returns
    // with its leading blank.
    EXPECT_EQ(IniFindValue(lines, c.section, c.key), c.value);
  }
}

TEST(IniRemoveValue, RemovesAKeyOrAWholeSection) {
  // Removing Equation shrinks the copy by one line; the second attempt finds nothing and returns
  // false without changing it.
  TextLines lines = kSample;
  EXPECT_TRUE(IniRemoveValue(lines, u"MAIN", u"equation"));
  EXPECT_FALSE(IniRemoveValue(lines, u"MAIN", u"equation"));
  EXPECT_EQ(lines.size(), kSample.size() - 1);
  EXPECT_TRUE(IniRemoveValue(lines, u"main", u""));  // the section line up to the next section
  // An empty key removes the first matching section, from its heading up to the next heading. That
  // takes [Main], its three remaining key lines and the blank line, while the later [main] and the
  // untouched " [ Other ] " stay as written.
  EXPECT_EQ(lines, (TextLines{u"top=before any section", u" [ Other ] ", u"font name=other section", u"[main]",
                              u"Late=duplicate section is never read"}));
  EXPECT_FALSE(IniRemoveValue(lines, u"Nowhere", u""));
}

// folder must stay declared before path, since members are initialized in declaration order and
// path is built from folder.
class IniFileTest : public ::testing::Test {
 protected:
  TempFolder folder;
  std::u16string path = folder / u"settings.ini";
};

TEST_F(IniFileTest, ANewFileIsAnsiWhileTheTextsFitTheCodePage) {
  EXPECT_TRUE(IniWriteValue(u"Main", u"Key", u"Value", path));
  // A new file whose texts fit the code page gets no byte order mark and a CRLF after each line.
  // Section and key are then matched without case on read.
  EXPECT_EQ(ReadBytes(path), "[Main]\r\nKey=Value\r\n");
  EXPECT_EQ(IniReadValue(u"main", u"key", path), u"Value");

  // A separate file, so the first file's encoding has no bearing on this one.
  const std::u16string other = folder / u"japanese.ini";
  EXPECT_TRUE(IniWriteValue(u"Main", u"Key", u"한국", other));  // in no ANSI code page of ours
  EXPECT_EQ(ReadBytes(other), "[Main]\r\nKey=\xED\x95\x9C\xEA\xB5\xAD\r\n");  // UTF-8 without mark
  EXPECT_EQ(IniReadValue(u"Main", u"Key", other), u"한국");
}

TEST_F(IniFileTest, AnAnsiFileBecomesUtf8OnlyWhenTheNewTextNeedsIt) {
  // The bytes written below are text of code page 1252, so the test only runs where that page is
  // in force.
  if (platform::AnsiCodePage() != 1252) GTEST_SKIP() << "the fixture is code page 1252 text";
  WriteBytes(path, "[Main]\r\nName=caf\xE9\r\n");
  // A value the code page can hold keeps the file ANSI, and the new line goes after the last line
  // of the last section.
  EXPECT_TRUE(IniWriteValue(u"Main", u"Other", u"naïve", path));
  EXPECT_EQ(ReadBytes(path), "[Main]\r\nName=caf\xE9\r\nOther=na\xEFve\r\n");
  // A value outside the code page makes the whole file rewrite as UTF-8, so the earlier Name
  // line's bytes change too while its text reads back the same.
  EXPECT_TRUE(IniWriteValue(u"Main", u"Other", u"日本", path));
  EXPECT_EQ(ReadBytes(path), "[Main]\r\nName=caf\xC3\xA9\r\nOther=\xE6\x97\xA5\xE6\x9C\xAC\r\n");
  EXPECT_EQ(IniReadValue(u"Main", u"Name", path), u"café");
}

TEST_F(IniFileTest, KeepsTheEncodingOfAUnicodeFile) {
  struct Case {
    std::string start;
    std::string expected;
  };
  // Starting files: UTF-8 with its mark, UTF-16 with its mark, and UTF-8 without a mark; each
  // keeps its encoding when a line is added. The explicit lengths keep the zero bytes, which would
  // otherwise end the string literal.
  const Case cases[] = {
      {"\xEF\xBB\xBF[A]\r\n", "\xEF\xBB\xBF[A]\r\nk=v\r\n"},
      {std::string("\xFF\xFE[\0A\0]\0", 8), std::string("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0", 22)},
      {"[A]\r\nx=\xC3\xA9\r\n", "[A]\r\nx=\xC3\xA9\r\nk=v\r\n"},  // UTF-8 without mark
  };
  for (const auto& c : cases) {
    WriteBytes(path, c.start);
    EXPECT_TRUE(IniWriteValue(u"A", u"k", u"v", path));
    EXPECT_EQ(ReadBytes(path), c.expected);
  }
}

TEST_F(IniFileTest, ValuesRoundTripExactly) {
  // Values cover each quoting case: blanks at the ends, quotes round the whole value, a lone
  // quote, an equals sign, the empty value, and a leading ideographic space that trimming would
  // remove. Each write overwrites the same key.
  const std::u16string values[] = {u"plain", u"  padded  ", u"\"quoted\"", u"\"", u"a=b", u"", u"\u3000wide"};
  for (const auto& value : values) {
    EXPECT_TRUE(IniWriteValue(u"S", u"K", value, path));
    EXPECT_EQ(IniReadValue(u"S", u"K", path), value) << Show(value);
  }
  // A missing key reads as "", the same as a stored empty value, so a read alone cannot tell the
  // two apart.
  EXPECT_EQ(IniReadValue(u"S", u"Missing", path), u"");
}

TEST_F(IniFileTest, DeleteRemovesLinesAndLeavesMissingFilesMissing) {
  WriteBytes(path, "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
  // The key is matched without case; deleting the whole section next also takes the blank line
  // before [B].
  EXPECT_TRUE(IniDeleteValue(u"a", u"X", path));
  EXPECT_EQ(ReadBytes(path), "[A]\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
  EXPECT_TRUE(IniDeleteValue(u"A", u"", path));
  EXPECT_EQ(ReadBytes(path), "[B]\r\nz=3\r\n");
  EXPECT_FALSE(IniDeleteValue(u"A", u"", path));  // nothing to do: file untouched
  EXPECT_EQ(ReadBytes(path), "[B]\r\nz=3\r\n");

  const std::u16string missing = folder / u"missing.ini";
  // Deleting from a missing file returns false and must not create the file.
  EXPECT_FALSE(IniDeleteValue(u"B", u"z", missing));
  EXPECT_FALSE(platform::FileExists(missing));
  EXPECT_EQ(IniReadValue(u"B", u"z", missing), u"");
}

TEST_F(IniFileTest, ErrorsAreSwallowedAndNothingIsDestroyed) {
  // A folder in place of the file: reads give "", writes change nothing.
  const std::u16string sub = folder / u"dir.ini";
  // A directory at the file's path makes the read give "" and the write fail, with the directory
  // left in place.
  std::filesystem::create_directories(std::filesystem::path(sub));
  EXPECT_EQ(IniReadValue(u"A", u"k", sub), u"");
  EXPECT_FALSE(IniWriteValue(u"A", u"k", u"v", sub));
  EXPECT_TRUE(platform::DirectoryExists(sub));
  // A path whose folder does not exist also fails. The entry count of 1 shows neither failed write
  // left anything but the directory behind.
  EXPECT_FALSE(IniWriteValue(u"A", u"k", u"v", folder / u"no_folder/x.ini"));
  EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST_F(IniFileTest, BinaryOrTruncatedFilesGiveClearResults) {
  // Leading zero and control bytes make the content unreadable as settings, so no value is found.
  WriteBytes(path, std::string("\0\xFF\x01[A]\0k=v", 10));
  EXPECT_EQ(IniReadValue(u"A", u"k", path), u"");
  WriteBytes(path, "\xEF\xBB\xBF");  // the mark alone
  EXPECT_EQ(IniReadValue(u"A", u"k", path), u"");
  // Writing into a file that holds only the UTF-8 mark keeps the mark and adds the section after
  // it.
  EXPECT_TRUE(IniWriteValue(u"A", u"k", u"v", path));
  EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF[A]\r\nk=v\r\n");
  // The value line has no line break, so it is read to the end of the file; the size counts UTF-16
  // units, one per ASCII byte.
  WriteBytes(path, std::string("[A]\r\nk=") + std::string(1 << 20, 'v'));  // a 1 MB value line
  EXPECT_EQ(IniReadValue(u"A", u"k", path).size(), 1u << 20);
}

TEST_F(IniFileTest, NamesAFileRelativeToTheCurrentDirectoryOrTheDefaultFile) {
  const std::filesystem::path old = std::filesystem::current_path();
  // The current directory is switched only for the write and restored straight after, before any
  // check.
  std::filesystem::current_path(std::filesystem::path(folder.path()));
  EXPECT_TRUE(IniWriteValue(u"A", u"k", u"v", u"relative.ini"));
  std::filesystem::current_path(old);
  EXPECT_EQ(ReadBytes(folder / u"relative.ini"), "[A]\r\nk=v\r\n");
  // An empty path stands for the default settings file; any other path is returned as given.
  EXPECT_EQ(IniFilePath(u""), DefaultSettingsFile());
  EXPECT_EQ(IniFilePath(path), path);
}

}  // namespace
}  // namespace orba
