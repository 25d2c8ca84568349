// FORMAT's number and text forms, without the interpreter around them.
#include "engine/builtins/text/text_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/builtins/text/text_common.h"

namespace orba::builtins::text {
namespace {

// The decimal is rounded as written, so 2.675 and 1.005 round up although their binary values lie
// just below the halfway point. A result that rounds to zero drops the minus sign, and carries
// reach the whole part, as in 9.999. Negative decimals give no point at all.
TEST(FixedDecimals, RoundsTheWrittenDecimalHalfAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    const char16_t* expected;
  } cases[] = {
      {3.14159, 2, u"3.14"},  {2.675, 2, u"2.68"},    {1.005, 2, u"1.01"},     {-1.005, 2, u"-1.01"},
      {0.125, 2, u"0.13"},    {2.5, 0, u"3"},         {-2.5, 0, u"-3"},        {9.999, 2, u"10.00"},
      {99.95, 1, u"100.0"},   {0.0004, 2, u"0.00"},   {-0.0004, 2, u"0.00"},   {0.005, 2, u"0.01"},
      {0, 3, u"0.000"},       {-0.0, 1, u"0.0"},      {1e20, 1, u"100000000000000000000.0"},
      {1.5e-7, 8, u"0.00000015"}, {1.5e-7, 6, u"0.000000"}, {123456789.987654321, 3, u"123456789.988"},
      {0.1, 20, u"0.10000000000000000000"}, {42, -3, u"42"},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedDecimals(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
  // Infinity and NaN print as uppercase words.
  EXPECT_EQ(FixedDecimals(std::numeric_limits<double>::infinity(), 2), u"INF");
  EXPECT_EQ(FixedDecimals(std::nan(""), 2), u"NAN");
}

// -0.5 truncates to zero and prints without a sign.
TEST(FixedDecimals, WholePartIsTruncatedTowardZero) {
  EXPECT_EQ(WholePartText(3.99), u"3");
  EXPECT_EQ(WholePartText(-3.99), u"-3");
  EXPECT_EQ(WholePartText(-0.5), u"0");
  EXPECT_EQ(WholePartText(0.0), u"0");
  EXPECT_EQ(WholePartText(1e20), u"100000000000000000000");
  EXPECT_EQ(WholePartText(123456.0), u"123456");
}

// Packs the arguments into a FormatRequest. A missing result becomes "<range error>", so failures
// compare like any other text; count is the script's argument count.
std::u16string Format(int count, bool isNumber, double number, std::u16string_view text, int64_t width,
                      int64_t decimals = 0) {
  FormatRequest request;
  request.argumentCount = count;
  request.isNumber = isNumber;
  request.number = number;
  request.text = text;
  request.width = width;
  request.decimals = decimals;
  const std::optional<std::u16string> out = FormatForScript(request);
  return out ? *out : u"<range error>";
}

// With decimals, a width pads on the left with blanks and cuts from the right, but never into the
// whole part. Without decimals the general form is cut or padded the same way, and a negative
// width neither pads nor cuts.
TEST(FormatForScript, NumberForms) {
  EXPECT_EQ(Format(3, true, 3.14159, u"", 0, 2), u"3");  // width 0 keeps the whole part only
  EXPECT_EQ(Format(3, true, 3.14159, u"", 6, 2), u"  3.14");
  EXPECT_EQ(Format(3, true, 3.14159, u"", 3, 2), u"3.1");  // cut to the width
  EXPECT_EQ(Format(3, true, 123.456, u"", 2, 2), u"123");  // whole part longer than the width
  EXPECT_EQ(Format(2, true, 3.14159, u"", 9), u"  3.14159");
  EXPECT_EQ(Format(2, true, 1.0 / 3, u"", 5), u"0.333");
  EXPECT_EQ(Format(2, true, 1e-5, u"", 6), u"  1E-5");
  EXPECT_EQ(Format(2, true, -7, u"", -4), u"-7");
}

// Negative decimals give uppercase hex padded to the width. -1 prints as a 64-bit two's
// complement, 4095.9 is truncated to 4095, and 1e300 lies outside the 64-bit range.
TEST(FormatForScript, Hexadecimal) {
  EXPECT_EQ(Format(3, true, 255, u"", 4, -1), u"  FF");
  EXPECT_EQ(Format(3, true, 255, u"", 1, -1), u"FF");  // never cut
  EXPECT_EQ(Format(3, true, 0, u"", 0, -1), u"0");
  EXPECT_EQ(Format(3, true, -1, u"", 0, -1), u"FFFFFFFFFFFFFFFF");
  EXPECT_EQ(Format(3, true, 4095.9, u"", 0, -1), u"FFF");
  EXPECT_EQ(Format(3, true, 1e300, u"", 0, -1), u"<range error>");
}

// Text repeats until the width is reached and is cut there. With zero, a negative width or one
// argument the result is empty, and decimals are ignored. Width counts characters, so "x😀" at
// width 3 yields four code units.
TEST(FormatForScript, TextIsRepeatedToTheWidth) {
  EXPECT_EQ(Format(2, false, 0, u"ab", 5), u"ababa");
  EXPECT_EQ(Format(2, false, 0, u"abc", 2), u"ab");
  EXPECT_EQ(Format(2, false, 0, u"abc", 0), u"");
  EXPECT_EQ(Format(2, false, 0, u"abc", -1), u"");
  EXPECT_EQ(Format(1, false, 0, u"abc", 0), u"");
  EXPECT_EQ(Format(2, false, 0, u"", 1000), u"");  // nothing to repeat
  EXPECT_EQ(Format(3, false, 0, u"ab", 3, 5), u"aba");
  // A surrogate pair is one character and never cut in two.
  EXPECT_EQ(Format(2, false, 0, u"x\U0001F600", 3), u"x\U0001F600x");
  EXPECT_EQ(Format(2, false, 0, u"\U0001F600", 2), u"\U0001F600\U0001F600");
}

// A width or decimals past kMaxBuiltText fails, while a width of 100000 builds in full.
TEST(FormatForScript, AbsurdSizesAreARangeError) {
  EXPECT_EQ(Format(2, false, 0, u"ab", kMaxBuiltText + 1), u"<range error>");
  EXPECT_EQ(Format(2, true, 1, u"", kMaxBuiltText + 1), u"<range error>");
  EXPECT_EQ(Format(3, true, 1, u"", 2, kMaxBuiltText + 1), u"<range error>");
  EXPECT_EQ(Format(2, false, 0, u"-", 100000).size(), 100000u);
  EXPECT_EQ(Format(3, true, 1, u"", 0, INT64_MIN), u"1");  // negative decimals: hexadecimal
}

}  // namespace
}  // namespace orba::builtins::text
