#include "engine/builtins/dll/variant_bridge.h"

namespace orba::builtins::dll {

// Script values do not convert to COM variants in this build yet.
VariantBridge* SystemVariantBridge() { return nullptr; }

}  // namespace orba::builtins::dll
