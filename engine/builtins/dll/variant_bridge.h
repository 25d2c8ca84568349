// The COM conversions that VARIANT and SAFEARRAY parameters need, where the
// build has them.
#pragma once

#include "engine/builtins/dll/dll_image.h"

namespace orba::builtins::dll {

// The process's bridge, or null where COM values are not available (the
// parameters then fail with the type message).
VariantBridge* SystemVariantBridge();

}  // namespace orba::builtins::dll
