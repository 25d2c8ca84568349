/*
 * Checks the text helpers that search, split, count, replace and upper-case text while skipping
 * the contents of double-quoted literals. On request they also skip parenthesised or bracketed
 * parts. The Outside value passed chooses which bracket kinds hide their contents, and quoted
 * literals stay hidden whatever it says. PosOutside and LastPosOutside give 1-based positions,
 * with 0 for not found. The last test runs the helpers on a one-megabyte line to catch work that
 * grows faster than the line.
 */
#include "engine/common/string_helpers.h"

#include <gtest/gtest.h>

#include "engine/common/utf.h"

namespace orba {
namespace {

std::string Show(std::u16string_view s) { return Utf16ToUtf8(s); }

TEST(SplitOff, CutsAtTheFirstDelimiterOutsideLiteralsAndChosenBrackets) {
  struct Case {
    std::u16string text, delimiters;
    Outside hide;
    std::u16string head, rest;
    char16_t found;
  };
  // Each row gives the head returned, what stays in text after the delimiter, and the delimiter
  // found, or a zero character when none is. An unclosed quote hides the rest of the line.
  const Case cases[] = {
      {u"a,b,c", u",", {}, u"a", u"b,c", u','},
      {u"\"a,b\",c", u",", {}, u"\"a,b\"", u"c", u','},
      {u"f(a,b),c", u",", {}, u"f(a", u"b),c", u','},
      {u"f(a,b),c", u",", {.parens = true}, u"f(a,b)", u"c", u','},
      {u"x[1,2];y", u",;", {.brackets = true}, u"x[1,2]", u"y", u';'},
      {u"x[1,2];y", u",;", {.parens = true}, u"x[1", u"2];y", u','},
      {u"f(\")\",1),2", u",", {.parens = true}, u"f(\")\",1)", u"2", u','},  // ")" in a literal
      {u"a) , b", u",", {.parens = true}, u"a) ", u" b", u','},              // stray ")" ignored
      {u"no delimiter", u",", {}, u"no delimiter", u"", u'\0'},
      {u"", u",", {}, u"", u"", u'\0'},
      {u",lead", u",", {}, u"", u"lead", u','},
      {u"\"open,never closed", u",", {}, u"\"open,never closed", u"", u'\0'},
  };
  for (const auto& c : cases) {
    std::u16string text = c.text;
    // Seeded with a value no row expects, so an unwritten found shows up.
    char16_t found = u'?';
    EXPECT_EQ(SplitOff(text, c.delimiters, c.hide, found), c.head) << Show(c.text);
    EXPECT_EQ(text, c.rest) << Show(c.text);
    EXPECT_EQ(found, c.found) << Show(c.text);
  }
}

TEST(SplitOff, ViewFormWalksALineWithoutCopying) {
  // The view form moves rest past each delimiter it cuts at, so the loop ends once the last piece
  // has been taken.
  std::u16string_view rest = u"A=1; B=\"x;y\"; C=f(1;2)";
  std::vector<std::u16string> parts;
  char16_t found;
  while (!rest.empty()) parts.emplace_back(SplitOff(rest, u";", {.parens = true}, found));
  EXPECT_EQ(parts, (std::vector<std::u16string>{u"A=1", u" B=\"x;y\"", u" C=f(1;2)"}));
}

TEST(PosOutside, FindsTheNthOccurrenceOutsideLiteralsAndBrackets) {
  struct Case {
    std::u16string sub, text;
    Outside hide;
    int nth, expected;
  };
  // With parentheses hidden, the first visible comma in f(a,b),c is at 7; without hiding it is at
  // 4, inside the call. An empty pattern, or nth 0, gives 0.
  const Case cases[] = {
      {u",", u"a,b,c", {}, 1, 2},
      {u",", u"a,b,c", {}, 2, 4},
      {u",", u"a,b,c", {}, 3, 0},
      {u",", u"\"a,b\",c", {}, 1, 6},
      {u",", u"f(a,b),c", {.parens = true}, 1, 7},
      {u",", u"f(a,b),c", {}, 1, 4},
      {u",", u"a[1,2],c", {.brackets = true}, 1, 7},
      {u",", u"a[1,2],c", {.parens = true}, 1, 4},
      {u"THEN", u"IF A=\"THEN\" THEN", {}, 1, 13},
      {u"==", u"a===b", {}, 2, 0},  // occurrences do not overlap
      {u"(", u"x(a(b))", {.parens = true}, 1, 2},
      {u"(", u"x(a(b))", {.parens = true}, 2, 0},
      {u"\"", u"say \"hi\" \"x\"", {}, 2, 10},  // opening quotes lie outside
      {u"", u"abc", {}, 1, 0},
      {u"a", u"abc", {}, 0, 0},
      {u"abcd", u"abc", {}, 1, 0},
      {u"日本", u"\"日本\" 日本", {}, 1, 6},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PosOutside(c.sub, c.text, c.hide, c.nth), c.expected) << Show(c.sub) << " in " << Show(c.text);
}

TEST(PosOutside, EqualsAPlainSearchWhenNothingHides) {
  const std::u16string text = u"alpha beta gamma beta delta beta";
  for (int nth = 1; nth <= 4; ++nth) {
    size_t plain = std::u16string::npos;
    // A plain find repeated nth times, each search starting after the last match, then turned into
    // a 1-based position or 0.
    for (int k = 0; k < nth; ++k) plain = text.find(u"beta", plain == std::u16string::npos ? 0 : plain + 4);
    const int expected = plain == std::u16string::npos ? 0 : static_cast<int>(plain) + 1;
    EXPECT_EQ(PosOutside(u"beta", text, {.parens = true, .brackets = true}, nth), expected) << nth;
  }
}

TEST(LastPosOutside, FindsTheLastOccurrenceOutsideLiterals) {
  // The backslash inside the quoted argument is skipped, so the last one outside, at position 5,
  // is returned.
  EXPECT_EQ(LastPosOutside(u"\\", u"C:\\a\\b(\"x\\y\")"), 5);
  EXPECT_EQ(LastPosOutside(u".", u"a.b.c"), 4);
  EXPECT_EQ(LastPosOutside(u".", u"a.b\".c\""), 2);
  // Occurrences of aa in aaaa start at 1, 2 and 3; the last is 3.
  EXPECT_EQ(LastPosOutside(u"aa", u"aaaa"), 3);
  EXPECT_EQ(LastPosOutside(u"x", u"abc"), 0);
  EXPECT_EQ(LastPosOutside(u"", u"abc"), 0);
}

TEST(CountOutside, CountsOnlyVisibleCharacters) {
  EXPECT_EQ(CountOutside(u',', u"a,\"b,c\",d"), 2);
  EXPECT_EQ(CountOutside(u',', u"f(a,b),c[1,2]", {.parens = true}), 2);
  EXPECT_EQ(CountOutside(u',', u"f(a,b),c[1,2]", {.parens = true, .brackets = true}), 1);
  EXPECT_EQ(CountOutside(u',', u""), 0);
}

TEST(ReplaceAll, ReplacesEveryOccurrenceWithOrWithoutCase) {
  // The optional fourth argument turns on matching without case, accented letters included.
  // Matches do not overlap, so aaa gives ba, and an empty pattern changes nothing.
  EXPECT_EQ(ReplaceAll(u"a-b-c", u"-", u"--"), u"a--b--c");
  EXPECT_EQ(ReplaceAll(u"AbcABCabc", u"abc", u"x"), u"AbcABCx");
  EXPECT_EQ(ReplaceAll(u"AbcABCabc", u"abc", u"x", true), u"xxx");
  EXPECT_EQ(ReplaceAll(u"Ärger ärger", u"äRGER", u"-", true), u"- -");
  EXPECT_EQ(ReplaceAll(u"aaa", u"aa", u"b"), u"ba");
  EXPECT_EQ(ReplaceAll(u"abc", u"", u"x"), u"abc");
  EXPECT_EQ(ReplaceAll(u"", u"a", u"x"), u"");
}

TEST(ReplaceOutsideQuotes, ReplacesEarliestThenLongestAndLeavesLiteralsAlone) {
  const std::vector<std::u16string> patterns = {u"<", u"<>", u"<=", u"AND"};
  const std::vector<std::u16string> replacements = {u"LT", u"NE", u"LE", u"&&"};
  // At each position the earliest match wins, and among patterns matching there the longest: <>
  // and <= beat <.
  EXPECT_EQ(ReplaceOutsideQuotes(u"A<>B AND C<=D<E", patterns, replacements), u"ANEB && CLEDLTE");
  EXPECT_EQ(ReplaceOutsideQuotes(u"A<>\"<>\"", patterns, replacements), u"ANE\"<>\"");
  // A replacement is not scanned again, so "<" in "<<" does not cascade.
  EXPECT_EQ(ReplaceOutsideQuotes(u"x<y", {u"<"}, {u"<<"}), u"x<<y");
  // A pattern without its replacement is ignored.
  EXPECT_EQ(ReplaceOutsideQuotes(u"a+b-c", {u"+", u"-"}, {u"PLUS"}), u"aPLUSb-c");
  EXPECT_EQ(ReplaceOutsideQuotes(u"", patterns, replacements), u"");
}

TEST(UpperOutsideQuotes, UppersOutsideLiteralsAndOptionallyKeepsMemberNames) {
  struct Case {
    std::u16string text;
    bool keepMembers;
    std::u16string expected;
  };
  // With keepMembers, a name after a dot keeps its case, including $, _, @ and non-Latin letters.
  // A number like 1.5e3 is still upper-cased.
  const Case cases[] = {
      {u"print \"hello\" + x", false, u"PRINT \"hello\" + X"},
      {u"a = \"q\"\"uote\" b", false, u"A = \"q\"\"uote\" B"},
      {u"no quotes at all é", false, u"NO QUOTES AT ALL é"},
      {u"obj.Name = ie.document.getElementById(\"id\").value", true,
       u"OBJ.Name = IE.document.getElementById(\"id\").value"},
      {u"obj.Name", false, u"OBJ.NAME"},
      {u"x = 1.5e3 + o.$val_1@x y", true, u"X = 1.5E3 + O.$val_1@x Y"},
      {u"ws.日本abc def", true, u"WS.日本abc DEF"},
      {u"\"unterminated .abc", true, u"\"unterminated .abc"},
      {u"", true, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(UpperOutsideQuotes(c.text, c.keepMembers), c.expected) << Show(c.text);
}

TEST(TrimBlanks, RemovesSpacesIdeographicSpacesAndTabsAtBothEnds) {
  // Space, tab and U+3000 count as blanks at either end; blanks between words stay.
  EXPECT_EQ(TrimBlanks(u" \t\u3000 a b\u3000\t "), u"a b");
  EXPECT_EQ(TrimBlanks(u"\u3000\u3000"), u"");
  EXPECT_EQ(TrimBlanks(u""), u"");
  EXPECT_EQ(TrimBlanks(u"\r\nx\n"), u"\r\nx\n");  // line breaks are not blanks
}

TEST(UpperChar, FoldsTheCommonAlphabets) {
  // Folding covers accented Latin, Greek with final sigma, Cyrillic and full-width letters.
  // Characters without an upper form, such as the CJK ones, digits and symbols, come back
  // unchanged.
  EXPECT_EQ(UpperCase(u"abzé ÿ ā ł ž αω ς дя ё ａｚ 日本 1_$"), u"ABZÉ Ÿ Ā Ł Ž ΑΩ Σ ДЯ Ё ＡＺ 日本 1_$");
  EXPECT_EQ(UpperChar(u'÷'), u'÷');
  EXPECT_EQ(UpperCase(u"ά ı ſ ա"), u"Ά I S Ա");
  EXPECT_TRUE(EqualsIgnoreCase(u"Kestrel", u"KESTREL"));
  EXPECT_FALSE(EqualsIgnoreCase(u"Kestrel", u"KESTRELS"));
}

TEST(StringHelpers, StayLinearOnAMegabyteLine) {
  // A 1 MB line full of quotes and delimiters: each helper makes one pass.
  std::u16string line;
  // Each 10-unit repeat adds two visible commas: one after the literal and one after d. That makes
  // 200000 commas on a line of 1000000 units.
  for (int i = 0; i < 100000; ++i) line += u"\"a,b\",c(d,";
  EXPECT_EQ(CountOutside(u',', line), 200000);
  // With parentheses hidden, the first ( never closes, so only the first comma stays visible and
  // the second is not found.
  EXPECT_EQ(PosOutside(u",", line, {.parens = true}, 2), 0);
  // The 200000th visible comma is the line's last unit, so its 1-based position equals the size.
  EXPECT_EQ(PosOutside(u",", line, {}, 200000), static_cast<int>(line.size()));
  std::u16string_view rest = line;
  char16_t found;
  int pieces = 0;
  // Each call takes one piece ending at a comma, and the line ends with a comma, so the piece
  // count equals the comma count.
  while (!rest.empty()) { SplitOff(rest, u",", {}, found); ++pieces; }
  EXPECT_EQ(pieces, 200000);
  EXPECT_EQ(UpperOutsideQuotes(line, true).size(), line.size());
}

}  // namespace
}  // namespace orba
