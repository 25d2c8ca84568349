// The built-in functions, one row each: the name (a built-in's code is its
// row's position), the family that implements it, the least number of
// arguments the checks pass demands, and how each argument is passed and
// which kinds of value it accepts. The dispatcher and the checks pass both
// read these rows; the function of each row is what its family registers
// with the registry (see families.h).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/lang/run/builtin_library.h"

namespace orba::builtins {

inline constexpr int kBuiltinCount = 135;

enum class BuiltinFamilyKind : uint8_t {
  kNumeric,        // INT ... ARCTAN: CallMathBuiltin
  kTimeAndChance,  // SLEEP, GETTIME, RANDOM
  kText,
  kEvaluation,     // EVAL, VARTYPE, SET8087CW
  kFiles,
  kDialogs,
  kThreads,
  kSound,
  kArrays,
  kSystem,
  kWindowIdentification,
  kWindowState,
  kControlItems,
  kControlTexts,
  kAccessibility,
  kKeyboardMouse,
  kScreenImages,
  kComObjects,
  kComEvents,
  kBrowser,
  kSpreadsheets,
  kHtmlForm,
};

// Which values an argument position takes besides numbers.
enum class TextRule : uint8_t {
  kNumber,     // only a number
  kText,       // any text
  kEmptyOnly,  // a number, or the empty text (an omitted argument)
};

struct BuiltinRow {
  std::u16string_view name;
  BuiltinFamilyKind family;
  // The checks pass refuses a call with fewer arguments.
  int8_t minimumArguments;
  // One letter for each of the positions 0, 1, 2 and "3 and later":
  //   n  evaluated, a number only      t  evaluated, a text too
  //   e  evaluated, a number or ""     k  a key: one character c means VK_c
  //   a  a variable's name             w  a variable the built-in writes
  //   s  source text the built-in evaluates itself
  // (a, w and s arrive as written; they accept texts.)
  const char* arguments;

  char LetterAt(int position) const { return arguments[position < 3 ? position : 3]; }
  lang::ArgumentPassing PassingAt(int position) const;
  TextRule TextRuleAt(int position) const;
};

extern const std::array<BuiltinRow, kBuiltinCount> kBuiltinRows;

// The code of an upper-case name, or -1.
int BuiltinCode(std::u16string_view upperName);

// Codes 0 to 11 and 88 to 91: the numeric functions of CallMathBuiltin.
inline bool IsMathBuiltin(int code) { return (code >= 0 && code <= 11) || (code >= 88 && code <= 91); }

// Whether the family is built on every platform (the others need Windows).
bool IsPortableFamily(BuiltinFamilyKind family);

}  // namespace orba::builtins
