// The operator rules of the language, on script values.
//
// Where the language follows COM variant arithmetic and comparison, these are
// the rules implemented here (portably):
// - numbers of any kind (integers, singles, doubles, currency, dates, and
//   Booleans by their stored word) take part as doubles, and every
//   arithmetic result is a double;
// - a string takes part as a number when its text is a number of the
//   language (blanks trimmed, exponent sign optional, "$" hexadecimal);
//   EMPTY is 0; NULL, objects, arrays and error values are no numbers;
// - two non-string values compare as numbers (two integer kinds exactly as
//   64-bit integers); values that cannot be numbers make the comparison
//   fail.
// Each operation returns false when it fails (the evaluator's failure flag).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/lang/run/runtime_hooks.h"
#include "engine/lang/data/value.h"

namespace orba::lang {

// The marker texts that EMPTY, NULL and NOTHING become in comparisons; no
// text written in a script can equal them.
inline constexpr std::u16string_view kEmptyMarker = u"\u0001__EMPTY__";
inline constexpr std::u16string_view kNullMarker = u"\u0001__NULL__";
inline constexpr std::u16string_view kNothingMarker = u"\u0001__NOTHING__";

// "<#_DBL>", "<#_CR>", "<#_TAB>" become a double quote, CR LF and a tab;
// unless specialChar, so do "<#DBL>", "<#CR>" and "<#TAB>".
std::u16string ExpandEscapes(std::u16string_view text, bool specialChar);
// Expands in place; returns false when the text holds no "<#" at all.
bool ExpandEscapesInPlace(std::u16string& text, bool specialChar);

// Floating-point errors: an arithmetic result that overflows to infinity,
// or that is invalid (NaN) from operands that were not, fails the
// operation, as the processor's default exception mask has it; with
// floatErrorsMasked (the script masked them, SET8087CW) the infinity or NaN
// is the result.

// "+": left := left + right. A text that `left` alone holds is extended in
// place. byteTextFlag: the frame's flag set by COPYB / CHRB.
bool ApplyPlus(Value& left, const Value& right, bool byteTextFlag, bool floatErrorsMasked = false);

enum class ArithmeticOperator { Subtract, Multiply, Divide, Modulo };
// left := left op right. Division by zero gives 0; MOD by zero fails
// (in check mode the divisor is taken as 1 instead).
bool ApplyArithmetic(ArithmeticOperator op, Value& left, const Value& right, bool checkMode = false,
                     bool floatErrorsMasked = false);

enum class LogicalOperator { And, Or, Xor };
// Both truncated toward zero to 64-bit integers, combined bit by bit; the
// result is a double.
bool ApplyLogical(LogicalOperator op, Value& left, const Value& right);
// The 64-bit integer AND / OR / XOR work on, when the value has one.
std::optional<int64_t> LogicalOperand(const Value& value);

// Sign "-": variant negation (NULL stays NULL; any number is negated as a
// double).
bool ApplyNegate(Value& value);
// "!": TRUE when the value equals 0 (EMPTY counts as 0), else FALSE.
bool ApplyNot(Value& value);

enum class CompareOperator { Greater, Less, Equal, GreaterEqual, LessEqual, NotEqual };
// The comparison rule of the language, giving TRUE or FALSE; no value when
// it fails. writtenAsEmpty: that operand is the word EMPTY itself.
std::optional<bool> CompareValues(CompareOperator op, const Value& left, bool leftWrittenAsEmpty,
                                  const Value& right, bool rightWrittenAsEmpty,
                                  const ScriptOptions& options);

}  // namespace orba::lang
