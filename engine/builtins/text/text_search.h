// The searching text functions as pure functions: POS, REPLACE, BETWEENSTR
// and the cutting of TOKEN. Texts are compared in their folded form
// (text_common.h) and results are cut from the original, so the letter case
// of the text searched is kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/builtins/text/text_common.h"

namespace orba::builtins::text {

// POS: the 1-based character position of the n-th occurrence of `needle`
// (overlapping occurrences count; n of 0 or 1 is the first); a negative n
// counts from the end. 0 when there is none or `needle` is empty.
int64_t FindOccurrence(std::u16string_view needle, std::u16string_view text, int64_t n, Folding folding);

// The same on byte texts, in bytes (POSB); `needle` and `text` are already
// folded by the caller.
int64_t FindByteOccurrence(std::string_view needle, std::string_view text, int64_t n);

// REPLACE / CHGMOJ: every occurrence of `from`, left to right, replaced.
std::u16string ReplaceOccurrences(std::u16string_view text, std::u16string_view from, std::u16string_view to,
                                  Folding folding);

// BETWEENSTR: the text between the n-th `from` and the `to` after it; an
// empty `from` is the start of the text, an empty `to` its end. n of 0
// counts as 1, a negative n searches from the end. With `nested`, the next
// `from` is looked for right after the previous one (pairs may nest);
// otherwise after the previous `to`. No value when a marker is missing.
std::optional<std::u16string> TextBetween(std::u16string_view text, std::u16string_view from,
                                          std::u16string_view to, int64_t n, bool nested, Folding folding);

// TOKEN: the text cut at the first delimiter character.
struct TokenCut {
  std::u16string token;
  std::u16string rest;
  bool delimiterFound = false;
};
// With `merge`, an empty token is skipped (runs of delimiters count as one)
// and delimiters at the start of the rest are dropped; with `quotes`,
// delimiters inside double quotes do not count (and dropping stops at a
// double quote).
TokenCut CutToken(std::u16string_view source, std::u16string_view delimiters, bool merge, bool quotes);

}  // namespace orba::builtins::text
