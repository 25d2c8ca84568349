// Natural ("logical") order of texts, as file lists show names: runs of
// digits compare by their value ("file2" before "file10"), letters without
// regard to case, and punctuation sorts before digits, digits before
// letters. Used by QSORT's natural orders and by GETDIR.
#pragma once

#include <string_view>

namespace orba::builtins {

// <0, 0, >0. Texts that are equal by the rules above are ordered further by
// fewer leading zeros first, then by code unit, so only equal texts give 0.
int CompareNatural(std::u16string_view a, std::u16string_view b);

}  // namespace orba::builtins
