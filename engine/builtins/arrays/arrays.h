// The array built-ins: SETCLEAR, RESIZE, SHIFTARRAY, CALCARRAY, SAFEARRAY,
// SPLIT, JOIN, SLICE and QSORT.
#pragma once

namespace orba::builtins {

class BuiltinRegistry;

void RegisterArrayFunctions(BuiltinRegistry& registry);

}  // namespace orba::builtins
