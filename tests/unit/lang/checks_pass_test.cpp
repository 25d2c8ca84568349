// The checks pass refuses a script before its first statement runs: the
// first error found is shown (in the message language, with the location
// of its statement) and the script does not start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/families.h"
#include "engine/common/message_language.h"
#include "engine/common/text_file.h"
#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"
#include "engine/platform/platform.h"
#include "tests/unit/lang/capturing_host.h"

namespace orba::lang {
namespace {

class ChecksPass : public ::testing::Test {
 protected:
  void SetUp() override {
    builtins::RegisterAllFamilies(registry_);
    engine_.SetBuiltins(&registry_);
  }
  void TearDown() override {
    SetMessagesInJapanese(false);
    platform::RemoveFile(path_);
  }

  // Loads the script; the message shown, or "" when it passed.
  std::u16string Check(const std::vector<std::u16string>& lines, bool japanese = false) {
    SetMessagesInJapanese(japanese);
    EXPECT_FALSE(WriteTextFile(path_, lines, kEncodingUtf8));
    host_.errors.clear();
    const bool loaded = engine_.Load(path_);
    EXPECT_EQ(loaded, host_.errors.empty());
    return host_.errors.empty() ? u"" : host_.errors.front();
  }

  // One file per test: ctest runs the tests of this fixture side by side.
  const std::u16string path_ = platform::TempFolder() + platform::PathSeparator() + u"orba_checks_pass_" +
                               U16(::testing::UnitTest::GetInstance()->current_test_info()->name()) + u".OBX";
  CapturingHost host_;
  TUScript engine_{host_};
  builtins::BuiltinRegistry registry_;
};

struct Case {
  std::vector<std::u16string> lines;
  std::u16string english;
  std::u16string japanese;
};

TEST_F(ChecksPass, FirstErrorIsShownInBothLanguages) {
  const std::vector<Case> cases = {
      {{u"OPTION EXPLICIT", u"X = 1"}, u"It isn't defined: X\rat line 2: X = 1", u"変数: X が定義されていません\r2行目: X = 1"},
      {{u"S = \"abc\"", u"PRINT COPY(S)"},
       u"Argument is lacking:COPY\rat line 2: PRINT COPY(S)",
       u"COPY：引数が足りません\r2行目: PRINT COPY(S)"},
      {{u"FOR I = 1 TO 2", u"  BREAK 2", u"NEXT"},
       u"Number of BREAK is wrong\rat line 2: BREAK 2",
       u"BREAK 数 が間違っています\r2行目: BREAK 2"},
      {{u"PRINT 1", u"BREAK"},
       u"There is BREAK sentence outside the loop\rat line 2: BREAK",
       u"ループ外に BREAK 文がある\r2行目: BREAK"},
      {{u"WHILE TRUE", u"  CONTINUE 0", u"WEND"},
       u"Number of CONTINUE is wrong\rat line 2: CONTINUE 0",
       u"CONTINUE 数 が間違っています\r2行目: CONTINUE 0"},
      // A THREAD runs user functions only.
      {{u"X = THREAD TRIM(\" a \")"},
       u"It is not here: TRIM\rat line 1: X = THREAD TRIM(\" a \")",
       u"関数: TRIM がありません\r1行目: X = THREAD TRIM(\" a \")"},
      {{u"CONST C = 1", u"X = TOKEN(\" \", C)"},
       u"Constant cannot be used:C\rat line 2: X = TOKEN(\" \", C)",
       u"C:定数は使えません\r2行目: X = TOKEN(\" \", C)"},
      {{u"P(1)", u"PROCEDURE P(A, B)", u"FEND"},
       u"The number of the argument isn't suitable: P\rat line 1: P(1)",
       u"関数: P 引数の数が合いません\r1行目: P(1)"},
      {{u"DIM A", u"DIM A"}, u"It has already been defined: A\rat line 2: DIM A",
       u"変数: A は既に定義されています\r2行目: DIM A"},
      {{u"CONST K = 1", u"K = 2"}, u"Constant can not be assigned a value\rat line 2: K = 2",
       u"定数には値を代入できません\r2行目: K = 2"},
      // A second definition of a name is refused where it stands, before
      // any statement runs (earlier errors are found first).
      {{u"F()", u"PROCEDURE F()", u"FEND", u"PROCEDURE F()", u"PRINT 2", u"FEND"},
       u"It is multiplex definition: F\rat line 4: PROCEDURE F()", u"F: 多重定義です\r4行目: PROCEDURE F()"},
      {{u"X = F()", u"FUNCTION F()", u"BREAK", u"RESULT = 1", u"FEND", u"FUNCTION F()", u"RESULT = 2", u"FEND"},
       u"There is BREAK sentence outside the loop\rat line 3: BREAK", u"ループ外に BREAK 文がある\r3行目: BREAK"},
      {{u"X = NOSUCH(1)"}, u"It is not here: NOSUCH\rat line 1: X = NOSUCH(1)",
       u"関数: NOSUCH がありません\r1行目: X = NOSUCH(1)"},
      // The number of a SyntaxError is not shown: hyphen and digits become
      // blanks.
      {{u"IFB \"abc\" THEN", u"ENDIF"}, u"SyntaxError   \rat line 1: IFB \"abc\" THEN",
       u"SyntaxError   \r1行目: IFB \"abc\" THEN"},
      // Header errors are found where the function is called and located
      // by the function's name.
      {{u"X = F(1, 2)", u"FUNCTION F(A = 1, B)", u"RESULT = A", u"FEND"}, u"SyntaxError    \r関数：F",
       u"SyntaxError    \r関数：F"},
      {{u"G(1)", u"PROCEDURE G(VAR A = 1)", u"FEND"}, u"SyntaxError    \r関数：G", u"SyntaxError    \r関数：G"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Check(c.lines), c.english) << Utf16ToUtf8(c.lines.back());
    EXPECT_EQ(Check(c.lines, true), c.japanese) << Utf16ToUtf8(c.lines.back());
  }
}

TEST_F(ChecksPass, NearMissesPass) {
  const std::vector<std::vector<std::u16string>> scripts = {
      {u"X = 1"},                                    // no OPTION EXPLICIT
      {u"S = \"abc\"", u"PRINT COPY(S, 2)"},         // enough arguments
      {u"A = 1", u"IFB A THEN", u"ENDIF"},          // a name is numeric here
      {u"FOR I = 1 TO 2", u"FOR J = 1 TO 2", u"BREAK 2", u"NEXT", u"NEXT"},
      {u"X = THREAD F(1)", u"PROCEDURE F(A)", u"FEND"},
      {u"X = F(1)", u"FUNCTION F(A, B = 2)", u"RESULT = A + B", u"FEND"},
  };
  for (const auto& lines : scripts) EXPECT_EQ(Check(lines), u"") << Utf16ToUtf8(lines.back());
}

TEST_F(ChecksPass, LogKeepsTheSyntaxErrorNumber) {
  const std::u16string log = platform::TempFolder() + platform::PathSeparator() + u"orba_checks_pass.LOG";
  platform::RemoveFile(log);
  Check({u"OPTION LOGFILE=2, LOGPATH=\"" + log + u"\"", u"IFB \"abc\" THEN", u"ENDIF"});
  engine_.Log().Flush();
  TextLines lines;
  int encoding = 0;
  ASSERT_FALSE(ReadTextFile(log, lines, encoding));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), u"SyntaxError-90  at line 2: IFB \"abc\" THEN");
  platform::RemoveFile(log);
}

}  // namespace
}  // namespace orba::lang
