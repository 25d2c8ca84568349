// The COM conversions that VARIANT and SAFEARRAY parameters need, where the
// build has them (the Windows build, through engine/com).
#pragma once

#include <memory>

#include "engine/builtins/dll/dll_image.h"

namespace orba::builtins::dll {

class RunVariantBridge : public VariantBridge {
 public:
  // Lets go of the COM objects that results of this run brought in.
  virtual void EndOfRun() = 0;
};

// A bridge for one engine, or null where COM values are not available (the
// parameters then fail with the type message).
std::unique_ptr<RunVariantBridge> MakeVariantBridge();

}  // namespace orba::builtins::dll
