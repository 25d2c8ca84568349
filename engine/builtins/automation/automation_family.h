// The window automation as a built-in family (Windows build only): the
// family owns the engine's automation state (window ID table, per-thread
// records) and tells the automation what the interpreter engine is doing
// (stop requests, time since the last built-in). Each group of automation
// built-ins registers its functions against this one family.
#pragma once

#include <initializer_list>
#include <string_view>

#include "engine/automation/automation_host.h"
#include "engine/automation/automation_state.h"
#include "engine/builtins/builtin_registry.h"

namespace orba::builtins {

// What the automation asks of the engine, answered from the registry that
// dispatches the built-ins (and, through it, the attached engine).
class EngineAutomationHost : public automation::AutomationHost {
 public:
  explicit EngineAutomationHost(BuiltinRegistry& registry) : registry_(registry) {}

  bool StopRequested() override;
  void RequestExit() override;
  uint64_t MsSinceLastBuiltin() override;
  // The engine's own windows and hot keys (the registry's ScriptWindows).
  automation::WindowHandle EngineWindow() override;
  automation::WindowHandle MainBalloonWindow() override;
  automation::WindowHandle ThreadBalloonWindow(int slot) override;
  void SuspendHotKeys(bool suspend, int key) override;
  // The engine's host (the debugger's keyboard hook and own windows).
  void SuspendDebugKey(bool suspend, int key) override;
  automation::WindowHandle DebuggerWindow() override;
  automation::WindowHandle StopWindow() override;

 private:
  BuiltinRegistry& registry_;
};

class AutomationFamily : public BuiltinFamily {
 public:
  explicit AutomationFamily(BuiltinRegistry& registry) : host_(registry), state_(host_) {}

  automation::AutomationState& state() { return state_; }

  // IDs are handed out per run; what GETID remembers of the last search
  // does not outlive the run either. Buttons and keys the script left
  // pressed are released.
  void EndOfRun() override;
  // The debugger's timer: mouse-button presses are noted for GETKEYSTATE.
  void HostTimerTick() override;

 private:
  EngineAutomationHost host_;
  automation::AutomationState state_;
};

// Adds the family and registers all automation built-ins; the family is
// there for the families that act on windows too (COM's DROPFILE).
AutomationFamily& RegisterAutomationFunctions(BuiltinRegistry& registry);

// Built-ins that work on the family's automation state, by name.
using AutomationFunction = void (*)(automation::AutomationState& state, BuiltinCall& call);
struct NamedAutomationFunction {
  std::u16string_view name;
  AutomationFunction function;
};
void RegisterOnState(BuiltinRegistry& registry, AutomationFamily& family,
                     std::initializer_list<NamedAutomationFunction> functions);

// Argument i as an integer, or `fallback` when it was omitted (left out or
// written empty).
inline int64_t IntegerOr(const ArgumentFrame& args, int i, int64_t fallback) {
  return args.Given(i) && !args.Text(i).empty() ? args.Integer(i) : fallback;
}

// The groups, registered by RegisterAutomationFunctions.
void RegisterWindowFunctions(BuiltinRegistry& registry, AutomationFamily& family);
void RegisterInputFunctions(BuiltinRegistry& registry, AutomationFamily& family);
void RegisterImageFunctions(BuiltinRegistry& registry, AutomationFamily& family);
void RegisterControlFunctions(BuiltinRegistry& registry, AutomationFamily& family);
void RegisterTextFunctions(BuiltinRegistry& registry, AutomationFamily& family);

}  // namespace orba::builtins
