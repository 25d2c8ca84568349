/*
 * Tests the UTF-8 and UTF-16 conversions and IsValidUtf8: round trips that include a surrogate
 * pair, the byte sequences that are refused, and how malformed input in either direction turns
 * into U+FFFD.
 */
#include "engine/common/utf.h"

#include <gtest/gtest.h>

namespace orba {
namespace {

TEST(Utf, RoundTripsBmpAndAstralCharacters) {
  const std::string text = "A\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";  // A é 日 😀
  const std::u16string wide = Utf8ToUtf16(text);
  EXPECT_EQ(wide, (std::u16string{u'A', u'\u00E9', u'\u65E5', 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(Utf, RejectsMalformedSequences) {
  struct Case { std::string bytes; bool valid; };
  const Case cases[] = {
      {"plain ascii", true},
      {"\xE6\x97\xA5", true},
      {"\xE6\x97", false},          // truncated
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\x80", false},              // lone continuation byte
      {"\xFF\xFE", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

// Each bad byte or lone surrogate yields exactly one U+FFFD. Three bad bytes give three units, and
// a lone DC00 gives the three bytes EF BF BD.
TEST(Utf, MalformedInputBecomesReplacementCharacters) {
  EXPECT_EQ(Utf8ToUtf16("a\xE6\x97"), (std::u16string{u'a', u'\uFFFD'}));
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
  // The most units per byte and bytes per unit each way.
  EXPECT_EQ(Utf8ToUtf16("\x80\xFF\x80"), (std::u16string{u'\uFFFD', u'\uFFFD', u'\uFFFD'}));
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'\u65E5', u'\u65E5', 0xDC00}), "\xE6\x97\xA5\xE6\x97\xA5\xEF\xBF\xBD");
}

}  // namespace
}  // namespace orba
