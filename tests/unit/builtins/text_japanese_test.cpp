// The text built-ins on a Japanese system: byte texts in code page 932 and
// the yen sign that counts as a backslash. Scripts run through the engine.
#include "tests/unit/lang/capturing_host.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/families.h"
#include "engine/builtins/text/text_common.h"
#include "engine/common/message_language.h"
#include "engine/common/text_file.h"
#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"
#include "engine/platform/platform.h"

namespace orba::builtins {
namespace {

using lang::CapturingHost;

#ifndef _WIN32
// Makes the POSIX platform layer report a Japanese system (code page 932)
// for the life of the object.
class JapaneseLocale {
 public:
  // Saves LC_ALL, with the optional telling an unset variable from a set one, then sets a Japanese
  // locale.
  JapaneseLocale() {
    const char* v = std::getenv("LC_ALL");
    if (v) saved_ = v;
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
  }
  // Restores the saved value, or unsets LC_ALL if it had none, so later tests see the old locale.
  ~JapaneseLocale() {
    if (saved_) setenv("LC_ALL", saved_->c_str(), 1);
    else unsetenv("LC_ALL");
  }

 private:
  std::optional<std::string> saved_;
};
#endif

// Each test gets a fresh engine whose builtins come from a fully registered registry.
class TextJapanese : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllFamilies(registry_);
    engine_.SetBuiltins(&registry_);
  }
  // Japanese messages are switched off even after a failed test, and the script file is removed.
  void TearDown() override {
    SetMessagesInJapanese(false);
    if (!path_.empty()) platform::RemoveFile(path_);
  }

  // Writes the lines as a UTF-8 script in the temp folder, runs it, and returns what PRINT
  // produced. WriteTextFile gives a false value on success. Any script error fails the test,
  // showing its first message.
  std::vector<std::u16string> Run(const std::vector<std::u16string>& lines) {
    path_ = platform::TempFolder() + platform::PathSeparator() + u"orba_text_japanese.OBX";
    EXPECT_FALSE(WriteTextFile(path_, lines, kEncodingUtf8));
    host_.printed.clear();
    EXPECT_EQ(engine_.RunFile(path_, {}), lang::RunResult::kFinished);
    EXPECT_TRUE(host_.errors.empty()) << (host_.errors.empty() ? "" : Utf16ToUtf8(host_.errors.front()));
    return host_.printed;
  }

  // Declared before engine_, which takes it in its constructor, so it is built first.
  CapturingHost host_;
  lang::TUScript engine_{host_};
  BuiltinRegistry registry_;
  std::u16string path_;
};

// On POSIX the locale object makes the platform report code page 932. On Windows the test runs
// only when the system already uses it.
TEST_F(TextJapanese, ByteTextsUseCodePage932) {
#ifndef _WIN32
  JapaneseLocale japanese;
#else
  if (platform::AnsiCodePage() != 932) GTEST_SKIP() << "runs in the Japanese test run (LC_ALL=ja_JP.UTF-8)";
#endif
  ASSERT_EQ(platform::AnsiCodePage(), 932);
  const std::vector<std::u16string> printed = Run({
      u"PRINT LENGTHB(\"日本語\") + \" \" + LENGTH(\"日本語\") + \" \" + LENGTHB(\"aｱ\")",
      u"PRINT COPYB(\"日本語\", 3, 2) + \" \" + VARTYPE(COPYB(\"日本語\", 3))",
      u"PRINT POSB(\"語\", \"日本語\") + \" \" + POSB(\"ｱ\", \"日ｱｱ\", -1) + \" \" + POSB(\"B\", \"日b\")",
      u"PRINT ASCB(\"日\") + \" \" + ASCB(\"ｱ\") + \" \" + CHRB($B1) + CHRB($B2)",
      u"PRINT ISUNICODE(\"日本ｱ\") + \" \" + ISUNICODE(\"é\") + \" \" + ISUNICODE(CHR($1F600))",
      u"PRINT ENCODE(\"日 本\", CODE_URL) + \" \" + DECODE(\"%93%fa%96%7b\", CODE_URL)",
      u"PRINT DECODE(ENCODE(\"日本語\", CODE_UTF8), CODE_UTF8) + \" \" + LENGTH(ENCODE(\"日本\", CODE_BYTEARRAY))",
      // UTF-8 in URLs: the bytes between the two steps do not read as 932.
      u"PRINT DECODE(DECODE(\"%E6%97%A5%E6%9C%AC%E8%AA%9E\", CODE_URL), CODE_UTF8)",
      u"PRINT ENCODE(ENCODE(\"日本語\", CODE_UTF8), CODE_URL)",
      // Half characters are kept as bytes.
      u"PRINT LENGTHB(COPYB(\"日本\", 2, 2)) + \" \" + ASCB(COPYB(\"日本\", 2)) + \" \" + COPYB(COPYB(\"日本語\", 1, 3), 1, 2)",
  });
  // Each kanji is two bytes and ｱ is one. POSB counts bytes and ignores case, and ASCB gives the
  // lead byte. A text of code page 932 characters only is not Unicode, while é and the emoji are.
  // URL and byte array forms use these bytes. The last row cuts 日本 mid-character: the two bytes
  // are the trail of 日 and the lead of 本. ASCB gives that trail byte 250, the %fa above, and
  // cutting twice still recovers 日.
  EXPECT_EQ(printed, (std::vector<std::u16string>{
                         u"6 3 2",
                         u"本 256",
                         u"5 4 3",
                         u"147 177 ｱｲ",
                         u"False True True",
                         u"%93%fa+%96%7b 日本",
                         u"日本語 4",
                         u"日本語",
                         u"%e6%97%a5%e6%9c%ac%e8%aa%9e",
                         u"2 250 日",
                     }));
}

// Byte texts keep every byte, whether or not it reads as a character of
// the code page in force.
void CheckEveryByteSurvives() {
  // Each byte alone, then all 256 ascending followed by all descending, so bytes meet many
  // neighbours. Each must come back unchanged through BytesToByteText and ToAnsiBytes.
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(text::ToAnsiBytes(text::BytesToByteText(one)), one) << "byte " << b;
    all.push_back(static_cast<char>(b));
  }
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(255 - b));
  EXPECT_EQ(text::ToAnsiBytes(text::BytesToByteText(all)), all);
  // Text that reads as characters stays readable.
  const std::string utf8 = Utf16ToUtf8(u"abc");
  EXPECT_EQ(text::BytesToByteText(utf8), u"abc");
}

// Checked under the default locale and, on POSIX, again under code page 932, where the bytes 93 FA
// 96 7B read as 日本.
TEST_F(TextJapanese, EveryByteSurvivesAByteText) {
  CheckEveryByteSurvives();
#ifndef _WIN32
  JapaneseLocale japanese;
  ASSERT_EQ(platform::AnsiCodePage(), 932);
  CheckEveryByteSurvives();
  EXPECT_EQ(text::BytesToByteText("\x93\xFA\x96\x7B"), u"日本");
#endif
}

TEST_F(TextJapanese, YenSignCountsAsBackslashWithJapaneseMessages) {
  SetMessagesInJapanese(true);
  const std::vector<std::u16string> script = {
      u"PRINT POS(\"\\\", \"C:¥dir\") + \" \" + POS(\"¥\", \"C:\\dir\")",
      u"PRINT REPLACE(\"C:¥a¥b\", \"\\a\", \"-\")",
      u"PRINT BETWEENSTR(\"C:¥a\\b\", \"\\\", \"¥\")",
  };
  EXPECT_EQ(Run(script), (std::vector<std::u16string>{u"3 3", u"C:-¥b", u"a"}));
  SetMessagesInJapanese(false);
  EXPECT_EQ(Run(script), (std::vector<std::u16string>{u"0 0", u"C:¥a¥b", u""}));
}

}  // namespace
}  // namespace orba::builtins
