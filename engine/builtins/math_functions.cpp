/*
 * Runs the numeric built-ins: arguments are evaluated to doubles, the code picks the operation,
 * and each floating result passes FloatControl::Check, which raises only for an error the
 * SET8087CW word leaves unmasked. ROUND's rounding goes through RoundToDigits and RoundHalfEven.
 */
#include "engine/builtins/math_functions.h"

#include <cmath>
#include <optional>

#include "engine/builtins/builtin_errors.h"
#include "engine/builtins/builtin_rows.h"
#include "engine/common/message_language.h"
#include "engine/lang/run/expression_eval.h"
#include "engine/lang/compile/expression_parser.h"
#include "engine/lang/data/value.h"

namespace orba::builtins {
namespace {

double Pow10(int n) {
  double result = 1;
  for (int i = 0; i < n; ++i) result *= 10;  // exact up to 10^22
  return result;
}

// Nearest whole number, halves to the even one, whatever the rounding
// mode of the processor.
double RoundHalfEven(double v) {
  // NaN and infinities come back unchanged.
  if (!std::isfinite(v) || std::fabs(v) >= 4503599627370496.0) return v;  // 2^52: already whole
  const double below = std::floor(v);
  const double fraction = v - below;
  if (fraction > 0.5) return below + 1;
  if (fraction < 0.5) return below;
  // For an exact half, 2.5 gives 2 and 3.5 gives 4; -2.5 has below -3 and fmod -1, so it gives -2.
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

// Only these codes are handled; any other code falls to the default and fails.
enum : int {
  kInt = 0, kAbs = 1, kZcut = 2, kRound = 3, kSqrt = 4, kPower = 5, kSin = 6, kCos = 7, kTan = 8,
  kExp = 9, kLn = 10, kLogN = 11, kCeil = 88, kArcSin = 89, kArcCos = 90, kArcTan = 91,
};

}  // namespace

void FloatControl::Check(double result, bool operandsFinite, bool poleError) const {
  // A result built from an infinite or NaN operand never raises, so only an error this operation
  // created is reported.
  if (std::isfinite(result) || !operandsFinite) return;
  const uint16_t word = Word();
  if (std::isnan(result)) {
    if (!(word & kInvalidMask)) throw BuiltinException(kInvalidFloatOperation);
  } else if (poleError) {
    if (!(word & kZeroDivideMask)) throw BuiltinException(kFloatDivisionByZero);
  } else if (!(word & kOverflowMask)) {
    throw BuiltinException(kFloatOverflow);
  }
}

double RoundToDigits(double x, int digits) {
  if (digits == 0) return RoundHalfEven(x);
  if (digits < 0) {
    const double factor = Pow10(-digits);
    const double scaled = x * factor;
    // Negative digits keep decimals: 1.25 with -1 scales to 12.5, rounds to 12 and gives 1.2; a
    // scale that overflows returns x unchanged.
    if (!std::isfinite(scaled)) return x;
    return RoundHalfEven(scaled) / factor;
  }
  // For 1250 with 2, 12.5 rounds to 12, giving 1200.
  const double factor = Pow10(digits);
  return RoundHalfEven(x / factor) * factor;
}

lang::CallOutcome CallMathBuiltin(int code, const lang::CallSite& call, lang::EvalContext& context,
                                  const FloatControl& control) {
  const lang::CallOutcome failed{lang::Value::Int32(0), true};
  // Up to three arguments; the rest are ignored, missing ones are 0.
  double operand[3] = {0, 0, 0};
  size_t count = std::min<size_t>(call.arguments.size(), 3);
  for (size_t i = 0; i < count; ++i) {
    const lang::CallArgument& argument = call.arguments[i];
    // An empty argument keeps its 0, so skipped or missing arguments count as zero.
    if (argument.text.empty()) continue;
    lang::EvalOutcome outcome = lang::EvaluateArgument(argument, context);
    // A failed argument or a stop ends the call before anything is computed.
    if (outcome.failed || context.hooks.IsStopping()) return failed;
    const std::optional<double> number = lang::ToDouble(outcome.value);
    if (!number) {
      context.hooks.ReportError(context.frame, Msg(argument.text + u": 数値以外である",
                                                   u"Is non-numeric: " + argument.text));
      return failed;
    }
    operand[i] = *number;
  }
  const double x = operand[0];
  const double y = operand[1];
  // No case reads a third operand, so only x and y decide whether the operands are finite.
  const bool finite = std::isfinite(x) && std::isfinite(y);
  auto checked = [&](double result, bool pole = false) {
    control.Check(result, finite, pole);
    return lang::CallOutcome{lang::Value::Number(result), false};
  };

  switch (code) {
    case kInt: return checked(std::trunc(x));
    case kAbs: return checked(std::fabs(x));
    case kZcut:
      if (x >= 0) return checked(x);
      // A negative number gives the integer 0 and bypasses the check.
      return lang::CallOutcome{lang::Value::Int32(0), false};
    case kRound: {
      const double digits = std::trunc(y);
      // NaN fails the comparison too and raises.
      if (!(digits >= -20 && digits <= 20)) throw BuiltinException(kRangeCheckError);
      return checked(RoundToDigits(x, static_cast<int>(digits)));
    }
    case kSqrt: return checked(std::sqrt(x));
    // 0 to a negative power is a pole, reported as a division by zero when unmasked.
    case kPower: return checked(std::pow(x, y), x == 0 && y < 0);
    case kSin: return checked(std::sin(x));
    case kCos: return checked(std::cos(x));
    case kTan: return checked(std::tan(x));
    case kExp: return checked(std::exp(x));
    case kLn: return checked(std::log(x), x == 0);
    // The base-x logarithm of y: base 1 divides by log 1 = 0 and y 0 takes log 0, so both count as
    // poles.
    case kLogN: return checked(std::log(y) / std::log(x), x == 1 || y == 0);
    case kCeil: {
      const double up = std::ceil(x);
      // The rounded-up value must fit a 32-bit integer; NaN fails this test too.
      if (!(up >= -2147483648.0 && up <= 2147483647.0)) throw BuiltinException(kRangeCheckError);
      return lang::CallOutcome{lang::Value::Int32(static_cast<int32_t>(up)), false};
    }
    case kArcSin: return checked(std::asin(x));
    case kArcCos: return checked(std::acos(x));
    case kArcTan: return checked(std::atan(x));
    default: break;
  }
  return failed;
}

}  // namespace orba::builtins
