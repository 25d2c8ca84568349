#include "engine/builtins/text/text_format.h"

#include <charconv>
#include <cmath>

#include "engine/builtins/text/text_common.h"
#include "engine/lang/data/number_text.h"

namespace orba::builtins::text {

namespace {

// A finite double as sign, significant digits and the power of ten of the
// first digit: value = ±0.d1d2d3... × 10^(pointPosition). The digits are the
// shortest that read back as the same double.
struct DecimalDigits {
  bool negative = false;
  std::string digits;      // no leading zeros; "0" for zero
  int64_t pointPosition = 0;  // digits before the decimal point (may be <= 0)
};

DecimalDigits Decompose(double value) {
  DecimalDigits out;
  out.negative = std::signbit(value);
  if (value == 0) {
    out.digits = "0";
    out.pointPosition = 1;
    return out;
  }
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof(buffer), std::fabs(value), std::chars_format::scientific);
  const char* p = buffer;
  for (; p < written.ptr && *p != 'e'; ++p)
    if (*p != '.') out.digits.push_back(*p);
  int exponent = 0;
  if (p < written.ptr) std::from_chars(p + (p[1] == '+' ? 2 : 1), written.ptr, exponent);
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  out.pointPosition = exponent + 1;
  return out;
}

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string NonFiniteText(double value) { return lang::NumberToText(value); }

}  // namespace

std::u16string FixedDecimals(double value, int64_t decimals) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  if (decimals < 0) decimals = 0;
  const DecimalDigits d = Decompose(value);
  // The digits kept: everything down to 10^-decimals. Positions are counted
  // from the first significant digit; `keep` may be <= 0 (all digits fall
  // below the last kept place).
  const int64_t keep = d.pointPosition + decimals;
  std::string kept;
  bool roundUp = false;
  if (keep >= static_cast<int64_t>(d.digits.size())) {
    kept = d.digits;
    kept.append(static_cast<size_t>(keep - static_cast<int64_t>(d.digits.size())), '0');
  } else if (keep >= 0) {
    kept = d.digits.substr(0, static_cast<size_t>(keep));
    roundUp = d.digits[static_cast<size_t>(keep)] >= '5';
  }
  // `kept` holds the digits of |value| × 10^decimals as an integer (maybe
  // empty for 0); add the rounding carry.
  if (roundUp) {
    size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i == 0) kept.insert(kept.begin(), '1');
    else ++kept[i - 1];
  }
  // Left-pad so there is at least one digit before the point.
  const size_t fraction = static_cast<size_t>(decimals);
  if (kept.size() < fraction + 1) kept.insert(0, fraction + 1 - kept.size(), '0');
  std::string out;
  const bool allZero = kept.find_first_not_of('0') == std::string::npos;
  if (d.negative && !allZero) out.push_back('-');
  out.append(kept, 0, kept.size() - fraction);
  if (fraction > 0) {
    out.push_back('.');
    out.append(kept, kept.size() - fraction, fraction);
  }
  return Ascii(out);
}

std::u16string WholePartText(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  const DecimalDigits d = Decompose(value);
  if (d.pointPosition <= 0) return u"0";
  std::string whole = d.digits.substr(0, static_cast<size_t>(std::min<int64_t>(d.pointPosition, static_cast<int64_t>(d.digits.size()))));
  if (static_cast<int64_t>(whole.size()) < d.pointPosition)
    whole.append(static_cast<size_t>(d.pointPosition - static_cast<int64_t>(whole.size())), '0');
  if (whole == "0") return u"0";
  return Ascii((d.negative ? "-" : "") + whole);
}

namespace {

std::u16string PadLeft(std::u16string text, int64_t width) {
  if (width > static_cast<int64_t>(text.size())) text.insert(0, static_cast<size_t>(width) - text.size(), u' ');
  return text;
}

std::u16string HexText(int64_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  uint64_t bits = static_cast<uint64_t>(value);
  std::u16string out;
  do {
    out.insert(out.begin(), static_cast<char16_t>(kDigits[bits & 0xF]));
    bits >>= 4;
  } while (bits != 0);
  return out;
}

std::u16string RepeatToWidth(std::u16string_view text, int64_t width) {
  if (width <= 0 || text.empty()) return {};
  // Width counts characters; a surrogate pair is never cut in two.
  const size_t characters = CharacterCount(text);
  std::u16string out;
  const uint64_t whole = static_cast<uint64_t>(width) / characters;
  const uint64_t rest = static_cast<uint64_t>(width) % characters;
  out.reserve(static_cast<size_t>(whole + 1) * text.size());
  for (uint64_t i = 0; i < whole; ++i) out.append(text);
  out.append(text.substr(0, UnitOffsetOfCharacter(text, rest)));
  return out;
}

}  // namespace

std::optional<std::u16string> FormatForScript(const FormatRequest& request) {
  const bool hasWidth = request.argumentCount >= 2;
  const bool hasDecimals = request.argumentCount >= 3;
  const int64_t width = hasWidth ? request.width : 0;
  if (width > kMaxBuiltText || (hasDecimals && request.decimals > kMaxBuiltText)) return std::nullopt;

  if (!request.isNumber) return RepeatToWidth(request.text, width);

  if (hasDecimals && request.decimals < 0) {
    const std::optional<int64_t> integer = lang::TruncateToInt64(request.number);
    if (!integer) return std::nullopt;
    return PadLeft(HexText(*integer), width);
  }
  std::u16string out = hasDecimals ? FixedDecimals(request.number, request.decimals)
                                   : lang::NumberToText(request.number, 15);
  if (hasWidth) {
    std::u16string whole = WholePartText(request.number);
    if (static_cast<int64_t>(whole.size()) >= width) out = std::move(whole);
    else if (static_cast<int64_t>(out.size()) > width) out.resize(static_cast<size_t>(width));
    out = PadLeft(std::move(out), width);
  }
  return out;
}

}  // namespace orba::builtins::text
