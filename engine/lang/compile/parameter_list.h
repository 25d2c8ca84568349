// The parameters of a FUNCTION / PROCEDURE header, parsed once per header.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/lang/compile/expression_parser.h"

namespace orba::lang {

struct Parameter {
  std::u16string name;      // without "VAR ", "[]" and the default
  bool byReference = false; // "VAR name"
  bool isArray = false;     // "name[]"
  bool hasDefault = false;  // "name = expression"
  CompiledExpression defaultValue;
};

struct ParameterList {
  std::vector<Parameter> parameters;
};

// "FUNCTION NAME(A, VAR B, C = 1, D[])" -> its parameters.
ParameterList ParseParameterList(std::u16string_view header);

}  // namespace orba::lang
