/*
 * Checks FindExpressionFault, which returns nothing for a text that parses and otherwise the first
 * fault's kind, its offset in the whole text and the piece of text found there. The cases cover a
 * missing tail, a stray token, an unclosed string or parenthesis, faults inside a call argument or
 * an index, too many indices and too deep nesting.
 */
#include "engine/lang/check/expression_syntax.h"

#include <gtest/gtest.h>

namespace orba::lang {
namespace {

using Kind = ExpressionFault::Kind;

TEST(ExpressionSyntax, TextsThatParseHaveNoFault) {
  for (const char16_t* text : {u"", u"I = 3", u"F(1, G(2)) > 0 AND A[1][2] = \"x\"", u"UNKNOWN(1) <> -(2 * (3 + 4))",
                               u"!DONE OR N MOD 2 = 0", u"S = \"a,b(\" + T"})
    EXPECT_FALSE(FindExpressionFault(text)) << std::string(text, text + std::char_traits<char16_t>::length(text));
}

TEST(ExpressionSyntax, TheFirstFaultWithItsPlace) {
  // Builds A[1,2,...,17] = 1, where each later index is i mod 10 as one digit, so the list holds
  // seventeen indices and the fault's piece runs up to the first ']'.
  std::u16string seventeen = u"A[1";
  for (int i = 2; i <= 17; ++i) seventeen += u"," + std::u16string(1, u'0' + static_cast<char16_t>(i % 10));
  seventeen += u"] = 1";
  struct Case {
    std::u16string text;
    Kind kind;
    size_t offset;
    std::u16string piece;
  } cases[] = {
      {u"I =", Kind::kIncomplete, 3, u""},
      {u"I = * 3", Kind::kUnexpected, 4, u"*"},
      {u"I = 3 4", Kind::kUnexpected, 6, u"4"},
      {u"I = 3)", Kind::kUnexpected, 5, u")"},
      {u"X = \"abc", Kind::kUnclosedString, 4, u"\"abc"},
      {u"(I = 3 AND J", Kind::kUnclosedParenthesis, 0, u"("},
      // Inside a call's argument and an index: placed in the whole text.
      {u"F(1, 2 +) = 2", Kind::kIncomplete, 8, u""},
      {u"N + A[2 * ] = 1", Kind::kIncomplete, 9, u""},
      {seventeen, Kind::kTooManyIndices, 0, seventeen.substr(0, seventeen.find(u']') + 1)},
  };
  for (const Case& c : cases) {
    const std::string shown(c.text.begin(), c.text.end());
    const std::optional<ExpressionFault> fault = FindExpressionFault(c.text);
    ASSERT_TRUE(fault) << shown;
    EXPECT_EQ(fault->kind, c.kind) << shown;
    EXPECT_EQ(fault->offset, c.offset) << shown;
    EXPECT_EQ(fault->piece, c.piece) << shown;
  }
  // Three hundred nested parentheses give kTooDeep rather than a parse of the inner 1.
  EXPECT_EQ(FindExpressionFault(std::u16string(300, u'(') + u"1" + std::u16string(300, u')'))->kind, Kind::kTooDeep);
}

}  // namespace
}  // namespace orba::lang
