// Letter case and ordering of script texts, the same on every platform.
//
// Names, hash keys and string comparisons without OPTION SAMESTR are
// compared in upper case. The upper-case mapping is Unicode's simple
// (one unit to one unit) mapping for the scripts a user is likely to meet
// (Latin, Greek, Cyrillic, Armenian, full-width Latin, ...); characters
// without a simple mapping (for example "ß") stay as they are, as the
// Windows case mapping leaves them.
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

namespace orba::lang {

char16_t UpperCaseChar(char16_t c);
std::u16string UpperCaseText(std::u16string_view text);
// In place; returns true when some character changed.
bool UpperCaseInPlace(std::u16string& text);
// True when the text has no character that UpperCaseText would change.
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
