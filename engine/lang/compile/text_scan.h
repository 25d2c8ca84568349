// 0-based string_view forms of the common string helpers, for the compiler:
// finding and splitting outside string literals (and, if asked, outside
// parentheses and square brackets). npos when absent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/common/string_helpers.h"

namespace orba::lang {

using orba::TrimBlanksView;

enum ScanFlags : unsigned {
  kOutsideQuotes = 1,    // always on: literals never count
  kOutsideParens = 2,    // nothing inside ( ) counts
  kOutsideBrackets = 4,  // nothing inside [ ] counts
};

inline Outside ToOutside(unsigned flags) {
  return Outside{.parens = (flags & kOutsideParens) != 0, .brackets = (flags & kOutsideBrackets) != 0};
}

// First position of `text` at nesting depth 0.
inline size_t FindOutside(std::u16string_view text, std::u16string_view word, unsigned flags) {
  const int pos = PosOutside(word, text, ToOutside(flags));
  return pos == 0 ? std::u16string_view::npos : static_cast<size_t>(pos - 1);
}
inline size_t FindOutside(std::u16string_view text, char16_t ch, unsigned flags) {
  return FindOutside(text, std::u16string_view(&ch, 1), flags);
}

// Splits at every `separator` at nesting depth 0. An empty text gives no
// parts; "a," gives "a" and "".
std::vector<std::u16string_view> SplitOutside(std::u16string_view text, char16_t separator, unsigned flags);

}  // namespace orba::lang
