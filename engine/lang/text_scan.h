// Small string_view scanners for the compiler: finding and splitting
// outside string literals (and, if asked, outside parentheses and square
// brackets). Positions are 0-based; npos when absent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orba::lang {

enum ScanFlags : unsigned {
  kOutsideQuotes = 1,    // a double quote toggles an in-string state
  kOutsideParens = 2,    // nothing inside ( ) counts
  kOutsideBrackets = 4,  // nothing inside [ ] counts
};

// Removes spaces, ideographic spaces and tabs from both ends.
std::u16string_view TrimBlanksView(std::u16string_view text);

// First position of `ch` at nesting depth 0.
size_t FindOutside(std::u16string_view text, char16_t ch, unsigned flags);
// First position of `word` at nesting depth 0.
size_t FindOutside(std::u16string_view text, std::u16string_view word, unsigned flags);
// Splits at every `separator` at nesting depth 0. An empty text gives no
// parts; "a," gives "a" and "".
std::vector<std::u16string_view> SplitOutside(std::u16string_view text, char16_t separator, unsigned flags);

}  // namespace orba::lang
