/*
 * Answers the automation layer's questions about the interpreter from the built-in registry,
 * giving false or a 0 handle whenever no engine or windows are attached. It also resets the
 * automation state at the end of each run and registers every automation group against one shared
 * family, whose state each registered built-in uses.
 */
#include "engine/builtins/automation/automation_family.h"

#include <memory>

#include "engine/automation/input_release.h"
#include "engine/automation/key_state.h"
#include "engine/lang/run/engine.h"
#include "engine/platform/platform.h"

namespace orba::builtins {

bool EngineAutomationHost::StopRequested() {
  const lang::TUScript* engine = registry_.Engine();
  return engine != nullptr && engine->IsStopping();
}

void EngineAutomationHost::RequestExit() {
  if (lang::TUScript* engine = registry_.Engine()) engine->RequestStop();
}

uint64_t EngineAutomationHost::MsSinceLastBuiltin() {
  const uint64_t last = registry_.LastBuiltinEnd();
  // A last-built-in time of 0 means no built-in has ended yet, so the elapsed time counts as
  // unlimited.
  if (last == 0) return UINT64_MAX;
  const uint64_t now = platform::TickCountMs();
  // A clock reading at or before the last end gives 0 instead of wrapping around to a huge
  // unsigned value.
  return now > last ? now - last : 0;
}

automation::WindowHandle EngineAutomationHost::EngineWindow() {
  return registry_.Windows() ? registry_.Windows()->EngineWindow() : 0;
}

automation::WindowHandle EngineAutomationHost::MainBalloonWindow() {
  return registry_.Windows() ? registry_.Windows()->BalloonWindow(0) : 0;
}

automation::WindowHandle EngineAutomationHost::ThreadBalloonWindow(int slot) {
  // Balloon 0 is the main one, so thread slot 0 maps to balloon 1, slot 1 to balloon 2, and so on.
  return registry_.Windows() ? registry_.Windows()->BalloonWindow(slot + 1) : 0;
}

void EngineAutomationHost::SuspendHotKeys(bool suspend, int key) {
  if (registry_.Windows()) registry_.Windows()->SuspendHotKeys(suspend, key);
}

void EngineAutomationHost::SuspendDebugKey(bool suspend, int key) {
  if (lang::TUScript* engine = registry_.Engine()) engine->Host().SuspendDebugKey(suspend, key);
}

automation::WindowHandle EngineAutomationHost::DebuggerWindow() {
  lang::TUScript* engine = registry_.Engine();
  return engine ? engine->Host().DebuggerWindow() : 0;
}

automation::WindowHandle EngineAutomationHost::StopWindow() {
  lang::TUScript* engine = registry_.Engine();
  return engine ? engine->Host().StopWindow() : 0;
}

void AutomationFamily::EndOfRun() {
  // Keys and buttons still held are released before StartInputRun sets up input tracking for the
  // next run.
  automation::ReleaseHeldInput(state_);
  automation::StartInputRun(state_);
  state_.ResetForRun();
  state_.ClearSearchMemory();
}

void AutomationFamily::HostTimerTick() { automation::NoteButtonPresses(state_); }

void RegisterOnState(BuiltinRegistry& registry, AutomationFamily& family,
                     std::initializer_list<NamedAutomationFunction> functions) {
  automation::AutomationState& state = family.state();
  for (const NamedAutomationFunction& f : functions) {
    // The state is captured by reference, so the family must live as long as the registered
    // functions.
    registry.Register(BuiltinCode(f.name),
                      [&state, function = f.function](BuiltinCall& call) { function(state, call); });
  }
}

AutomationFamily& RegisterAutomationFunctions(BuiltinRegistry& registry) {
  // The family is added first because every group's registration captures its state.
  AutomationFamily& family = registry.AddFamily(std::make_unique<AutomationFamily>(registry));
  RegisterWindowFunctions(registry, family);
  RegisterInputFunctions(registry, family);
  RegisterImageFunctions(registry, family);
  RegisterControlFunctions(registry, family);
  RegisterTextFunctions(registry, family);
  return family;
}

}  // namespace orba::builtins
