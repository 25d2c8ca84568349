// Normalising script lines: comments, continuations, blanks, case, TEXTBLOCK
// text, DEF_DLL, include headers, CALLs with ideographic spaces, modules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/utf.h"
#include "engine/lang/load/line_normalizer.h"

namespace orba::lang {
namespace {

// One normalizer serves all lines, because continuation, TEXTBLOCK and module-number state carry
// from line to line. Each input line yields exactly one output, which is empty when the line was
// absorbed into a later one.
std::vector<std::string> NormalizeAll(const std::vector<std::string>& raw, bool numberModules = true) {
  LineNormalizer normalizer;
  std::vector<std::string> out;
  for (const auto& line : raw) out.push_back(Utf16ToUtf8(normalizer.Normalize(U16(line), numberModules)));
  return out;
}

struct Case {
  const char* name;
  std::vector<std::string> in;
  std::vector<std::string> out;
};

// A trailing "_" joins the next line, and the joined statement appears on the last line with
// empties before it. A comment line inside a continuation is skipped, and an empty line ends it.
// Case is folded except inside literals and after "." (member names), unless the dot belongs to a
// number. Tabs and ideographic spaces outside literals become single spaces. Modules and classes
// get numbers by first appearance, and a repeated name reuses its number. Without an ideographic
// space, CALL's extension keeps its case under the member rule.
TEST(LoaderNormalizer, LinesBecomeWhatTheCutterExpects) {
  const Case cases[] = {
      {"continuation joins onto the last line", {"a = 1 + _", "2"}, {"", "A = 1 + 2"}},
      {"three-line continuation", {"x = f(1, _", "  2, _", "  3)"}, {"", "", "X = F(1, 2, 3)"}},
      {"comment line inside a continuation is skipped", {"a = _", "  // why", "1"}, {"", "", "A = 1"}},
      {"empty line ends a continuation", {"a = _", "", "b = 1"}, {"", "A =", "B = 1"}},
      {"comment removed, literal kept", {"s = \"http://x\" // note"}, {"S = \"http://x\""}},
      {"continuation after a comment", {"a = 1 + _ // more", "2"}, {"", "A = 1 + 2"}},
      {"case folded outside literals", {"print \"Ab<#cr>\" + abc"}, {"PRINT \"Ab<#cr>\" + ABC"}},
      {"member names keep their case", {"ie.Navigate(url); x = obj.Item(1).Name"},
       {"IE.Navigate(URL); X = OBJ.Item(1).Name"}},
      {"numbers are not member names", {"x = 1.5e+3"}, {"X = 1.5E+3"}},
      {"tabs and ideographic spaces outside literals", {"\tx\xE3\x80\x80=\t\"a\tb\xE3\x80\x80\""},
       {"X = \"a\tb\xE3\x80\x80\""}},
      {"DEF_DLL keeps its declaration's case", {"def_dll MessageBoxW(hwnd, wstring): int: user32.dll"},
       {"DEF_DLL MessageBoxW(hwnd, wstring): int: user32.dll"}},
      {"include header upper-cased without member rule", {"procedure c:\\w\\sub.obx()"}, {"PROCEDURE C:\\W\\SUB.OBX()"}},
      {"TEXTBLOCK text stays as written",
       {"textblock Note", "  (see below). // not a comment", "a).\t<#cr>", "  EndTextBlock", "x = 1"},
       {"TEXTBLOCK NOTE", "  (see below). // not a comment", "a).\t<#cr>", "ENDTEXTBLOCK", "X = 1"}},
      {"ENDTEXTBLOCK with a statement after it", {"TEXTBLOCK", "t", "endtextblock;x = 1"},
       {"TEXTBLOCK", "t", "ENDTEXTBLOCK;X = 1"}},
      {"continuation does not reach into a TEXTBLOCK", {"TEXTBLOCK", "a _", "ENDTEXTBLOCK"},
       {"TEXTBLOCK", "a _", "ENDTEXTBLOCK"}},
      {"modules numbered in order of first appearance", {"module m", "endmodule", "class k", "module M"},
       {"MODULE M 0", "ENDMODULE", "CLASS K 1", "MODULE M 0"}},
      {"CALL keeps ideographic spaces of its file name",
       {"x = 1;\xE3\x80\x80" "call\xE3\x80\x80my\xE3\x80\x80sub.obx(\"a b\")"},
       {"X = 1; CALL MY\xE3\x80\x80SUB.OBX(\"a b\")"}},
      {"CALL without ideographic space follows the general rule", {"call\tsub.obx"}, {"CALL SUB.obx"}},
      {"blank and comment-only lines", {"", "   ", "// all comment"}, {"", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeAll(c.in), c.out) << c.name;
}

// With numberModules false the MODULE line gets no number appended.
TEST(LoaderNormalizer, ModulesAreNumberedOnlyWhenAsked) {
  EXPECT_EQ(NormalizeAll({"module m"}, false), std::vector<std::string>{"MODULE M"});
}

// LastLineContinued describes only the latest line, while ContinuationPending survives a comment
// line. FlushContinuation returns the pending text without its "_" and clears it, so a second
// flush returns "". Reset leaves TEXTBLOCK state.
TEST(LoaderNormalizer, ReportsTextblockContentAndContinuations) {
  LineNormalizer n;
  n.Normalize(u"TEXTBLOCK", true);
  EXPECT_TRUE(n.InTextblock());
  n.Normalize(u"x", true);
  EXPECT_TRUE(n.LastWasTextblockContent());
  n.Normalize(u"ENDTEXTBLOCK", true);
  EXPECT_FALSE(n.LastWasTextblockContent());
  EXPECT_FALSE(n.InTextblock());

  n.Normalize(u"a = 1 + _", true);
  EXPECT_TRUE(n.LastLineContinued());
  EXPECT_TRUE(n.ContinuationPending());
  n.Normalize(u"// note", true);
  EXPECT_FALSE(n.LastLineContinued());
  EXPECT_TRUE(n.ContinuationPending());
  // A file ends inside the continuation: what was collected is the statement.
  EXPECT_EQ(n.FlushContinuation(true), u"A = 1 +");
  EXPECT_FALSE(n.ContinuationPending());
  EXPECT_EQ(n.FlushContinuation(true), u"");

  n.Normalize(u"TEXTBLOCK", true);
  n.Reset();
  EXPECT_FALSE(n.InTextblock());
  EXPECT_EQ(n.Normalize(u"module z", true), u"MODULE Z 0");
}

// A 2^20-character line with a trailing comment comes out upper-cased at exactly 2^20 characters.
// Both the comment and the space before it are gone.
TEST(LoaderNormalizer, LongLineIsHandledInOnePass) {
  std::u16string line(1 << 20, u'a');
  line += u" // end";
  LineNormalizer n;
  const std::u16string out = n.Normalize(line, true);
  ASSERT_EQ(out.size(), size_t{1} << 20);
  EXPECT_EQ(out.find_first_not_of(u'A'), std::u16string::npos);
}

// Skips leading blanks and tabs, stops at the first non-word character such as ";" or a space, and
// upper-cases the word; an empty line gives "".
TEST(LoaderNormalizer, FirstWordOfLine) {
  EXPECT_EQ(FirstWordOfLine(u"  endtextblock;x"), u"ENDTEXTBLOCK");
  EXPECT_EQ(FirstWordOfLine(u"\tFunction f()"), u"FUNCTION");
  EXPECT_EQ(FirstWordOfLine(u""), u"");
}

}  // namespace
}  // namespace orba::lang
