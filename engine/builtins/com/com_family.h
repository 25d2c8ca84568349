// The COM built-ins as a family (Windows build only): CREATEOLEOBJ,
// GETACTIVEOLEOBJ and GETOLEITEM give scripts objects and their items;
// OLEEVENT routes an object's events to script functions; DROPFILE drops
// files onto a window. The family owns what a run's COM work leaves behind:
// the objects handed out (released at the end of the run, wherever their
// values linger) and the event connections (disconnected then).
#pragma once

#include <memory>

#include "engine/builtins/automation/automation_family.h"
#include "engine/builtins/builtin_registry.h"
#include "engine/com/win32/dispatch_object.h"
#include "engine/com/win32/event_sinks.h"

namespace orba::builtins {

class ComFamily : public BuiltinFamily, public com::EventHandlerRunner {
 public:
  ComFamily(BuiltinRegistry& registry, AutomationFamily& windows)
      : registry_(registry), windows_(windows), objects_(std::make_shared<com::ObjectRegistry>()), events_(*this) {}

  BuiltinRegistry& registry() { return registry_; }
  automation::AutomationState& windows() { return windows_.state(); }
  const std::shared_ptr<com::ObjectRegistry>& objects() { return objects_; }
  com::EventSinks& events() { return events_; }

  // Events first (a release must not run a handler), then every object.
  void EndOfRun() override;
  // An event's handler: EVENT_ID and EVENT_PRM as its locals, EVENT_PRM
  // read back afterwards.
  void RunEventHandler(const std::u16string& module, const std::u16string& function,
                       std::vector<lang::Value>& parameters, int32_t eventId) override;

 private:
  BuiltinRegistry& registry_;
  AutomationFamily& windows_;
  std::shared_ptr<com::ObjectRegistry> objects_;
  com::EventSinks events_;
};

// Adds the family and registers its built-ins.
ComFamily& RegisterComFunctions(BuiltinRegistry& registry, AutomationFamily& windows);

}  // namespace orba::builtins
