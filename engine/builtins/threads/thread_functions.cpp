// CTRLTRD (slot, command): suspend, resume, quit or reprioritise a worker.
#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/threads/threads.h"
#include "engine/lang/run/engine.h"

namespace orba::builtins {
namespace {

void CtrlTrd(BuiltinCall& call) { call.engine.ControlThread(call.args.Integer(0), call.args.Integer(1)); }

}  // namespace

void RegisterThreadFunctions(BuiltinRegistry& registry) { registry.Register(BuiltinCode(u"CTRLTRD"), CtrlTrd); }

}  // namespace orba::builtins
