// The browser functions as a built-in family (both builds).
#pragma once

namespace orba::builtins {

class BuiltinRegistry;
void RegisterBrowserFunctions(BuiltinRegistry& registry);

}  // namespace orba::builtins
