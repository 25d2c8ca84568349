// The names of the 135 built-in functions; a built-in's code is its
// position in this list.
#pragma once

#include <array>
#include <string_view>

namespace orba::builtins {

inline constexpr int kBuiltinCount = 135;
extern const std::array<std::u16string_view, kBuiltinCount> kBuiltinNames;

// The code of an upper-case name, or -1.
int BuiltinCode(std::u16string_view upperName);

}  // namespace orba::builtins
