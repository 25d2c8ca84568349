// Calls of functions declared with DEF_DLL: the arguments are evaluated by
// the declaration (an array parameter takes the array's name), marshalled
// into the x64 argument block (dll_image.h), the DLL is loaded once and
// kept for the program's life, the function is called on the calling
// script thread, and its result and the VAR arguments, structure fields
// and arrays are written back through the variable store.
#pragma once

namespace orba::builtins {

class BuiltinRegistry;

// Makes the registry answer DEF_DLL calls (the DLL table lives as long as
// the registry).
void RegisterDllCalls(BuiltinRegistry& registry);

}  // namespace orba::builtins
