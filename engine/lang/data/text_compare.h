// Letter case and ordering of script texts, the same on every platform.
//
// Names, hash keys and string comparisons without OPTION SAMESTR are
// compared in upper case, by the system's one mapping (orba::UpperChar in
// engine/common/string_helpers.h).
//
// Ordering ("the user locale's string comparison") is kept in one function,
// CompareTextsLocale, so that it can be routed through the platform layer
// later. The portable rule: compare the texts in upper case code unit by
// code unit; when they are equal that way, the first position where they
// differ decides, a lower-case letter sorting before its upper-case form
// (as the usual Windows collation does: "a" < "A" < "b" < "B").
#pragma once

#include <string>
#include <string_view>

#include "engine/common/string_helpers.h"  // UpperChar, UpperCase

namespace orba::lang {

// In place; returns true when some character changed.
bool UpperCaseInPlace(std::u16string& text);
// True when the text has no character that UpperChar would change.
bool IsUpperCaseText(std::u16string_view text);

// <0, 0, >0 by code unit.
int CompareTextsOrdinal(std::u16string_view a, std::u16string_view b);
// <0, 0, >0 comparing the upper-case forms by code unit (what comparing
// two upper-cased texts gives, by either order above), without copying.
int CompareTextsUpper(std::u16string_view a, std::u16string_view b);
// <0, 0, >0 by the portable locale order described above (case-sensitive:
// returns 0 only for equal texts).
int CompareTextsLocale(std::u16string_view a, std::u16string_view b);

}  // namespace orba::lang
