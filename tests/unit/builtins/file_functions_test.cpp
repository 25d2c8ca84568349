// The file built-ins run by the engine on files in a folder of the test's
// own: the bytes each writing encoding gives, locks against other openers,
// writes that fail without harming the old file, the table released at the
// end of a run, and GETDIR's orders by size and time.
#include "tests/unit/lang/capturing_host.h"
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/families.h"
#include "engine/common/message_language.h"
#include "engine/common/text_file.h"
#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"
#include "engine/platform/directory.h"
#include "engine/platform/platform.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace orba::builtins {
namespace {

namespace fs = std::filesystem;

using lang::CapturingHost;

class FileFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessagesInJapanese(false);
    RegisterAllFamilies(registry_);
    engine_.SetBuiltins(&registry_);
    std::random_device seed;
    folder_ = platform::TempFolder() + platform::PathSeparator() + u"orba_file_test_" +
              U16(std::to_string(seed()));
    ASSERT_TRUE(platform::CreateDirectories(folder_));
  }
  void TearDown() override {
    std::error_code ec;
    fs::path root(Path(u""));
    for (auto& entry : fs::recursive_directory_iterator(root, ec))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }

  std::u16string Path(std::u16string_view name) const {
    return folder_ + platform::PathSeparator() + std::u16string(name);
  }
  fs::path FsPath(std::u16string_view name) const {
#ifdef _WIN32
    const std::u16string p = Path(name);
    return fs::path(std::wstring(p.begin(), p.end()));
#else
    return fs::path(Utf16ToUtf8(Path(name)));
#endif
  }
  std::string Bytes(std::u16string_view name) const {
    std::string bytes;
    platform::ReadWholeFile(Path(name), bytes);
    return bytes;
  }
  // Runs script lines with D set to the test folder (with a separator at
  // the end); returns what they printed.
  std::vector<std::u16string> Run(std::vector<std::u16string> lines) {
    lines.insert(lines.begin(), u"D = PARAM_STR[0]");
    const std::u16string script = Path(u"test.OBX");
    EXPECT_FALSE(WriteTextFile(script, lines, kEncodingUtf8Bom));
    host_.printed.clear();
    host_.errors.clear();
    const std::u16string withSeparator = folder_ + platform::PathSeparator();
    lastResult_ = engine_.RunFile(script, {withSeparator});
    return host_.printed;
  }

  CapturingHost host_;
  lang::TUScript engine_{host_};
  BuiltinRegistry registry_;
  std::u16string folder_;
  lang::RunResult lastResult_ = lang::RunResult::kNotStarted;
};

TEST_F(FileFunctions, EachWritingEncodingGivesItsBytes) {
  Run({u"FOR M IN SPLIT(\"8 16 32 64\")", u"  F = FOPEN(D + \"e\" + M, VAL(M))", u"  FPUT(F, \"aé\")",
       u"  FPUT(F, \"z\")", u"  FCLOSE(F)", u"NEXT", u"F = FOPEN(D + \"nocr\", F_WRITE8 + F_NOCR)",
       u"FPUT(F, \"x\")", u"FPUT(F, \"y\")", u"FCLOSE(F)", u"F = FOPEN(D + \"auto\", F_WRITE)",
       u"FPUT(F, \"aé\")", u"FCLOSE(F)", u"F = FOPEN(D + \"wide\", F_WRITE)", u"FPUT(F, \"日本\")",
       u"FCLOSE(F)"});
  ASSERT_TRUE(host_.errors.empty()) << Utf16ToUtf8(host_.errors.front());
  const bool japanese = platform::AnsiCodePage() == 932;
  EXPECT_EQ(Bytes(u"e8"), japanese ? "a?\r\nz\r\n" : "a\xE9\r\nz\r\n");
  EXPECT_EQ(Bytes(u"e16"), "a\xC3\xA9\r\nz\r\n");
  EXPECT_EQ(Bytes(u"e32"), "\xEF\xBB\xBF" "a\xC3\xA9\r\nz\r\n");
  EXPECT_EQ(Bytes(u"e64"), std::string("\xFF\xFE" "a\0\xE9\0\r\0\n\0z\0\r\0\n\0", 16));
  EXPECT_EQ(Bytes(u"nocr"), "x\r\ny");
  // The automatic encoding writes ANSI while every character fits the code
  // page, else UTF-8.
  EXPECT_EQ(Bytes(u"auto"), japanese ? "a\xC3\xA9\r\n" : "a\xE9\r\n");
  EXPECT_EQ(Bytes(u"wide"), japanese ? "\x93\xFA\x96\x7B\r\n" : "\xE6\x97\xA5\xE6\x9C\xAC\r\n");
}

TEST_F(FileFunctions, RewritingKeepsTheEncodingTheFileHad) {
  ASSERT_FALSE(WriteTextFile(Path(u"u16"), {u"one", u"two"}, kEncodingUtf16Le));
  ASSERT_FALSE(WriteTextFile(Path(u"u8"), {u"ü"}, kEncodingUtf8Bom));
  Run({u"F = FOPEN(D + \"u16\", F_READ + F_WRITE)", u"FPUT(F, \"2\", 2)", u"FCLOSE(F)",
       u"F = FOPEN(D + \"u8\", F_READ + F_WRITE)", u"FPUT(F, \"x\")", u"FCLOSE(F)"});
  EXPECT_EQ(Bytes(u"u16"), std::string("\xFF\xFEo\0n\0e\0\r\0\n\0" "2\0\r\0\n\0", 18));
  EXPECT_EQ(Bytes(u"u8"), "\xEF\xBB\xBF\xC3\xBC\r\nx\r\n");
}

TEST_F(FileFunctions, AFailedWriteLeavesTheOldFileWhole) {
  ASSERT_FALSE(WriteTextFile(Path(u"ro.txt"), {u"keep me"}, kEncodingUtf8));
  fs::permissions(FsPath(u"ro.txt"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  ASSERT_TRUE(platform::FileIsReadOnly(Path(u"ro.txt")));
  ASSERT_TRUE(platform::CreateDirectories(Path(u"folder.txt")));
  const auto printed = Run({u"F = FOPEN(D + \"ro.txt\", F_READ + F_WRITE)", u"FPUT(F, \"overwritten\", 1)",
                            u"PRINT FCLOSE(F, 1)", u"F = FOPEN(D + \"folder.txt\", F_WRITE)", u"FPUT(F, \"x\")",
                            u"PRINT FCLOSE(F, 1)", u"TRY", u"  F = FOPEN(D + \"ro.txt\", F_WRITE)",
                            u"  FCLOSE(F)", u"EXCEPT", u"  PRINT \"warned\"", u"ENDTRY"});
  EXPECT_EQ(printed, (std::vector<std::u16string>{u"False", u"False", u"warned"}));
  EXPECT_EQ(Bytes(u"ro.txt"), "keep me\r\n");
  EXPECT_TRUE(platform::DirectoryExists(Path(u"folder.txt")));
}

TEST_F(FileFunctions, AnExclusiveOpenLocksOutOtherOpeners) {
  ASSERT_FALSE(WriteTextFile(Path(u"held.txt"), {u"text"}, kEncodingUtf8));
  {
    // Held by someone else: an exclusive FOPEN fails and frees its slot.
    std::unique_ptr<platform::LockedFile> other = platform::OpenLockedFile(Path(u"held.txt"), false);
    ASSERT_NE(other, nullptr);
    const auto printed = Run({u"PRINT FOPEN(D + \"held.txt\", F_READ + F_EXCLUSIVE)",
                              u"PRINT FOPEN(D + \"held.txt\", F_READ + F_WRITE + F_EXCLUSIVE)",
                              u"PRINT FOPEN(D + \"test.OBX\", F_READ)"});
    EXPECT_EQ(printed, (std::vector<std::u16string>{u"-1", u"-1", u"1"}));
  }
  // A script's exclusive open keeps others out until FCLOSE...
  Run({u"F = FOPEN(D + \"held.txt\", F_READ + F_WRITE + F_EXCLUSIVE)", u"FPUT(F, \"more\")"});
  // ...or until the run ends: then the slot and the lock are released, and
  // the unclosed file was not written.
  std::unique_ptr<platform::LockedFile> after = platform::OpenLockedFile(Path(u"held.txt"), false);
  EXPECT_NE(after, nullptr);
  after.reset();
  EXPECT_EQ(Bytes(u"held.txt"), "text\r\n");
  EXPECT_EQ(Run({u"PRINT FOPEN(D + \"held.txt\", F_READ)"}), (std::vector<std::u16string>{u"1"}));
  // An exclusive FOPEN of a missing file with a writing bit creates it.
  Run({u"F = FOPEN(D + \"created.txt\", F_WRITE + F_EXCLUSIVE)", u"PRINT FOPEN(D + \"created.txt\", F_EXISTS)",
       u"FPUT(F, \"new\")", u"PRINT FCLOSE(F)"});
  EXPECT_EQ(host_.printed, (std::vector<std::u16string>{u"True", u"True"}));
  EXPECT_EQ(Bytes(u"created.txt"), "new\r\n");
}

TEST_F(FileFunctions, GetdirOrdersBySizeAndWriteTime) {
  const auto now = fs::file_time_type::clock::now();
  const char* names[] = {"c10.dat", "a.dat", "B2.dat"};
  const int sizes[] = {5, 1, 3};
  const int ages[] = {30, 10, 20};  // seconds in the past
  for (int i = 0; i < 3; ++i) {
    ASSERT_FALSE(WriteTextFile(Path(U16(names[i])), {std::u16string(static_cast<size_t>(sizes[i]), u'x')},
                               kEncodingUtf8, false, true));
    fs::last_write_time(FsPath(U16(names[i])), now - std::chrono::seconds(ages[i]));
  }
  const auto printed = Run({u"FOR ORDER = 0 TO 4", u"  N = GETDIR(D, \"*.dat\", 0, ORDER)",
                            u"  PRINT N + \" \" + JOIN(GETDIR_FILES, \",\")", u"NEXT"});
  ASSERT_EQ(printed.size(), 5u);
  EXPECT_EQ(printed[0], u"3 a.dat,B2.dat,c10.dat");
  EXPECT_EQ(printed[1], u"3 a.dat,B2.dat,c10.dat");  // by size
  EXPECT_EQ(printed[3], u"3 c10.dat,B2.dat,a.dat");  // oldest write first
  EXPECT_EQ(printed[2].substr(0, 2), u"3 ");        // creation and access times: all listed
  EXPECT_EQ(printed[4].substr(0, 2), u"3 ");
}

TEST_F(FileFunctions, HiddenEntriesAreListedOnlyWhenAsked) {
  ASSERT_FALSE(WriteTextFile(Path(u".secret"), {u"s"}, kEncodingUtf8));
  ASSERT_FALSE(WriteTextFile(Path(u"plain"), {u"p"}, kEncodingUtf8));
#ifdef _WIN32
  // On Windows hiding is an attribute; a dot name alone hides nothing
  // except under Wine, which hides dot files as Unix does.
  const std::u16string secret = Path(u".secret");
  SetFileAttributesW(std::wstring(secret.begin(), secret.end()).c_str(), FILE_ATTRIBUTE_HIDDEN);
#endif
  const auto printed =
      Run({u"PRINT GETDIR(D, \"*cre*\") + \" \" + GETDIR(D, \"*cre*\", 1) + \" \" + GETDIR_FILES[0]",
           u"PRINT DELETEFILE(D + \".s*\") + \" \" + FOPEN(D + \".secret\", F_EXISTS)"});
  EXPECT_EQ(printed, (std::vector<std::u16string>{u"0 1 .secret", u"True False"}));
}

}  // namespace
}  // namespace orba::builtins
