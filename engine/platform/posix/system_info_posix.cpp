// The Windows version and processor load functions answer nothing here
// (the families that use them are built for Windows only).
#include "engine/platform/system_info.h"

namespace orba::platform {

OsVersion ReadOsVersion() { return OsVersion{}; }

bool OsIs64Bit() { return sizeof(void*) == 8; }

namespace {

class NoProcessorLoad final : public ProcessorLoad {
 public:
  bool Sample() override { return false; }
  double Percent() override { return -1; }
  const char* Source() const override { return "none"; }
};

}  // namespace

std::unique_ptr<ProcessorLoad> OpenProcessorLoad() { return std::make_unique<NoProcessorLoad>(); }

}  // namespace orba::platform
