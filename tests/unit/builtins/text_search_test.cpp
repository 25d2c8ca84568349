// POS, REPLACE, BETWEENSTR and TOKEN's cutting, with both comparison rules.
#include "engine/builtins/text/text_search.h"

#include <gtest/gtest.h>

namespace orba::builtins::text {
namespace {

constexpr Folding kIgnoreCase{.ignoreCase = true, .yenIsBackslash = false};
// Compares exactly.
constexpr Folding kExact{.ignoreCase = false, .yenIsBackslash = false};
constexpr Folding kJapanese{.ignoreCase = true, .yenIsBackslash = true};

// Positions are 1-based and count characters, so a surrogate pair counts once. Overlapping matches
// count: "aa" occurs at 1 and 2 in "aaa", and from the end "aaaa" gives 3, 2, 1. Negative n counts
// from the end and 0 acts as 1. An empty or too long needle, an empty text, or a count past the
// matches gives 0, and that includes both int64 extremes.
TEST(FindOccurrence, CountsOverlapsAndSearchesFromTheEnd) {
  struct Case {
    const char16_t* needle;
    const char16_t* text;
    int64_t n;
    int64_t expected;
  } cases[] = {
      {u"aa", u"aaa", 2, 2},     {u"aa", u"aaa", 3, 0},     {u"a", u"abca", -1, 4},  {u"a", u"abca", -2, 1},
      {u"a", u"abca", -3, 0},    {u"bc", u"abcabc", -1, 5}, {u"bc", u"abcabc", 0, 2}, {u"aa", u"aaaa", -2, 2},
      {u"", u"abc", 1, 0},       {u"abcd", u"abc", 1, 0},   {u"x", u"", 1, 0},        {u"A", u"bab", 1, 2},
      {u"b", u"a\U0001F600b", 1, 3},  {u"\U0001F600", u"a\U0001F600b\U0001F600", -1, 4},
      {u"a", u"abca", INT64_MAX, 0},  {u"a", u"abca", INT64_MIN, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindOccurrence(c.needle, c.text, c.n, kIgnoreCase), c.expected)
        << std::u16string(c.needle).size() << " in " << std::u16string(c.text).size() << " n=" << c.n;
}

// Case folding reaches beyond ASCII, ä against Ä. The yen rule works in both directions, but only
// under kJapanese.
TEST(FindOccurrence, ComparisonRules) {
  EXPECT_EQ(FindOccurrence(u"A", u"bab", 1, kExact), 0);
  EXPECT_EQ(FindOccurrence(u"ä", u"xÄ", 1, kIgnoreCase), 2);
  EXPECT_EQ(FindOccurrence(u"ä", u"xÄ", 1, kExact), 0);
  // With Japanese messages the yen sign and the backslash are one character.
  EXPECT_EQ(FindOccurrence(u"\\", u"C:¥dir", 1, kJapanese), 3);
  EXPECT_EQ(FindOccurrence(u"¥", u"C:\\dir", 1, kJapanese), 3);
  EXPECT_EQ(FindOccurrence(u"¥", u"C:\\dir", 1, kIgnoreCase), 0);
}

// Matches are replaced left to right without overlap, so "aaa" gives "ba". Replacement text is not
// searched again, and an empty needle changes nothing.
TEST(ReplaceOccurrences, ReplacesLeftToRightKeepingTheRest) {
  EXPECT_EQ(ReplaceOccurrences(u"Hello World", u"O", u"0", kIgnoreCase), u"Hell0 W0rld");
  EXPECT_EQ(ReplaceOccurrences(u"Hello World", u"O", u"0", kExact), u"Hello World");
  EXPECT_EQ(ReplaceOccurrences(u"aaa", u"aa", u"b", kIgnoreCase), u"ba");
  EXPECT_EQ(ReplaceOccurrences(u"abc", u"", u"z", kIgnoreCase), u"abc");
  EXPECT_EQ(ReplaceOccurrences(u"ab", u"ab", u"abab", kIgnoreCase), u"abab");
  // Matching treats ¥ as \, but yen signs that are not replaced stay.
  EXPECT_EQ(ReplaceOccurrences(u"a¥b\\c¥", u"b\\", u"-", kJapanese), u"a¥-c¥");
}

// Each row gives the text, start and end markers, n, the nested flag, and the expected text or
// none. n counts pairs, from the end when negative, and 0 acts as 1. An empty start marker means
// the text's start and an empty end marker its end. With both empty, only n=1 gives the whole
// text.
TEST(TextBetween, MarkersCountsAndDirections) {
  struct Case {
    const char16_t* text;
    const char16_t* from;
    const char16_t* to;
    int64_t n;
    bool nested;
    std::optional<std::u16string> expected;
  } cases[] = {
      {u"x[1]y[2]", u"[", u"]", 2, false, u"2"},
      {u"x[1]y[2]", u"[", u"]", 3, false, std::nullopt},
      {u"x[1]y[2]", u"[", u"]", -1, false, u"2"},
      {u"x[1]y[2]", u"[", u"]", -2, false, u"1"},
      {u"x[1]y[2]", u"[", u"]", 0, false, u"1"},
      {u"abc", u"", u"b", 1, false, u"a"},
      {u"abc", u"b", u"", 1, false, u"c"},
      {u"abc", u"", u"", 1, false, u"abc"},
      {u"abc", u"", u"", 2, false, std::nullopt},
      {u"a-b-c", u"-", u"", 2, false, std::nullopt},
      {u"a-b-c", u"-", u"", -1, false, u"c"},
      {u"a-b-c", u"", u"-", -1, false, u"a-b"},  // the last "-" seen from the end
      {u"[[x]]", u"[", u"]", 2, true, u"x"},
      {u"[[x]]", u"[", u"]", 2, false, std::nullopt},
      {u"(a(b)c)", u"(", u")", 2, true, u"b"},
      {u"<A>one</a><a>TWO</A>", u"<a>", u"</a>", 2, false, u"TWO"},
      {u"[]", u"[", u"]", 1, false, u""},
      {u"abc", u"x", u"", 1, false, std::nullopt},
      {u"ab", u"a", u"a", 1, false, std::nullopt},
      {u"\U0001F600[\U0001F601]", u"[", u"]", -1, false, u"\U0001F601"},
  };
  // With nesting, "[[x]]" yields x at n=2, while without it there is no second pair. An empty
  // match gives "" rather than none, and "a" as both markers finds nothing in "ab".
  for (const Case& c : cases)
    EXPECT_EQ(TextBetween(c.text, c.from, c.to, c.n, c.nested, kIgnoreCase), c.expected)
        << std::u16string(c.text).size() << " n=" << c.n;
  // Marker case matters under kExact, and under kJapanese "\" markers match ¥.
  EXPECT_EQ(TextBetween(u"<A>x</A>", u"<a>", u"</a>", 1, false, kExact), std::nullopt);
  EXPECT_EQ(TextBetween(u"C:¥a¥b", u"\\", u"\\", 1, false, kJapanese), u"a");
}

// Merge skips whole runs of delimiters, leading ones too, while without it a leading delimiter
// gives an empty token. delimiterFound is false when no delimiter followed the token. With quotes
// on, delimiters inside quotes do not cut, the quotes stay in the token, and an unclosed quote
// stays in the rest.
TEST(CutToken, DelimitersMergeAndQuotes) {
  struct Case {
    const char16_t* source;
    const char16_t* delimiters;
    bool merge;
    bool quotes;
    const char16_t* token;
    const char16_t* rest;
    bool found;
  } cases[] = {
      {u"a,,b", u",", false, false, u"a", u",b", true},
      {u"a,,b", u",", true, false, u"a", u"b", true},
      {u",,a", u",", false, false, u"", u",a", true},
      {u",,a", u",", true, false, u"a", u"", false},
      {u",, a; b", u",; ", true, false, u"a", u"b", true},
      {u"abc", u",", false, false, u"abc", u"", false},
      {u"abc,", u",", false, false, u"abc", u"", true},
      {u"\"a,b\",c", u",", false, true, u"\"a,b\"", u"c", true},
      {u"\"a,b\",c", u",", false, false, u"\"a", u"b\",c", true},
      {u"a, \"b", u", ", true, true, u"a", u"\"b", true},
      {u"abc", u"", true, true, u"abc", u"", false},
      {u"", u",", false, false, u"", u"", false},
      {u",,,", u",", true, false, u"", u"", false},
  };
  for (const Case& c : cases) {
    const TokenCut cut = CutToken(c.source, c.delimiters, c.merge, c.quotes);
    EXPECT_EQ(cut.token, c.token) << std::u16string(c.source).size();
    EXPECT_EQ(cut.rest, c.rest) << std::u16string(c.source).size();
    EXPECT_EQ(cut.delimiterFound, c.found) << std::u16string(c.source).size();
  }
}

}  // namespace
}  // namespace orba::builtins::text
