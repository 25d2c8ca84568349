// No power management here: every call is refused.
#include "engine/platform/power.h"

namespace orba::platform {
namespace {

class NoPowerControl final : public PowerControl {
 public:
  bool EnableShutdownPrivilege() override { return false; }
  bool SetSuspendState(bool, bool) override { return false; }
  void BroadcastSystemCommand(unsigned, intptr_t) override {}
  void RequireDisplay() override {}
  bool EndSession(unsigned) override { return false; }
};

}  // namespace

PowerControl& SystemPowerControl() {
  static NoPowerControl control;
  return control;
}

}  // namespace orba::platform
