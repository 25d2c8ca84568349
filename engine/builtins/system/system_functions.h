// The system built-ins: DOSCMD and POWERSHELL (a command line with its
// output captured), KINDOFOS, CPUUSERATE, SENSOR and POFF. (LOCKHARD and
// LOCKHARDEX are accepted by the registry itself and do nothing.)
#pragma once

namespace orba::builtins {

class BuiltinRegistry;

void RegisterSystemFunctions(BuiltinRegistry& registry);

}  // namespace orba::builtins
