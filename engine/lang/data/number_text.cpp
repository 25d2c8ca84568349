/*
 * Reads and writes the language's number texts and rounds doubles to 15 significant digits.
 * Parsing trims with TrimControlsView, applies LengthAllowed, then hands a text starting with "$"
 * to ParseHex and any other to ParseDecimal; IsNumericText and ParseNumberText share these steps,
 * so the test and the conversion accept the same texts. NumberToAscii formats through
 * std::to_chars in scientific form and rebuilds fixed or exponent notation from its digits.
 * RoundTo15Digits computes the rounding exactly for ordinary magnitudes and falls back to the text
 * round trip of RoundTo15DigitsByText otherwise.
 */
#include "engine/lang/data/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace orba::lang {

std::u16string_view TrimControlsView(std::u16string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] <= u' ') ++begin;
  while (end > begin && text[end - 1] <= u' ') --end;
  // Every code unit up to U+0020 counts as blank, so tabs, line breaks and NUL are trimmed too; an
  // all-blank text leaves begin == end and an empty view.
  return text.substr(begin, end - begin);
}

namespace {


// The length rule shared by the number test and the conversion.
bool LengthAllowed(std::u16string_view text) {
  if (text.size() > 64) return false;
  // The head is indices 0 to 31: a 33-digit integer fails, and so does a text whose only "." is at
  // index 32.
  if (text.size() > 32) {
    const std::u16string_view head = text.substr(0, 32);
    if (head.find(u'.') == std::u16string_view::npos) return false;
  }
  return true;
}

std::optional<double> ParseHex(std::u16string_view text) {
  // text starts with "$"
  if (text.size() < 2 || text.size() > 17) return std::nullopt;
  // Between 1 and 16 hex digits follow the "$", so at most 64 bits are shifted in and nothing is
  // lost; "$" alone fails.
  uint64_t value = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    const char16_t c = text[i];
    int digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else return std::nullopt;
    value = (value << 4) | static_cast<uint64_t>(digit);
  }
  // The cast through int64_t reads the bits as two's complement: "$FF" gives 255,
  // "$8000000000000000" gives -2^63.
  return static_cast<double>(static_cast<int64_t>(value));
}

// Decimal floating text: [sign] digits [. digits] [E [sign] digits], with at
// least one digit before the exponent.
std::optional<double> ParseDecimal(std::u16string_view text) {
  // Only accepted characters are copied, narrowed to ASCII, for std::from_chars; the sign is kept
  // apart and applied at the end because from_chars rejects a leading "+".
  char buffer[80];
  size_t n = 0;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  size_t mantissaDigits = 0;
  bool seenPoint = false;
  // The point may stand anywhere in the mantissa, so ".5" and "5." both read; a second point ends
  // the mantissa and then fails the exponent test, as in "1.2.3".
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      ++mantissaDigits;
    } else if (c == u'.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
    if (n + 1 >= sizeof(buffer)) return std::nullopt;
    buffer[n++] = static_cast<char>(c);
  }
  // A text of only a sign or only a point has no digit and fails here.
  if (mantissaDigits == 0) return std::nullopt;
  bool negativeExponent = false;
  if (i < text.size()) {
    if (text[i] != u'E' && text[i] != u'e') return std::nullopt;
    buffer[n++] = 'e';
    ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
      negativeExponent = text[i] == u'-';
      buffer[n++] = static_cast<char>(text[i]);
      ++i;
    }
    size_t exponentDigits = 0;
    for (; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c < u'0' || c > u'9') return std::nullopt;
      if (n + 1 >= sizeof(buffer)) return std::nullopt;
      buffer[n++] = static_cast<char>(c);
      ++exponentDigits;
    }
    if (exponentDigits == 0) return std::nullopt;
  }
  double value = 0;
  const auto result = std::from_chars(buffer, buffer + n, value);
  // Out of range with a positive exponent is overflow ("1E999" fails); with a negative one it is
  // underflow and reads as 0 ("1E-999").
  if (result.ec == std::errc::result_out_of_range) {
    if (!negativeExponent) return std::nullopt;  // overflow
    value = 0;                                   // underflow reads as 0
  } else if (result.ec != std::errc() || result.ptr != buffer + n) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

// With keepBlanks a surrounding blank stays in the text and then fails the character filter, so "
// 1" is numeric only without it.
bool IsNumericText(std::u16string_view text, bool keepBlanks, bool strict) {
  if (!keepBlanks) text = TrimControlsView(text);
  if (text.empty()) return false;
  if (!LengthAllowed(text)) return false;
  if (text[0] == u'$') return ParseHex(text).has_value();
  for (char16_t c : text) {
    if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'E' ||
          c == u'e'))
      return false;
  }
  if (!ParseDecimal(text)) return false;
  if (strict) {
    // Mantissa and exponent digits cannot hold a letter, so once ParseDecimal succeeds there is at
    // most one E; strict then demands a sign right after it ("1E5" fails, "1E-5" passes).
    const size_t last = text.find_last_of(u"Ee");
    if (last != std::u16string_view::npos) {
      if (last + 1 >= text.size()) return false;
      if (text[last + 1] != u'+' && text[last + 1] != u'-') return false;
    }
  }
  return true;
}

std::optional<double> ParseNumberText(std::u16string_view text) {
  text = TrimControlsView(text);
  // Same trimming and length rule as IsNumericText, without its strict test; ParseDecimal itself
  // admits only the characters that test's filter allows.
  if (text.empty() || !LengthAllowed(text)) return std::nullopt;
  if (text[0] == u'$') return ParseHex(text);
  return ParseDecimal(text);
}

double TextToNumber(std::u16string_view text) {
  const auto value = ParseNumberText(text);
  return value ? *value : kNotANumberText;
}

std::string NumberToAscii(double value, int digits) {
  // Zero of either sign prints "0", since -0.0 == 0 holds.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  if (digits < 1) digits = 1;
  if (digits > 17) digits = 17;
  char buffer[64];
  // digits - 1 places after the point give digits significant digits: 0.1 + 0.2 at 15 digits
  // yields "3.00000000000000e-01", so mantissa "300000000000000" and exponent -1.
  const auto result =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific, digits - 1);
  *result.ptr = 0;
  // buffer: [-]d[.ddd]e[+-]xx
  const char* p = buffer;
  std::string sign;
  if (*p == '-') {
    sign = "-";
    ++p;
  }
  std::string mantissa;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') mantissa.push_back(*p);
  int exponent = 0;
  // from_chars rejects a leading "+", so it is skipped; a "-" is read with the number.
  if (*p == 'e') std::from_chars(p + (p[1] == '+' ? 2 : 1), result.ptr, exponent);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

  // After the trailing zeros go, the example's mantissa is "3".
  std::string out = sign;
  // Fixed form for exponents -4 up to digits - 1: the example gives "0." plus no zeros plus "3",
  // that is "0.3"; 1.5e-5 has exponent -5 and prints "1.5E-5"; 1e15 at 15 digits prints "1E15".
  if (exponent >= -4 && exponent < digits) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += mantissa;
    } else {
      const size_t whole = static_cast<size_t>(exponent) + 1;
      // Fewer mantissa digits than whole places pad with zeros: 1200 has mantissa "12" and
      // exponent 3, printing "1200"; 1234.5 has "12345" and prints "1234.5".
      if (mantissa.size() <= whole) {
        out += mantissa;
        out.append(whole - mantissa.size(), '0');
      } else {
        out += mantissa.substr(0, whole);
        out += '.';
        out += mantissa.substr(whole);
      }
    }
  } else {
    out += mantissa[0];
    if (mantissa.size() > 1) {
      out += '.';
      out += mantissa.substr(1);
    }
    out += 'E';
    // std::to_string writes a sign only for a negative exponent.
    out += std::to_string(exponent);
  }
  return out;
}

std::u16string NumberToText(double value, int digits) {
  const std::string ascii = NumberToAscii(value, digits);
  // The ASCII text widens unit by unit into UTF-16.
  return std::u16string(ascii.begin(), ascii.end());
}

double RoundTo15DigitsByText(double value) {
  if (!std::isfinite(value) || value == 0) return value;
  char buffer[64];
  // 14 places after the leading digit make 15 significant digits; reading that text back gives the
  // double nearest to it, which is the result.
  const auto written =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific, 14);
  double result = value;
  std::from_chars(buffer, written.ptr, result);
  return result;
}

namespace {

// a × b as an unevaluated sum hi + lo, exactly (Dekker's product; plain
// double arithmetic, so no fused multiply-add is needed).
void ExactProduct(double a, double b, double& hi, double& lo) {
  // Multiplying by 2^27 + 1 and subtracting cuts each factor into halves of at most 26 significant
  // bits, whose partial products are exact, so lo is exactly the rounding error of hi unless the
  // product overflows.
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ca = kSplit * a;
  const double ah = ca - (ca - a);
  const double al = a - ah;
  const double cb = kSplit * b;
  const double bh = cb - (cb - b);
  const double bl = b - bh;
  hi = a * b;
  lo = ((ah * bh - hi) + ah * bl + al * bh) + al * bl;
}

// 1e22 is the largest power of ten a double holds exactly, so each scale factor is exact and k
// must stay within 0 to 22.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

double RoundTo15Digits(double value) {
  if (!std::isfinite(value) || value == 0) return value;
  const double magnitude = std::fabs(value);
  // Within these limits floor(log10) lies from -7 to 14, so k starts between 0 and 21.
  if (magnitude < 1e-7 || magnitude >= 1e15) return RoundTo15DigitsByText(value);
  // Scale so that the 15 significant digits are the integer part, round
  // that exactly (halves to even, as the text conversion rounds), scale
  // back with one correctly rounded division: the same double the 15-digit
  // text reads back as.
  int k = 14 - static_cast<int>(std::floor(std::log10(magnitude)));
  double hi = 0;
  double lo = 0;
  // log10 can land one off near a power of ten, so the scale is corrected by up to two steps until
  // hi has exactly 15 integer digits. Example: 0.30000000000000004 gives floor(log10) = -1, k = 15
  // and hi just above 3e14.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (k < 0 || k > 22) return RoundTo15DigitsByText(value);
    ExactProduct(magnitude, kPowersOfTen[k], hi, lo);
    if (hi >= 1e15) --k;
    else if (hi < 1e14) ++k;
    else break;
  }
  // Still outside after the corrections: fall back to the text.
  if (hi < 1e14 || hi >= 1e15 || k < 0 || k > 22) return RoundTo15DigitsByText(value);
  const double whole = std::floor(hi);
  const double fraction = hi - whole;  // exact; the true fraction is fraction + lo
  double rounded = whole;
  // A half goes up only when lo shows the true fraction is above it, or when exactly half and
  // whole is odd. The example rounds to 3e14, and 3e14 / 1e15 gives 0.3.
  if (fraction > 0.5) rounded = whole + 1;
  else if (fraction == 0.5) {
    if (lo > 0 || (lo == 0 && std::fmod(whole, 2.0) != 0)) rounded = whole + 1;
  } else if (fraction == 0 && lo < 0) {
    rounded = whole;  // just below a whole number: still nearest to it
  }
  const double result = rounded / kPowersOfTen[k];
  return value < 0 ? -result : result;
}

std::optional<int64_t> RoundToInt64(double value) {
  // NaN is refused first because it would pass both range comparisons below.
  if (std::isnan(value)) return std::nullopt;
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 floors to -3 with fraction
  // 0.5 and odd -3, so it becomes -2.
  double whole = std::floor(value);
  const double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  // The bounds are -2^63 and 2^63; 2^63 itself does not fit. An infinity keeps whole infinite (its
  // fraction is NaN) and fails here.
  if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return std::nullopt;
  return static_cast<int64_t>(whole);
}

std::optional<int64_t> TruncateToInt64(double value) {
  // NaN is refused first because it would pass both range comparisons below.
  if (std::isnan(value)) return std::nullopt;
  const double whole = std::trunc(value);
  if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return std::nullopt;
  return static_cast<int64_t>(whole);
}

}  // namespace orba::lang
