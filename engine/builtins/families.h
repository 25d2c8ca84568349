// Every family of built-in functions registers itself here. A family is one
// file (or one folder for a large one) whose Register function adds its
// built-ins, by code, to the registry.
#pragma once

namespace orba::builtins {

class BuiltinRegistry;

// Registers every family this build has.
void RegisterAllFamilies(BuiltinRegistry& registry);

}  // namespace orba::builtins
