// Numbers written as text: the language's number syntax, the general text
// form of a floating value ("." is always the decimal separator, whatever
// the system locale says) and the 15-significant-digit rounding of
// expression results.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orba::lang {

// The value TextToNumber gives for a text that is not a number.
inline constexpr double kNotANumberText = -2100000000.0;

// The text without the blanks and control characters (everything up to
// U+0020) at either end: how numbers and declarations are read.
std::u16string_view TrimControlsView(std::u16string_view text);

// The number test of the language:
// - blanks are trimmed from both ends unless keepBlanks; an empty text is
//   not numeric;
// - more than 64 characters is not numeric; more than 32 only with a "."
//   among the first 32;
// - "$" followed by a 64-bit hexadecimal integer is numeric ("$" alone not);
// - otherwise only "+-.0123456789Ee" may occur, "e", "E", "-", "+" and "."
//   alone are not numeric, and the text must read as a decimal floating
//   number;
// - with strict, an exponent letter must be followed by "+" or "-"
//   ("1E+5" yes, "1E5" no).
bool IsNumericText(std::u16string_view text, bool keepBlanks, bool strict);

// The value of a number text (blanks trimmed): "$" introduces a 64-bit
// hexadecimal integer (two's complement, so "$FFFFFFFFFFFFFFFF" is -1),
// anything else is a decimal floating number. kNotANumberText on failure.
double TextToNumber(std::u16string_view text);

// Same rules, but tells failure apart from the value -2100000000.
std::optional<double> ParseNumberText(std::u16string_view text);

// The general text form of a floating value with at most `digits`
// significant digits: fixed notation for values from 0.0001 up to below
// 10^digits, scientific otherwise ("1E15", "1.5E-5"; the exponent carries a
// sign only when negative). Trailing zeros are dropped. Infinities and NaN
// read "INF", "-INF" and "NAN".
std::u16string NumberToText(double value, int digits = 15);
std::string NumberToAscii(double value, int digits = 15);

// The value read back from its text with 15 significant digits, so that
// 0.1 + 0.2 becomes 0.3. Infinities and NaN are returned unchanged.
double RoundTo15Digits(double value);
// The same by way of the text itself (the definition RoundTo15Digits is
// measured against; slower).
double RoundTo15DigitsByText(double value);

// Rounds to the nearest 64-bit integer, halves to the even neighbour; fails
// outside the 64-bit range and for NaN.
std::optional<int64_t> RoundToInt64(double value);
// Truncates toward zero; fails outside the 64-bit range and for NaN.
std::optional<int64_t> TruncateToInt64(double value);

}  // namespace orba::lang
