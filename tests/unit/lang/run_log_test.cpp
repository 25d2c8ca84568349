/*
 * RunLog keeps written lines in a memory buffer shaped by its mode, with caps on line count and
 * line length. Flush writes the buffer as UTF-8 to the path set earlier. A log whose path already
 * holds a file starts from that file's lines unless the mode includes kFreshBuffer, so a second
 * flush appends. These tests set path and mode before writing.
 */
#include "engine/lang/run/run_log.h"

#include <gtest/gtest.h>

#include <regex>

#include "engine/common/text_file.h"
#include "engine/common/utf.h"
#include "engine/platform/platform.h"

namespace orba::lang {
namespace {

// Builds a file name in the platform temp folder.
std::u16string TempLogPath(const char* name) {
  return platform::TempFolder() + platform::PathSeparator() + U16(name);
}

TEST(RunLog, LineFormsFollowTheMode) {
  RunLog log;
  log.SetMode(RunLog::kPlain);
  log.Write(u"plain");
  log.SetMode(RunLog::kStampSeconds);
  log.Write(u"seconds");
  log.SetMode(RunLog::kStampMinutes);
  log.Write(u"minutes");
  log.SetMode(RunLog::kOff);
  log.Write(u"nothing");
  const auto lines = log.BufferForTest();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], u"plain");
  // A stamped line holds a two-digit date and time, two blanks, then the text; seconds mode adds
  // seconds, and kOff drops the write entirely.
  EXPECT_TRUE(std::regex_match(Utf16ToUtf8(lines[1]), std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d  seconds)")));
  EXPECT_TRUE(std::regex_match(Utf16ToUtf8(lines[2]), std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d  minutes)")));
}

TEST(RunLog, KeepsAtMostTheMaximumAndCutsLongTexts) {
  RunLog log;
  log.SetMode(RunLog::kPlain);
  log.SetMaxLines(3);
  for (char16_t c : std::u16string(u"abcde")) log.Write(std::u16string(1, c));
  // With a cap of 3 the oldest lines go first, so "a" and "b" are dropped.
  EXPECT_EQ(log.BufferForTest(), (std::vector<std::u16string>{u"c", u"d", u"e"}));
  log.Write(std::u16string(70000, u'x'));
  // A 70000-character text is cut to 64000 characters plus "...", 64003 in all.
  EXPECT_EQ(log.BufferForTest().back().size(), 64003u);
  EXPECT_EQ(log.BufferForTest().back().substr(64000), u"...");
}

TEST(RunLog, MaxLinesSetting) {
  EXPECT_EQ(RunLog::MaxLinesFromSetting(u"500, font"), 500);
  // Only the number before the comma counts. Empty, zero or negative settings fall back to 2000,
  // and larger values are clamped to 100000.
  EXPECT_EQ(RunLog::MaxLinesFromSetting(u""), 2000);
  EXPECT_EQ(RunLog::MaxLinesFromSetting(u"0"), 2000);
  EXPECT_EQ(RunLog::MaxLinesFromSetting(u"-5"), 2000);
  EXPECT_EQ(RunLog::MaxLinesFromSetting(u"999999"), 100000);
}

TEST(RunLog, FlushWritesUtf8AndAppendsToTheExistingLog) {
  const auto path = TempLogPath("orba_run_log_test.LOG");
  platform::RemoveFile(path);
  {
    RunLog log;
    log.SetPath(path);
    log.SetMode(RunLog::kPlain);
    log.Write(u"first \u65E5\u672C");
    log.Flush();
  }
  RunLog log;
  log.SetPath(path);
  log.SetMode(RunLog::kPlain);
  log.Write(u"second");
  log.Flush();
  TextLines lines;
  int encoding = 0;
  // A false return is taken as a successful read here.
  ASSERT_FALSE(ReadTextFile(path, lines, encoding));
  EXPECT_EQ(encoding, kEncodingUtf8);
  EXPECT_EQ(lines, (TextLines{u"first \u65E5\u672C", u"second"}));
  // A fresh buffer (mode bit 4) does not read the old log first.
  RunLog fresh;
  fresh.SetPath(path);
  fresh.SetMode(RunLog::kPlain | RunLog::kFreshBuffer);
  fresh.Write(u"only");
  EXPECT_EQ(fresh.BufferForTest(), (std::vector<std::u16string>{u"only"}));
  platform::RemoveFile(path);
}

}  // namespace
}  // namespace orba::lang
