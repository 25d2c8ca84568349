// File names against wildcard patterns, and the columns of rows as FGET and
// FPUT cut and rebuild them.
#include <gtest/gtest.h>

#include <string>

#include "engine/builtins/files/row_fields.h"
#include "engine/builtins/files/wildcard.h"
#include "engine/common/utf.h"

namespace orba::builtins {
namespace {

// Matching ignores case, also for non-ASCII letters (übung.TXT against Ü*.txt). "?" needs exactly
// one character, so "a" fails "a?". A name with no dot matches "*.", "*.*" and "notes.*", but
// "notes.md" fails "*.". An empty pattern matches nothing, while "*" matches the empty name.
TEST(Wildcard, MatchesTheWindowsWay) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const Case cases[] = {
      {"report.txt", "*.txt", true},   {"REPORT.TXT", "*.txt", true},  {"report.txt2", "*.txt", false},
      {"a.b.txt", "*.txt", true},      {"notes", "*.*", true},         {"notes", "notes.*", true},
      {"notes", "*.", true},           {"notes.md", "*.", false},      {"ab", "a?", true},
      {"a", "a?", false},              {"abc", "a*c", true},           {"abcbc", "a*bc", true},
      {"abcbd", "a*bc", false},        {"", "*", true},                {"x", "", false},
      {"data10.csv", "data1?.csv", true}, {"übung.TXT", "Ü*.txt", true}, {"aaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*c", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesWildcard(U16(c.name), U16(c.pattern)), c.matches) << c.name << " ~ " << c.pattern;
  EXPECT_TRUE(HasWildcards(u"a*"));
  EXPECT_FALSE(HasWildcards(u"plain.txt"));
}

// Cuts from a fresh copy of the row starting at column 1, so each call sees the whole line.
// kQuotesIgnored also tells the cut to split at separators inside quotes. The unquoted flag that
// ApplyQuoteMode sets is not checked here.
std::string Field(const char* line, int column, int quotes = kQuotesStrip, char16_t separator = u',') {
  std::u16string rest = U16(line);
  bool unquoted = false;
  return Utf16ToUtf8(
      ApplyQuoteMode(FieldOfRow(rest, 1, column, separator, quotes == kQuotesIgnored), quotes, unquoted));
}

TEST(RowFields, CutsColumnsOutsideQuotes) {
  EXPECT_EQ(Field("a,\"b,c\",d", 2), "b,c");
  EXPECT_EQ(Field("a,\"b,c\",d", 2, kQuotesKeep), "\"b,c\"");
  EXPECT_EQ(Field("a,\"b,c\",d", 3), "d");
  EXPECT_EQ(Field("a,\"b,c\",d", 2, kQuotesIgnored), "\"b");
  EXPECT_EQ(Field("a,\"b,c\",d", 9), "");
  EXPECT_EQ(Field(" a , b ,c", 2), "b");
  EXPECT_EQ(Field("x\t y\t", 2, kQuotesStrip, u'\t'), "y");
  EXPECT_EQ(Field("\"say \"\"hi\"\"\",2", 1, kQuotesCsv), "say \"hi\"");
  EXPECT_EQ(Field("\"a\"b\"", 1), "\"a\"b\"");  // a quote inside: kept as it is
}

// FieldOfRow consumes rest: after column 2 is cut starting from column 1, rest holds "3,4". The
// next call therefore counts from column 3, and cutting column 4 leaves rest empty.
TEST(RowFields, ContinuesFromWhereTheLastCutStopped) {
  std::u16string rest = u"1,2,3,4";
  EXPECT_EQ(FieldOfRow(rest, 1, 2, u',', false), u"2");
  EXPECT_EQ(FieldOfRow(rest, 3, 4, u',', false), u"4");
  EXPECT_EQ(rest, u"");
}

// A short row is padded with empty columns ("a" becomes "a,,x"), and a quoted column is replaced
// whole. A trailing column of only spaces after the replaced one is dropped with its comma, while
// trailing empty tab columns stay. kQuotesCsv wraps the new text in quotes and doubles the quotes
// inside it.
TEST(RowFields, ReplacesOneColumnKeepingTheRest) {
  EXPECT_EQ(ReplaceField(u"a,b,c", u"X", 2, u',', kQuotesStrip), u"a,X,c");
  EXPECT_EQ(ReplaceField(u"", u"x", 2, u',', kQuotesStrip), u",x");
  EXPECT_EQ(ReplaceField(u"a", u"x", 3, u',', kQuotesStrip), u"a,,x");
  EXPECT_EQ(ReplaceField(u"\"a,b\",c", u"X", 1, u',', kQuotesStrip), u"X,c");
  EXPECT_EQ(ReplaceField(u"a,b,   ", u"X", 2, u',', kQuotesStrip), u"a,X");
  EXPECT_EQ(ReplaceField(u"a\tb\t\t", u"X", 2, u'\t', kQuotesStrip), u"a\tX\t\t");
  EXPECT_EQ(ReplaceField(u"a,b", u"say \"hi\"", 2, u',', kQuotesCsv), u"a,\"say \"\"hi\"\"\"");
}

}  // namespace
}  // namespace orba::builtins
