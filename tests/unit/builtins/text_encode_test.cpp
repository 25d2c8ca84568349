// URL and HTML conversions of ENCODE and DECODE.
#include "engine/builtins/text/text_encode.h"

#include <gtest/gtest.h>

namespace orba::builtins::text {
namespace {

// Letters, digits and *@._-$!'() stay as they are, and a blank becomes +. Every other byte, NUL
// and high bytes included, becomes % followed by two lowercase hex digits.
TEST(UrlEncoding, KeepsTheSafeSetAndEscapesTheRest) {
  EXPECT_EQ(UrlEncodeBytes("a b&"), "a+b%26");
  EXPECT_EQ(UrlEncodeBytes("AZaz09*@._-$!'()"), "AZaz09*@._-$!'()");
  EXPECT_EQ(UrlEncodeBytes(std::string("~/%+\xE9\x00", 6)), "%7e%2f%25%2b%e9%00");
  EXPECT_EQ(UrlEncodeBytes(""), "");
}

// Every byte value from 0 to 255 encodes and decodes back, and success leaves error empty.
TEST(UrlEncoding, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::u16string error;
  EXPECT_EQ(UrlDecodeBytes(UrlEncodeBytes(all), error), all);
  EXPECT_TRUE(error.empty());
}

TEST(UrlEncoding, DecodesPlusPercentAndEscapes) {
  std::u16string error;
  // + gives a blank, %% gives one %, and hex digits may be either case. "%%%%" is two %% pairs,
  // not an escape.
  EXPECT_EQ(UrlDecodeBytes("a+b%26%%%41%e3%81%82", error), "a b&%A\xE3\x81\x82");
  EXPECT_EQ(UrlDecodeBytes("%%%%", error), "%%");
  EXPECT_EQ(UrlDecodeBytes("", error), "");
}

// The position is 1-based and names the %. "ab%4" ends after one digit, so the position is 3, and
// "ok%20%2" fails at the second %, position 6. A character that is not a hex digit gives the other
// message.
TEST(UrlEncoding, MalformedEscapesNameTheirPosition) {
  struct Case {
    const char* text;
    const char16_t* message;
  } cases[] = {
      {"ab%4", u"Error decoding URL style (%XX) encoded string at position 3"},
      {"%", u"Error decoding URL style (%XX) encoded string at position 1"},
      {"x%A", u"Error decoding URL style (%XX) encoded string at position 2"},
      {"abc%G1", u"Invalid URL encoded character (%G1) at position 4"},
      {"%1Z", u"Invalid URL encoded character (%1Z) at position 1"},
      {"ok%20%2", u"Error decoding URL style (%XX) encoded string at position 6"},
  };
  for (const Case& c : cases) {
    std::u16string error;
    EXPECT_FALSE(UrlDecodeBytes(c.text, error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
}

// Only <, >, & and the double quote are replaced, so an existing &amp; is escaped again, while
// apostrophes and é stay.
TEST(HtmlEntities, EncodeTheFourSpecialCharacters) {
  EXPECT_EQ(HtmlEncode(u"<a href=\"x\">&amp;</a>"), u"&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;");
  EXPECT_EQ(HtmlEncode(u"plain 'text' é"), u"plain 'text' é");
  const std::u16string text = u"x < y && \"z\" > 'w'";
  EXPECT_EQ(HtmlDecode(HtmlEncode(text)), text);
}

// Named references cover Latin-1, Greek and symbols. Numbers may be decimal or hex with x or X,
// and code points above U+FFFF give a surrogate pair. &#0; yields a NUL, so its expected view is
// built with an explicit length.
TEST(HtmlEntities, DecodeNamedAndNumericReferences) {
  struct Case {
    std::u16string_view text;
    std::u16string_view expected;
  } cases[] = {
      {u"&lt;&gt;&amp;&quot;", u"<>&\""},
      {u"&nbsp;&copy;&yuml;&Agrave;", u"\u00A0©ÿÀ"},
      {u"&Alpha;&omega;&thetasym;&piv;", u"Αωϑϖ"},
      {u"&euro;&hellip;&rArr;&diams;&OElig;&zwj;", u"€…⇒♦Œ\u200D"},
      {u"&#65;&#x42;&#X43;&#0;", std::u16string_view(u"ABC\u0000", 4)},
      {u"&#128512;&#x1F600;", u"\U0001F600\U0001F600"},
      // Unknown names, case variants, bad numbers and missing semicolons stay.
      {u"&unknown;&AMP;&#xD800;&#1114112;&#;&#x;&amp", u"&unknown;&AMP;&#xD800;&#1114112;&#;&#x;&amp"},
      {u"a & b; c &lt", u"a & b; c &lt"},
      {u"&&lt;;", u"&<;"},
  };
  // In "&&lt;;" the first & stays literal and the second starts the reference.
  for (const Case& c : cases) EXPECT_EQ(HtmlDecode(c.text), c.expected) << c.text.size();
}

}  // namespace
}  // namespace orba::builtins::text
