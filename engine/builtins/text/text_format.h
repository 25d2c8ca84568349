// FORMAT: numbers with a width, a number of decimals or in hexadecimal, and
// texts repeated to a width. Pure functions, the same on every platform
// (no printf, no locale): the digits come from the shortest decimal form
// that reads back as the same double, so FORMAT(2.675, 0, 2) rounds the
// 2.675 the script wrote, halves away from zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orba::builtins::text {

// `value` with exactly `decimals` digits after the decimal point ("0" and
// no point for 0 decimals), rounded half away from zero; no minus sign when
// every digit is 0. Infinities and NaN read "INF", "-INF" and "NAN".
std::u16string FixedDecimals(double value, int64_t decimals);
// The decimal text of `value` truncated toward zero, in full ("1E20" gives
// 21 digits).
std::u16string WholePartText(double value);

struct FormatRequest {
  int argumentCount = 1;   // how many arguments FORMAT was given
  bool isNumber = false;   // x counts as a number (not a text value)
  double number = 0;
  std::u16string_view text;
  int64_t width = 0;
  int64_t decimals = 0;
};

// The result of FORMAT, or no value when the request cannot be met: a width
// or a number of decimals beyond the built-text limit, or a hexadecimal form
// of a number outside the 64-bit range (the range-check error).
std::optional<std::u16string> FormatForScript(const FormatRequest& request);

}  // namespace orba::builtins::text
