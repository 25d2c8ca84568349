// Constant expressions that CALL file names may use.
#include <gtest/gtest.h>

#include <string>

#include "engine/common/utf.h"
#include "engine/lang/load/script_loader.h"
#include "engine/platform/platform.h"

namespace orba::lang {
namespace {

// Each expression must evaluate without failure to the given text. Numbers add when both sides are
// numeric: "1 + 2" gives "3" and "$FF + 1" gives "256". "+" concatenates as soon as one side is a
// literal: "1 + \"x\"" gives "1x". A doubled quote inside a literal yields one quote, and escapes
// are expanded in any letter case.
TEST(LoaderConstants, EvaluatesTheExpressionsOfCallNames) {
  TReadObxFile reader;
  struct Case { const char* expression; const char* value; };
  const Case cases[] = {
      {"\"a\" + \"b\"", "ab"},
      {"\"say \"\"hi\"\"\"", "say \"hi\""},
      {"  1 + 2 ", "3"},
      {"1 + \"x\"", "1x"},
      {"\"x\" + 1.5", "x1.5"},
      {"$FF + 1", "256"},
      {"1E+2 + 1", "101"},
      {"(\"a\" + (\"b\")) + \"c\"", "abc"},
      {"\"a<#DBL>b<#_CR>c<#tab>d<#_Dbl>\"", "a\"b\r\nc\td\""},
  };
  for (const Case& c : cases) {
    const TReadObxFile::Result r = reader.Evaluate(U16(c.expression));
    EXPECT_FALSE(r.failed) << c.expression;
    EXPECT_EQ(Utf16ToUtf8(r.text), c.value) << c.expression;
  }
}

// A malformed expression is flagged as failed, and its text comes back exactly as given, so the
// raw input stays usable. Note that "1E2" fails here while "1E+2" evaluates in the test above.
TEST(LoaderConstants, FailuresReturnTheExpressionUnchanged) {
  TReadObxFile reader;
  // 300 opening parentheses, a literal, then 300 closing ones; nesting this deep must fail rather
  // than be evaluated.
  const std::string deep = std::string(300, '(') + "\"a\"" + std::string(300, ')');
  const std::string cases[] = {
      "",       "\"a\" +", "\"a\" \"b\"", "\"open", "UNKNOWN", "1E2", "$", "$FG", "1.2.3", "(\"a\"", "\"a\")",
      "+ \"a\"", deep,
  };
  for (const std::string& c : cases) {
    const TReadObxFile::Result r = reader.Evaluate(U16(c));
    EXPECT_TRUE(r.failed) << c;
    EXPECT_EQ(Utf16ToUtf8(r.text), c);
  }
}

// Only the first definition of a name counts. A definition whose value cannot be evaluated keeps
// its expression text, so BAD yields "NOPE + 1". A line without "=" defines nothing. Clear drops
// every definition.
TEST(LoaderConstants, ConstantLinesDefineNamesOnce) {
  TReadObxFile reader;
  reader.AddConstantLine(u"CONST DIR = \"C:\\lib\"");
  reader.AddConstantLine(u"CONST DIR = \"other\"");  // the first definition counts
  reader.AddConstantLine(u"CONST BAD = NOPE + 1");
  reader.AddConstantLine(u"CONST N = 2");
  reader.AddConstantLine(u"CONST NOTHING");
  EXPECT_EQ(reader.Evaluate(u"DIR + \"\\x\"").text, u"C:\\lib\\x");
  EXPECT_EQ(reader.Evaluate(u"BAD").text, u"NOPE + 1");
  EXPECT_EQ(reader.Evaluate(u"N + 1").text, u"21");  // constants are texts
  EXPECT_TRUE(reader.Evaluate(u"NOTHING").failed);
  reader.Clear();
  EXPECT_TRUE(reader.Evaluate(u"DIR").failed);
}

// Each built-in folder name must evaluate to what the platform layer reports. GET_ORBA_DIR is
// checked by prefix: the program path must start with it plus one separator.
TEST(LoaderConstants, FolderNames) {
  TReadObxFile reader;
  EXPECT_EQ(reader.Evaluate(u"GET_CUR_DIR").text, platform::CurrentDirectory());
  EXPECT_EQ(reader.Evaluate(u"GET_APPDATA_DIR").text, platform::AppDataFolder());
  EXPECT_EQ(reader.Evaluate(u"GET_WIN_DIR + \"|\" + GET_SYS_DIR").text,
            platform::WindowsFolder() + u"|" + platform::SystemFolder());
  const std::u16string programFolder = reader.Evaluate(u"GET_ORBA_DIR").text;
  ASSERT_FALSE(programFolder.empty());
  EXPECT_TRUE(platform::ProgramPath().starts_with(programFolder + platform::PathSeparator()));
}

}  // namespace
}  // namespace orba::lang
