// How scripts name control items: the normal form of a visible name (no
// accelerator marks, no trailing dots or colon, no shortcut text after a
// tab), the matching rules (exact, or partial with CLK_SHORT, each tried
// again on half-width forms) and item paths written with backslashes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orba::automation {

// The text cut at its first tab and trimmed; when longer than 2 characters
// the trailing ":", "." and blanks go; a trailing accelerator in
// parentheses ("(&F)", "(_F)", "(F)") goes when the text is longer than 3
// characters; then every "&" goes and the result is trimmed.
std::u16string NormaliseItemName(std::u16string_view text);

// Both texts are compared upper-cased: equal matches; without `partial`
// the trimmed candidate equal to the search matches; with `partial` an
// empty search matches everything and a search inside the candidate
// matches. Failing that, both are mapped to half-width forms and compared
// again (equal, or inside with `partial`).
bool MatchItemName(std::u16string_view candidate, std::u16string_view search, bool partial);

// The parts of a path separated by "\"; "\\" stands for a backslash in a
// name; empty parts are dropped; at most kMaxPathParts parts are kept.
inline constexpr size_t kMaxPathParts = 33;
std::vector<std::u16string> SplitItemPath(std::u16string_view text);

// Whether a path begins with a single "\" (anchored at the root of a tree).
bool PathIsAnchored(std::u16string_view text);

}  // namespace orba::automation
