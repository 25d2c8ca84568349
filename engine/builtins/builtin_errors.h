// Errors that a built-in raises instead of returning: the dispatcher
// catches them and reports "KansuCall:" followed by the text through the
// error path, as it does for any exception that escapes a built-in.
#pragma once

#include <string>
#include <string_view>

namespace orba::builtins {

struct BuiltinException {
  std::u16string message;
  explicit BuiltinException(std::u16string_view text) : message(text) {}
};

// A value outside the range a built-in accepts (ROUND's digits, CEIL of a
// huge number, RANDOM beyond 32 bits, ...).
inline constexpr std::u16string_view kRangeCheckError = u"Range check error";

// The errors of the floating-point unit when the control word lets them
// raise (SET8087CW).
inline constexpr std::u16string_view kInvalidFloatOperation = u"Invalid floating point operation";
inline constexpr std::u16string_view kFloatDivisionByZero = u"Floating point division by zero";
inline constexpr std::u16string_view kFloatOverflow = u"Floating point overflow";

// The prefix of every such report.
inline constexpr std::u16string_view kBuiltinExceptionPrefix = u"KansuCall:";

}  // namespace orba::builtins
