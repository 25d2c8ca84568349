/*
 * Tests ReadTextFile, EncodeText and WriteTextFile: which encoding a read detects, how lines are
 * split, what bytes each encoding writes, and how a write replaces a file, a held stream or a
 * link. Each test works in its own TempFolder and uses WriteBytes and ReadBytes to set and check
 * the raw bytes on disk. The read and write functions return true on failure, so success is
 * asserted with ASSERT_FALSE.
 */
#include "engine/common/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/common/utf.h"
#include "tests/unit/common/temp_folder.h"

namespace orba {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Writes each byte as two upper-case hex digits and a space, so "a\0" gives "61 00 ". Failing
// cases then print readable bytes.
std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
    out += ' ';
  }
  return out;
}

// Cases that spell out bytes of code page 1252 run on systems that use it.
#define SKIP_UNLESS_CODE_PAGE_1252() \
  if (platform::AnsiCodePage() != 1252) GTEST_SKIP() << "these cases spell out code page 1252 bytes"

// One read expectation: the raw file bytes, the encoding code that should be reported and the
// lines that should come back.
struct ReadCase {
  std::string bytes;
  int encoding;
  TextLines lines;
};

// Every case overwrites the same t.txt. Lines is seeded with "stale" and encoding with -1, so a
// read that leaves either one untouched fails instead of passing by accident.
void CheckReads(const ReadCase* begin, const ReadCase* end) {
  TempFolder folder;
  const std::u16string path = folder / u"t.txt";
  for (const ReadCase* c = begin; c != end; ++c) {
    WriteBytes(path, c->bytes);
    TextLines lines = {u"stale"};
    int encoding = -1;
    // The cases have no names, so each message carries the hex of the case's bytes.
    ASSERT_FALSE(ReadTextFile(path, lines, encoding)) << Hex(c->bytes);
    EXPECT_EQ(encoding, c->encoding) << Hex(c->bytes);
    EXPECT_EQ(lines, c->lines) << Hex(c->bytes);
  }
}

TEST(ReadTextFile, DetectsEncodingsAndSplitsLines) {
  // An EF BB BF or FF FE mark decides the encoding. Without a mark, valid UTF-8 that has a
  // non-ASCII byte reads as kEncodingUtf8, while ASCII or empty input stays kEncodingAnsi. CRLF,
  // CR and LF each end a line, and a break at the very end adds no empty line, so "\n\r" gives
  // just two empty lines.
  const ReadCase cases[] = {
      {"", kEncodingAnsi, {}},
      {"plain ascii", kEncodingAnsi, {u"plain ascii"}},
      {"a\r\nb\rc\nd", kEncodingAnsi, {u"a", u"b", u"c", u"d"}},
      {"a\r\n", kEncodingAnsi, {u"a"}},
      {"a\r\n\r\n", kEncodingAnsi, {u"a", u""}},
      {"\n\r", kEncodingAnsi, {u"", u""}},
      {"x = \"\xE6\x97\xA5\xE6\x9C\xAC\"\r\n", kEncodingUtf8, {u"x = \"日本\""}},
      {"\xEF\xBB\xBF", kEncodingUtf8Bom, {}},
      {"\xEF\xBB\xBFone\r\ntwo", kEncodingUtf8Bom, {u"one", u"two"}},
      {"\xEF\xBB\xBF\xE6\x97", kEncodingUtf8Bom, {u"\uFFFD"}},  // truncated after the mark
      {"\xFF\xFE", kEncodingUtf16Le, {}},
      {std::string("\xFF\xFE" "a\0\r\0\n\0\xE5\x65", 10), kEncodingUtf16Le, {u"a", u"日"}},
      {std::string("\xFF\xFE" "a\0b", 5), kEncodingUtf16Le, {u"a\uFFFD"}},  // odd last byte
  };
  CheckReads(std::begin(cases), std::end(cases));
}

// Bytes without a mark that are not valid UTF-8 are decoded entirely with code page 1252, even
// when most of them are valid UTF-8. Zero bytes are kept as characters.
TEST(ReadTextFile, FallsBackToTheAnsiCodePage) {
  SKIP_UNLESS_CODE_PAGE_1252();
  const ReadCase cases[] = {
      {"caf\xE9", kEncodingAnsi, {u"café"}},
      {"\xE6\x97", kEncodingAnsi, {u"æ—"}},                     // invalid UTF-8
      {"ok \xE6\x97\xA5 then \xE9", kEncodingAnsi, {u"ok æ—¥ then é"}},  // one bad byte spoils it
      {std::string("\0\x01\xFF\x80z\x81", 6), kEncodingAnsi,
       {std::u16string{0, 1, u'ÿ', u'€', u'z', 0x81}}},  // binary; 0x81 is unassigned in 1252
  };
  CheckReads(std::begin(cases), std::end(cases));
}

// A line of 1 << 20 = 1048576 bytes must come back whole, followed by the next line.
TEST(ReadTextFile, ReadsAMegabyteLine) {
  TempFolder folder;
  const std::u16string path = folder / u"long.txt";
  WriteBytes(path, std::string(1 << 20, 'x') + "\r\nend");
  TextLines lines;
  int encoding;
  ASSERT_FALSE(ReadTextFile(path, lines, encoding));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 1u << 20);
  EXPECT_EQ(lines[1], u"end");
}

// A missing file, or a missing folder in its path, sets notFound and clears the stale lines. It
// must also finish within 90 ms.
TEST(ReadTextFile, AMissingFileFailsAtOnce) {
  TempFolder folder;
  TextLines lines = {u"stale"};
  int encoding = -1;
  platform::FileError error;
  const uint64_t start = platform::TickCountMs();
  EXPECT_TRUE(ReadTextFile(folder / u"missing.txt", lines, encoding, &error));
  EXPECT_LT(platform::TickCountMs() - start, 90u);  // no 100 ms retry pause
  EXPECT_TRUE(error.notFound);
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(ReadTextFile(folder / u"no_such_folder/x.txt", lines, encoding, &error));
  EXPECT_TRUE(error.notFound);
}

// Reading a folder fails with an error other than not-found, and the call must take at least 190
// ms. Such a failure is therefore retried, and it must leave a message in error.text.
TEST(ReadTextFile, AnUnreadablePathIsRetriedThenFails) {
  TempFolder folder;  // a folder cannot be read as a file
  TextLines lines;
  int encoding;
  platform::FileError error;
  const uint64_t start = platform::TickCountMs();
  EXPECT_TRUE(ReadTextFile(folder.path(), lines, encoding, &error));
  EXPECT_GE(platform::TickCountMs() - start, 190u);  // two pauses of 100 ms
  EXPECT_FALSE(error.notFound);
  EXPECT_FALSE(error.text.empty());
}

// Every line ends with CRLF, including the last unless noFinalLineBreak is set. An empty list
// writes only the mark, or nothing for ANSI. An empty last line still gets its own CRLF, so mark,
// "a", CRLF, CRLF makes 12 bytes.
TEST(EncodeText, WritesEachEncoding) {
  struct Case {
    TextLines lines;
    int encoding;
    bool noFinalLineBreak;
    std::string bytes;
  };
  const Case cases[] = {
      {{u"a", u"b"}, kEncodingUtf8, false, "a\r\nb\r\n"},
      {{u"a", u"b"}, kEncodingUtf8, true, "a\r\nb"},
      {{u"日"}, kEncodingUtf8, false, "\xE6\x97\xA5\r\n"},
      {{u"日"}, kEncodingUtf8Bom, false, "\xEF\xBB\xBF\xE6\x97\xA5\r\n"},
      {{u"a", u""}, kEncodingUtf16Le, false, std::string("\xFF\xFE" "a\0\r\0\n\0\r\0\n\0", 12)},
      {{u"a"}, kEncodingUtf16Le, true, std::string("\xFF\xFE" "a\0", 4)},
      {{}, kEncodingUtf16Le, false, "\xFF\xFE"},
      {{}, kEncodingUtf8Bom, true, "\xEF\xBB\xBF"},
      {{}, kEncodingAnsi, false, ""},
      {{u"ascii"}, kEncodingAnsi, false, "ascii\r\n"},
      {{u"😀"}, 99, false, "\xF0\x9F\x98\x80\r\n"},  // unknown code: as 4
  };
  // Both sides go through Hex, so a mismatch prints bytes rather than binary with zeros.
  for (const auto& c : cases)
    EXPECT_EQ(Hex(EncodeText(c.lines, c.encoding, c.noFinalLineBreak)), Hex(c.bytes)) << c.encoding;
}

// Characters the page holds become single bytes. If any character is missing from the page,
// kEncodingAnsi writes the whole text as UTF-8, which is why é becomes C3 A9. kEncodingAnsiForced
// writes ? for each missing character instead.
TEST(EncodeText, AnsiCodesUseTheCodePage) {
  SKIP_UNLESS_CODE_PAGE_1252();
  EXPECT_EQ(EncodeText({u"café €"}, kEncodingAnsi), "caf\xE9 \x80\r\n");
  EXPECT_EQ(EncodeText({u"café 日本"}, kEncodingAnsi), "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\r\n");  // not in the code page: UTF-8
  EXPECT_EQ(EncodeText({u"café 日本"}, kEncodingAnsiForced), "caf\xE9 ??\r\n");
  EXPECT_EQ(EncodeText({u"\u0081\u008D"}, kEncodingAnsi), "\x81\x8D\r\n");  // unassigned bytes survive
}

// The encoding that is read back can differ from the one written, because detection only sees
// bytes. Text written as ANSI that the page cannot hold comes back as UTF-8.
TEST(WriteTextFile, RoundTripsThroughReadTextFile) {
  TempFolder folder;
  struct Case {
    TextLines lines;
    int written, read;
  };
  const Case cases[] = {
      {{u"only ascii", u""}, kEncodingAnsi, kEncodingAnsi},
      {{u"한국어", u"x"}, kEncodingAnsi, kEncodingUtf8},  // in no ANSI code page of ours
      {{u"日本語"}, kEncodingUtf8, kEncodingUtf8},
      {{u"ascii"}, kEncodingUtf8, kEncodingAnsi},  // UTF-8 of ASCII reads as ANSI
      {{u"日本語", u"😀"}, kEncodingUtf8Bom, kEncodingUtf8Bom},
      {{u"日本語", u"😀", u""}, kEncodingUtf16Le, kEncodingUtf16Le},
      {{}, kEncodingUtf16Le, kEncodingUtf16Le},
  };
  for (const auto& c : cases) {
    const std::u16string path = folder / u"round.txt";
    ASSERT_FALSE(WriteTextFile(path, c.lines, c.written)) << c.written;
    TextLines lines;
    int encoding;
    ASSERT_FALSE(ReadTextFile(path, lines, encoding));
    EXPECT_EQ(lines, c.lines) << c.written;
    EXPECT_EQ(encoding, c.read) << c.written;
  }
  EXPECT_EQ(folder.EntryCount(), 1u);  // no temporary file left beside it
}

// A write that is shorter than the old contents must leave no old tail behind. A write into a
// missing folder fails with notFound within 90 ms and creates nothing.
TEST(WriteTextFile, ReplacesAnExistingFileAndFailsFastWithoutItsFolder) {
  TempFolder folder;
  const std::u16string path = folder / u"x.txt";
  WriteBytes(path, "old contents that are longer than the new ones\r\n");
  ASSERT_FALSE(WriteTextFile(path, {u"new"}, kEncodingUtf8));
  EXPECT_EQ(ReadBytes(path), "new\r\n");

  platform::FileError error;
  const uint64_t start = platform::TickCountMs();
  EXPECT_TRUE(WriteTextFile(folder / u"missing/x.txt", {u"a"}, kEncodingUtf8, false, false, nullptr, &error));
  EXPECT_LT(platform::TickCountMs() - start, 90u);
  EXPECT_TRUE(error.notFound);
  EXPECT_EQ(folder.EntryCount(), 1u);
}

// A path that is a directory is refused, and the directory stays with no stray file beside it.
TEST(WriteTextFile, AFileThatIsADirectoryIsNotReplaced) {
  TempFolder folder;
  const std::u16string sub = folder / u"sub";
  std::filesystem::create_directories(std::filesystem::path(sub));
  EXPECT_TRUE(WriteTextFile(sub, {u"a"}, kEncodingUtf8));
  EXPECT_TRUE(platform::DirectoryExists(sub));
  EXPECT_EQ(folder.EntryCount(), 1u);
}

// An open std::ifstream must not block the write. EntryNames shows any leftover file in the
// failure message.
TEST(WriteTextFile, WritesThroughAFileAnotherReaderHoldsOpen) {
  TempFolder folder;
  const std::u16string path = folder / u"held.txt";
  WriteBytes(path, "old\r\n");
  std::ifstream reader(std::filesystem::path(path), std::ios::binary);
  ASSERT_TRUE(reader.is_open());
  EXPECT_FALSE(WriteTextFile(path, {u"new"}, kEncodingUtf8));
  reader.close();
  EXPECT_EQ(ReadBytes(path), "new\r\n");
  EXPECT_EQ(folder.EntryCount(), 1u) << folder.EntryNames();
}

// A HeldFile that fails its first failures_ Rewrite calls and then stores the bytes. It counts
// Rewrite and Close calls so a test can see the retries and the closing.
class RecordingHeldFile : public HeldFile {
 public:
  explicit RecordingHeldFile(int failures) : failures_(failures) {}
  bool Rewrite(std::string_view bytes) override {
    ++rewrites;
    // This is a post-decrement: with failures_ at 2 the first two calls see 2 and 1 and fail, and
    // the third sees 0 and succeeds.
    if (failures_-- > 0) return false;
    contents = bytes;
    return true;
  }
  void Close() override { ++closes; }
  int rewrites = 0, closes = 0;
  std::string contents;

 private:
  int failures_;
};

// With two failures the third Rewrite succeeds, and the stream is closed once. With 100 failures
// WriteTextFile gives up after three Rewrite calls and returns true.
TEST(WriteTextFile, WritesThroughAHeldStreamWithRetries) {
  TempFolder folder;
  const std::u16string path = folder / u"held.txt";
  WriteBytes(path, "on disk");

  RecordingHeldFile succeedsLate(2);
  EXPECT_FALSE(WriteTextFile(path, {u"a", u"b"}, kEncodingUtf16Le, true, true, &succeedsLate));
  EXPECT_EQ(succeedsLate.rewrites, 3);
  EXPECT_EQ(succeedsLate.closes, 1);
  EXPECT_EQ(succeedsLate.contents, std::string("\xFF\xFE" "a\0\r\0\n\0b\0", 10));

  RecordingHeldFile neverSucceeds(100);
  EXPECT_TRUE(WriteTextFile(path, {u"a"}, kEncodingUtf8, false, false, &neverSucceeds));
  EXPECT_EQ(neverSucceeds.rewrites, 3);
  EXPECT_EQ(neverSucceeds.closes, 0);  // a failed stream stays with its owner

  EXPECT_EQ(ReadBytes(path), "on disk");  // the held stream, not the path, was written
}

#ifndef _WIN32
// Writing through link.txt must update target.txt, leave link.txt a symbolic link, and keep the
// owner-only permissions.
TEST(WriteTextFile, KeepsSymbolicLinksAndPermissions) {
  TempFolder folder;
  namespace fs = std::filesystem;
  const fs::path target(folder / u"target.txt");
  const fs::path link(folder / u"link.txt");
  WriteBytes(target.u16string(), "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(target, link);
  ASSERT_FALSE(WriteTextFile(link.u16string(), {u"new"}, kEncodingUtf8));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(target.u16string()), "new\r\n");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(folder.EntryCount(), 2u);
}
#endif

}  // namespace
}  // namespace orba
