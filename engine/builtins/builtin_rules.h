// What the dispatcher knows about each built-in before any family runs it:
// its family, the arguments it takes as source text instead of evaluating
// them, the positions where it accepts a text rather than a number, and
// the least number of arguments the checks pass demands. The table is data,
// filled once from the name lists below; the argument pass and the checks
// pass read it by code.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/builtins/builtin_names.h"

namespace orba::builtins {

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

// Whether an argument position takes a text (a value that is no number).
enum class TextRule : uint8_t {
  kNumber,     // only a number
  kText,       // any text
  kEmptyOnly,  // a number, or the empty text (an omitted argument)
};

struct BuiltinRule {
  BuiltinFamilyKind family = BuiltinFamilyKind::kNumeric;
  // Positions 0, 1, 2 and "3 and later".
  std::array<TextRule, 4> textAt{TextRule::kNumber, TextRule::kNumber, TextRule::kNumber, TextRule::kNumber};
  // Arguments taken as their source text: the one at `unevaluatedAt`
  // (-1 for none), and every one from `unevaluatedFrom` on (-1 for none).
  int8_t unevaluatedAt = -1;
  int8_t unevaluatedFrom = -1;
  // The checks pass's minimum count, or -1 when the call is not counted.
  int8_t minimumArguments = -1;

  bool IsUnevaluated(int position) const {
    return position == unevaluatedAt || (unevaluatedFrom >= 0 && position >= unevaluatedFrom);
  }
  TextRule TextRuleAt(int position) const { return textAt[static_cast<size_t>(position < 3 ? position : 3)]; }
};

// The rule of every code (0 .. kBuiltinCount - 1).
const BuiltinRule& RuleOf(int code);

// Codes 0 to 11 and 88 to 91: the numeric functions of CallMathBuiltin.
inline bool IsMathBuiltin(int code) { return (code >= 0 && code <= 11) || (code >= 88 && code <= 91); }

// Whether the family is built on every platform (the others need Windows).
bool IsPortableFamily(BuiltinFamilyKind family);

}  // namespace orba::builtins
