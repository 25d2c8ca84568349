// The named constants of the language (CLICK, F_READ, VK_ENTER, ...): 577
// names, filled once and never changed. Every constant is a whole number
// except GET_ORBA_VER; a script reads each one as a floating value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orba::builtins {

struct NamedConstant {
  std::u16string name;  // upper case
  double value = 0;
};

// The constant's value; the name may be written in any letter case.
std::optional<double> FindConstant(std::u16string_view name);

// Every constant, family by family, in the order of the table.
const std::vector<NamedConstant>& AllConstants();

}  // namespace orba::builtins
