// The numeric built-ins INT ... ARCTAN (codes 0 to 11 and 88 to 91). They
// skip the argument pass of the other built-ins: up to three arguments are
// evaluated and converted to floating values, and a value that does not
// convert is "Is non-numeric: <argument text>".
//
// Errors of floating-point arithmetic (a logarithm of 0, the square root of
// a negative number, an overflow) follow the x87-style control word that
// SET8087CW sets: a masked error gives an infinity or NaN, an unmasked one
// raises ("Invalid floating point operation", ...). The interpreter starts
// with the word $1332, in which invalid operations, division by zero and
// overflow raise (the expression evaluator fails on them likewise until
// the script masks them). The word is kept by the engine and never loaded
// into the processor, where unmasked exceptions would trap inside the
// interpreter itself.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/lang/run/runtime_hooks.h"

namespace orba::lang {
struct CallSite;
}

namespace orba::builtins {

class FloatControl {
 public:
  // Exception mask bits of the control word (set = masked).
  static constexpr uint16_t kInvalidMask = 0x0001;
  static constexpr uint16_t kZeroDivideMask = 0x0004;
  static constexpr uint16_t kOverflowMask = 0x0008;

  // The word a run starts with and SET8087CW(0) restores.
  static constexpr uint16_t kStartWord = 0x1332;

  FloatControl() : word_(kStartWord) {}

  uint16_t Word() const { return word_.load(std::memory_order_relaxed); }
  // SET8087CW: a word other than 0 becomes the word; 0 restores the word
  // the engine started with.
  void Set(uint16_t word) { word_.store(word == 0 ? kStartWord : word, std::memory_order_relaxed); }
  // Overflow and invalid operations both masked (what the expression
  // evaluator asks).
  bool OverflowAndInvalidMasked() const {
    return (Word() & (kInvalidMask | kOverflowMask)) == (kInvalidMask | kOverflowMask);
  }

  // Raises BuiltinException when `result`, computed from finite operands,
  // shows an error the word leaves unmasked: NaN is an invalid operation,
  // an infinity a division by zero when `poleError` (the operation has a
  // pole there, such as LN(0)) and an overflow otherwise.
  void Check(double result, bool operandsFinite, bool poleError) const;

 private:
  std::atomic<uint16_t> word_;
};

// Runs numeric built-in `code` for the call. The result is a floating value,
// except ZCUT of a negative number and CEIL (32-bit integers).
lang::CallOutcome CallMathBuiltin(int code, const lang::CallSite& call, lang::EvalContext& context,
                                  const FloatControl& control);

// ROUND's rounding: x to a multiple of 10^digits, halves to the even
// neighbour. `digits` must lie in -20 .. 20.
double RoundToDigits(double x, int digits);

}  // namespace orba::builtins
