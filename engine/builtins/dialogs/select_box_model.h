// What SLCTBOX shows and returns, apart from its window: the message and
// choices taken from its list, the kinds of choice controls a SLCT_ sum
// asks for, and the result forms (a bit set, the chosen texts, or the
// chosen positions).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/lang/data/value.h"

namespace orba::builtins::dialogs {

enum SelectKind : int64_t {
  kSelectButtons = 1,     // SLCT_BTN: one button per choice, a press closes the box
  kSelectChecks = 2,      // SLCT_CHK
  kSelectRadios = 4,      // SLCT_RDO
  kSelectDropDown = 8,    // SLCT_CMB
  kSelectList = 16,       // SLCT_LST: several may be chosen
  kSelectTexts = 64,      // SLCT_STR: the result is the chosen texts
  kSelectNumbers = 128,   // SLCT_NUM: the result is the chosen positions
};

// Without SLCT_STR or SLCT_NUM at most 31 choices remain: each has a bit.
inline constexpr size_t kMaxBitChoices = 31;

struct SelectItems {
  std::u16string message;             // the label ("" takes no space)
  std::vector<std::u16string> choices;
};

// The first entry is the message, the others the choices; empty choices
// are dropped, and beyond 31 without a text or number result.
SelectItems MakeSelectItems(const std::vector<std::u16string>& entries, int64_t kind);

// The result for the chosen positions (0-based, ascending; none for
// Escape, the timeout or nothing chosen).
lang::Value SelectResult(int64_t kind, const std::vector<std::u16string>& choices, const std::vector<int>& chosen);

}  // namespace orba::builtins::dialogs
