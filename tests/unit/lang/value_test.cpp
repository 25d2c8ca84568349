// The script value: kinds and their codes, conversions, text forms, shared
// storage; the number texts and the letter-case rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "engine/common/utf.h"
#include "engine/lang/data/number_text.h"
#include "engine/lang/data/text_compare.h"
#include "engine/lang/data/value.h"

namespace orba::lang {
namespace {

// Counts live instances through a caller-owned int, so tests can see when the last reference
// releases the object. Identity is fixed at 0x1234, which prints as 4660.
class CountedObject : public ComObject {
 public:
  explicit CountedObject(int* alive) : alive_(alive) { ++*alive_; }
  ~CountedObject() override { --*alive_; }
  uintptr_t Identity() const override { return 0x1234; }

 private:
  int* alive_;
};

std::string Text(const Value& v) { return Utf16ToUtf8(ValueToText(v)); }

// The codes follow the OLE VARTYPE numbering, with 0x2000 marking an array combined with its
// element type; a list built by ArrayOf has elements of code 12. The last check holds the value at
// 16 bytes.
TEST(Value, KindsKeepTheVariantCodes) {
  EXPECT_EQ(Value().Type(), 0);
  EXPECT_EQ(Value::Null().Type(), 1);
  EXPECT_EQ(Value::Int16(1).Type(), 2);
  EXPECT_EQ(Value::Int32(1).Type(), 3);
  EXPECT_EQ(Value::Single(1).Type(), 4);
  EXPECT_EQ(Value::Number(1).Type(), 5);
  EXPECT_EQ(Value::CurrencyScaled(1).Type(), 6);
  EXPECT_EQ(Value::Date(1).Type(), 7);
  EXPECT_EQ(Value::String(u"a").Type(), 8);
  EXPECT_EQ(Value::Nothing().Type(), 9);
  EXPECT_EQ(Value::Error(5).Type(), 10);
  EXPECT_EQ(Value::Boolean(true).Type(), 11);
  EXPECT_EQ(Value::Object(nullptr, vt::kUnknown).Type(), 13);
  EXPECT_EQ(Value::Integer(vt::kUI1, 200).Type(), 17);
  EXPECT_EQ(Value::Int64(1).Type(), 20);
  EXPECT_EQ(Value::UInt64(1).Type(), 21);
  EXPECT_EQ(Value::AnsiString(u"a").Type(), 256);
  EXPECT_EQ(Value::ArrayOf({}).Type(), 0x2000 | 12);
  EXPECT_EQ(Value::Array({ArrayBound{0, 2}}, vt::kUI1).Type(), 0x2000 | 17);
  EXPECT_EQ(sizeof(Value), 16u);
}

TEST(Value, BooleansOfTheLanguageHoldOne) {
  // The language's own True is held as 1, while a COM-style boolean word of −1 converts to −1;
  // both print as True.
  EXPECT_EQ(Value::Boolean(true).BooleanWordValue(), 1);
  EXPECT_EQ(*ToDouble(Value::Boolean(true)), 1);
  EXPECT_EQ(*ToDouble(Value::BooleanWord(-1)), -1);  // from a COM server
  EXPECT_EQ(Text(Value::Boolean(true)), "True");
  EXPECT_EQ(Text(Value::BooleanWord(-1)), "True");
  EXPECT_EQ(Text(Value::Boolean(false)), "False");
}

TEST(Value, TextForms) {
  int alive = 0;
  struct Case {
    Value value;
    const char* text;
  } cases[] = {
      {Value(), ""},
      {Value::Null(), "NULL"},
      {Value::Number(3), "3"},
      {Value::Number(-2.5), "-2.5"},
      {Value::Number(1e20), "1E20"},
      {Value::Number(1.5e-7), "1.5E-7"},
      {Value::Number(-0.0), "0"},
      {Value::Number(std::numeric_limits<double>::infinity()), "INF"},
      {Value::Single(0.1f), "0.1"},
      {Value::Int32(-42), "-42"},
      {Value::UInt64(18446744073709551615ull), "18446744073709551615"},
      {Value::CurrencyScaled(123450), "12.345"},
      {Value::CurrencyScaled(-10000), "-1"},
      {Value::Date(45351.5), "2024/02/29 12:00:00"},
      {Value::Date(36526), "2000/01/01"},
      {Value::Error(0), "ERROR"},
      {Value::Nothing(), "NOTHING"},
      {Value::Object(new CountedObject(&alive)), "4660"},
      {Value::AnsiString(u"abc"), "abc"},
  };
  // Each case's text doubles as the failure label. Notable rows: −0 prints as 0, 1e20 as 1E20 with
  // no plus sign, currency is scaled by 10000 (123450 → 12.345), a date with no fraction prints no
  // time, and the object prints its Identity in decimal.
  for (const Case& c : cases) EXPECT_EQ(Text(c.value), c.text) << c.text;
  // An array has no text form: ToText gives no value, while ValueToText falls back to an empty
  // string.
  EXPECT_FALSE(ToText(Value::ArrayOf({Value::Number(1)})).has_value());
  EXPECT_EQ(Text(Value::ArrayOf({Value::Number(1)})), "");
}

TEST(Value, DisplayFormForTheDebugger) {
  // The display form turns a CR LF pair into one <#CR> and a tab into <#TAB>; the plain form
  // leaves both alone.
  EXPECT_EQ(ValueToText(Value::String(u"a\r\nb\tc"), TextForm::Display), u"a<#CR>b<#TAB>c");
  EXPECT_EQ(ValueToText(Value::String(u"a\r\nb"), TextForm::Plain), u"a\r\nb");
  const std::u16string longText(1500, u'x');
  const std::u16string shown = ValueToText(Value::String(longText), TextForm::Display);
  // Display text is cut at 1024 characters plus "...", 1027 in all.
  EXPECT_EQ(shown.size(), 1027u);
  EXPECT_EQ(shown.substr(1024), u"...");
}

TEST(Value, NumbersFromValues) {
  EXPECT_EQ(*ToDouble(Value()), 0);
  // Blanks around a number are ignored and a $ prefix reads hex, so "$10" is 16. Currency is
  // divided by 10000: 25000 → 2.5.
  EXPECT_EQ(*ToDouble(Value::String(u" 12.5 ")), 12.5);
  EXPECT_EQ(*ToDouble(Value::String(u"1E5")), 100000);  // arithmetic does not need the exponent sign
  EXPECT_EQ(*ToDouble(Value::String(u"$10")), 16);
  EXPECT_EQ(*ToDouble(Value::CurrencyScaled(25000)), 2.5);
  // Null, empty text, a comma decimal, Nothing, an error and an array give no number.
  for (const Value& v : {Value::Null(), Value::String(u""), Value::String(u"1,5"), Value::Nothing(),
                         Value::Error(1), Value::ArrayOf({})})
    EXPECT_FALSE(ToDouble(v).has_value()) << Text(v);
  // IsZero treats Empty and "0" as zero, gives false for Null, and gives no result for non-numeric
  // text.
  EXPECT_TRUE(*IsZero(Value()));
  EXPECT_TRUE(*IsZero(Value::String(u"0")));
  EXPECT_FALSE(*IsZero(Value::Null()));
  EXPECT_FALSE(IsZero(Value::String(u"x")).has_value());
}

TEST(Value, ConvertToType) {
  // Integer targets round halves to even, so 2.5 → 2 and 3.5 → 4. Values outside the range are
  // refused: 40000 is above the Int16 limit 32767, and −1 is below UI1's 0.
  EXPECT_EQ(ConvertToType(Value::Number(2.5), vt::kI4)->IntegerValue(), 2);  // halves to even
  EXPECT_EQ(ConvertToType(Value::Number(3.5), vt::kI2)->IntegerValue(), 4);
  EXPECT_FALSE(ConvertToType(Value::Number(40000), vt::kI2).has_value());
  EXPECT_FALSE(ConvertToType(Value::Number(-1), vt::kUI1).has_value());
  // Conversion to kBool yields the COM word −1 for true, not the language's 1.
  EXPECT_EQ(ConvertToType(Value::Number(1), vt::kBool)->BooleanWordValue(), -1);
  EXPECT_EQ(ConvertToType(Value::String(u"False"), vt::kBool)->BooleanWordValue(), 0);
  EXPECT_EQ(ConvertToType(Value::Number(1.5), vt::kBStr)->StringText(), u"1.5");
  EXPECT_EQ(ConvertToType(Value::String(u"7"), vt::kR8)->DoubleValue(), 7);
  // Currency is stored scaled: 1.23456 × 10000 = 12345.6, which rounds to 12346.
  EXPECT_EQ(ConvertToType(Value::Number(1.23456), vt::kCurrency)->IntegerValue(), 12346);
  EXPECT_FALSE(ConvertToType(Value::String(u"abc"), vt::kR8).has_value());
  EXPECT_FALSE(ConvertToType(Value::Null(), vt::kBStr).has_value());
  // Converting to kVariant keeps the value's own kind, R8 for a Number.
  EXPECT_EQ(ConvertToType(Value::Number(5), vt::kVariant)->Type(), vt::kR8);
}

TEST(Value, TextsAreSharedAndCopiedOnWrite) {
  Value a = Value::String(u"abc");
  Value b = a;
  // A copy shares the text, so neither holder is unique until b writes. The write gives b its own
  // copy and leaves a untouched.
  EXPECT_FALSE(a.HoldsUniqueString());
  b.MutableStringText() += u"d";
  EXPECT_EQ(a.StringText(), u"abc");
  EXPECT_EQ(b.StringText(), u"abcd");
  EXPECT_TRUE(b.HoldsUniqueString());
  Value moved = std::move(b);
  // A moved-from value is left Empty.
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(moved.StringText(), u"abcd");
}

TEST(Value, ArraysAreSharedAndCopiedOnWrite) {
  Value a = Value::Array({ArrayBound{1, 2}, ArrayBound{0, 3}});
  // Each ArrayBound reads here as lower bound, then element count: indices 1..2 and 0..2 give 2 ×
  // 3 = 6 elements.
  EXPECT_EQ(a.ArrayElementCount(), 6u);
  // Element [2][1] sits at (2 − 1) × 3 + (1 − 0) = 4 in the flat storage.
  const int64_t at[2] = {2, 1};
  *a.MutableArrayElement(at) = Value::Number(9);
  // b shares a's storage until its write, which copies first, so a still reads 9.
  Value b = a;
  *b.MutableArrayElement(at) = Value::Number(10);
  EXPECT_EQ(a.ArrayElement(at)->DoubleValue(), 9);
  EXPECT_EQ(b.ArrayElement(at)->DoubleValue(), 10);
  const int64_t outside[2] = {0, 0};
  // Index 0 is below the first dimension's lower bound 1, so no element is returned.
  EXPECT_EQ(a.ArrayElement(outside), nullptr);
  EXPECT_EQ(a.ArrayElements()[4].DoubleValue(), 9);  // the last index varies fastest
  Value typed = Value::Array({ArrayBound{0, 2}}, vt::kI4);
  // A typed array starts with elements of that type rather than Empty.
  EXPECT_EQ(typed.ArrayElements()[0].Type(), vt::kI4);
}

TEST(Value, ObjectsAreReferenceCounted) {
  int alive = 0;
  {
    Value a = Value::Object(new CountedObject(&alive));
    // Copies share one object: resetting a leaves it alive, and it is destroyed only when b leaves
    // scope.
    Value b = a;
    EXPECT_EQ(alive, 1);
    a = Value();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(b.ObjectPointer()->Identity(), 0x1234u);
  }
  EXPECT_EQ(alive, 0);
  EXPECT_TRUE(Value::Nothing().IsNothing());
  // Nothing is an object value with no pointer.
  EXPECT_EQ(Value::Nothing().ObjectPointer(), nullptr);
}

TEST(Value, SameValue) {
  EXPECT_TRUE(SameValue(Value::String(u"a"), Value::String(u"a")));
  // SameValue compares kinds as well as content, so equal text or numbers of different kinds
  // differ, while arrays compare element by element.
  EXPECT_FALSE(SameValue(Value::String(u"a"), Value::AnsiString(u"a")));
  EXPECT_FALSE(SameValue(Value::Number(1), Value::Int32(1)));
  EXPECT_TRUE(SameValue(Value::ArrayOf({Value::Number(1)}), Value::ArrayOf({Value::Number(1)})));
}

TEST(NumberText, IsNumericTextRules) {
  struct Case {
    const char* text;
    bool keepBlanks;
    bool strict;
    bool expected;
  } cases[] = {
      {"12", false, true, true},        {" 12 ", false, true, true},   {" 12", true, false, false},
      {"", false, false, false},        {"  ", false, false, false},   {"-1.5", false, true, true},
      {".5", false, true, true},        {"5.", false, true, true},     {"1E+5", false, true, true},
      {"1E5", false, true, false},      {"1E5", false, false, true},   {"1e-5", false, true, true},
      {"$1F", false, true, true},       {"$", false, true, false},     {"$1G", false, true, false},
      {"$FFFFFFFFFFFFFFFF", false, true, true}, {"$10000000000000000", false, true, false},
      {"e", false, false, false},       {"E", false, false, false},    {"-", false, false, false},
      {"+", false, false, false},       {".", false, false, false},    {"1,5", false, false, false},
      {"1E+", false, false, false},     {"--1", false, false, false},  {"1-", false, false, false},
      {"12345678901234567890123456789012", false, true, true},
      {"123456789012345678901234567890123", false, true, false},
      {"1234567890123456789012345678901.23", false, true, true},
      {"1E+400", false, true, false},
  };
  // keepBlanks stops trimming, so " 12" fails. strict requires a sign in the exponent, so "1E5"
  // passes only when strict is off. Hex takes at most 16 digits after $, and decimals at most 32
  // digits before the point; 1E+400 overflows a double and is refused.
  for (const Case& c : cases)
    EXPECT_EQ(IsNumericText(U16(c.text), c.keepBlanks, c.strict), c.expected) << '"' << c.text << '"';
  // 65 digits fail even when strict is off.
  EXPECT_FALSE(IsNumericText(std::u16string(65, u'1'), false, false));
}

TEST(NumberText, TextToNumber) {
  EXPECT_EQ(TextToNumber(u"$FF"), 255);
  // Sixteen hex digits fill 64 bits and read as two's complement, giving −1.
  EXPECT_EQ(TextToNumber(u"$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(TextToNumber(u" 2.5 "), 2.5);
  // Underflow gives 0, while unreadable text and 33 digits give the sentinel kNotANumberText.
  EXPECT_EQ(TextToNumber(u"1e-400"), 0);
  EXPECT_EQ(TextToNumber(u"abc"), kNotANumberText);
  EXPECT_EQ(TextToNumber(std::u16string(33, u'1')), kNotANumberText);
}

TEST(NumberText, GeneralTextFormAndRounding) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},          {0.0001, "0.0001"},        {0.00001, "1E-5"},  {123.456, "123.456"},
      {1e14, "100000000000000"}, {1e15, "1E15"},    {-1.5e15, "-1.5E15"}, {0.1 + 0.2, "0.3"},
      {2.0 / 3.0, "0.666666666666667"}, {123456789.123456789, "123456789.123457"},
  };
  // Text uses at most 15 significant digits and switches to exponent form at 1e15 and below
  // 0.0001: 0.0001 stays plain, while 0.00001 becomes 1E-5. The 15-digit rounding also hides the
  // binary error in 0.1 + 0.2.
  for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8(NumberToText(c.value)), c.text) << c.text;
  EXPECT_EQ(RoundTo15Digits(0.1 + 0.2), 0.3);
  EXPECT_EQ(RoundTo15Digits(1.0 / 3.0), 0.333333333333333);
  EXPECT_TRUE(std::isinf(RoundTo15Digits(std::numeric_limits<double>::infinity())));
  // Rounding to an integer goes half to even for both signs. 1e19 exceeds the int64 range and NaN
  // has no integer, so both give no value; truncation goes toward zero.
  EXPECT_EQ(*RoundToInt64(2.5), 2);
  EXPECT_EQ(*RoundToInt64(3.5), 4);
  EXPECT_EQ(*RoundToInt64(-2.5), -2);
  EXPECT_EQ(*RoundToInt64(-2.6), -3);
  EXPECT_FALSE(RoundToInt64(1e19).has_value());
  EXPECT_FALSE(RoundToInt64(std::nan("")).has_value());
  EXPECT_EQ(*TruncateToInt64(-2.9), -2);
}

TEST(NumberText, FastRoundingAgreesWithTheTextRoute) {
  // A fixed seed makes any failure reproducible.
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-12, 18);
  std::uniform_int_distribution<uint64_t> bits;
  auto check = [](double x) {
    const double fast = RoundTo15Digits(x);
    const double slow = RoundTo15DigitsByText(x);
    // RoundTo15Digits and RoundTo15DigitsByText are compared by bits, not values, so they must
    // also agree on the sign of zero and on NaN patterns.
    if (std::memcmp(&fast, &slow, sizeof fast) != 0) {
      ADD_FAILURE() << std::hexfloat << x << " fast " << fast << " text " << slow;
      return false;
    }
    return true;
  };
  for (int i = 0; i < 200000; ++i) {
    const double x = mantissa(random) * std::pow(10.0, exponent(random)) * (i % 2 ? -1 : 1);
    // The first mismatch stops the loop, so one fault does not flood the output.
    if (!check(x)) break;
  }
  // Simple fractions and short decimal sums are where rounding at the 15th digit is most likely to
  // matter.
  for (int a = 1; a < 300; ++a)
    for (int b = 1; b < 300; ++b)
      if (!check(static_cast<double>(a) / b) || !check(a * 0.1 + b * 0.01)) return;
  // Raw 64-bit patterns also reach infinities, NaNs and subnormals.
  for (int i = 0; i < 100000; ++i) {
    const uint64_t raw = bits(random);
    double x;
    std::memcpy(&x, &raw, sizeof x);
    if (!check(x)) break;
  }
  // Ties of the 15th digit and neighbours of powers of ten.
  for (double x : {0.5, 1.0000000000000005, 9.9999999999999995, 99999999999999.95, 999999999999999.5,
                   1e-7, 9.99999999999999e-8, 1e15 - 0.5, 123456789012345.5, 0.30000000000000004})
    check(x);
}

TEST(TextCompare, UpperCaseAndOrder) {
  EXPECT_EQ(UpperCase(u"abc xyz"), u"ABC XYZ");
  EXPECT_EQ(UpperCase(u"äöüéñ"), u"ÄÖÜÉÑ");
  // UpperCase maps one letter to one letter: ß has no single capital and stays, and final ς
  // becomes Σ. Full-width Latin letters are raised, and letters without case pass through.
  EXPECT_EQ(UpperCase(u"ÿß"), u"Ÿß");  // no simple capital for ß
  EXPECT_EQ(UpperCase(u"αβγ ς"), u"ΑΒΓ Σ");
  EXPECT_EQ(UpperCase(u"привет"), u"ПРИВЕТ");
  EXPECT_EQ(UpperCase(u"ｂｃ"), u"ＢＣ");
  EXPECT_EQ(UpperCase(u"ą ł ž"), u"Ą Ł Ž");
  EXPECT_EQ(UpperCase(u"日本語"), u"日本語");
  // Digits and the underscore don't count against upper case.
  EXPECT_TRUE(IsUpperCaseText(u"ABC_1"));
  EXPECT_FALSE(IsUpperCaseText(u"ABc"));
  // The locale order puts lower case first within one letter but orders different letters ignoring
  // case, so "A" comes before "b". The ordinal order compares code units, putting 'B' (0x42)
  // before 'a' (0x61).
  EXPECT_LT(CompareTextsLocale(u"a", u"A"), 0);
  EXPECT_LT(CompareTextsLocale(u"A", u"b"), 0);
  EXPECT_LT(CompareTextsLocale(u"ab", u"abc"), 0);
  EXPECT_EQ(CompareTextsLocale(u"x", u"x"), 0);
  EXPECT_LT(CompareTextsOrdinal(u"B", u"a"), 0);
}

TEST(Value, OleDates) {
  // Day 45351 is 2024/02/29, and the .75 fraction is 18:00. dayOfWeek counts Sunday as 0, so that
  // Thursday gives 4 and the epoch's Saturday gives 6.
  const DateParts p = DecodeOleDate(45351.0 + 0.75);
  EXPECT_EQ(p.year, 2024);
  EXPECT_EQ(p.month, 2);
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 18);
  EXPECT_EQ(p.dayOfWeek, 4);
  const DateParts epoch = DecodeOleDate(0);
  EXPECT_EQ(epoch.year, 1899);
  EXPECT_EQ(epoch.month, 12);
  EXPECT_EQ(epoch.day, 30);
  EXPECT_EQ(epoch.dayOfWeek, 6);
  // A time within a trillionth of a day of midnight is rounded up into the next day, 1899/12/31 at
  // hour 0, rather than shown as hour 23 of the 30th.
  const DateParts almostMidnight = DecodeOleDate(1.0 - 1e-12);
  EXPECT_EQ(almostMidnight.day, 31);
  EXPECT_EQ(almostMidnight.hour, 0);
}

}  // namespace
}  // namespace orba::lang
