// File-name patterns with "*" (any run of characters) and "?" (one
// character), compared without regard to case, with the two Windows
// conventions scripts rely on: "*.*" matches every name (also one without
// a "."), and a pattern ending in "." matches names that have no extension.
#pragma once

#include <string_view>

namespace orba::builtins {

bool MatchesWildcard(std::u16string_view name, std::u16string_view pattern);
// True when the pattern holds "*" or "?".
bool HasWildcards(std::u16string_view pattern);

}  // namespace orba::builtins
