// The thread and hot-key built-ins: CTRLTRD controls a THREAD worker (on
// every platform); SETHOTKEY registers hot keys for the engine's window
// (Windows build, registered with the script windows).
#pragma once

namespace orba::builtins {

class BuiltinRegistry;

void RegisterThreadFunctions(BuiltinRegistry& registry);

}  // namespace orba::builtins
