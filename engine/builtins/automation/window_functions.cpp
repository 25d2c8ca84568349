// The window built-ins: GETID, EXEC, GETALLWIN, IDTOHND and HNDTOID find
// windows and hand out IDs; CTRLWIN, ACW, STATUS and MONITOR act on windows
// and answer questions about them. Each one converts its arguments and
// hands the work to the automation layer.
#include <optional>
#include <vector>

#include "engine/automation/exec.h"
#include "engine/automation/getid.h"
#include "engine/automation/monitors.h"
#include "engine/automation/window_commands.h"
#include "engine/automation/window_list.h"
#include "engine/automation/window_status.h"
#include "engine/builtins/arrays/array_reference.h"
#include "engine/builtins/automation/automation_family.h"
#include "engine/builtins/builtin_errors.h"
#include "engine/lang/data/variable_store.h"

namespace orba::builtins {
namespace {

using automation::AutomationState;
using lang::Value;

Value ItemToValue(const automation::ItemValue& item) {
  switch (item.kind) {
    case automation::ItemValue::Kind::Boolean: return Value::Boolean(item.number != 0);
    case automation::ItemValue::Kind::Number: return IntegerValue(item.number);
    case automation::ItemValue::Kind::Text: return Value::String(item.text);
  }
  return Value::Boolean(false);
}

// GETID (title, class, wait, childTitle)
void GetId(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  // NULL names a window without title; GETID receives it as the text
  // holding the character 0, as a script that writes CHR(0) would.
  std::u16string title = args.ValueAt(0).IsNull() ? std::u16string(1, u'\0') : args.Text(0);
  call.result = IntegerValue(
      automation::GetId(state, args.ThreadNumber(), title, args.Text(1), args.Number(2), args.Text(3)));
}

// EXEC (commandLine, sync, x, y, width, height)
void Exec(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  automation::ExecArgs exec;
  exec.commandLine = args.Text(0);
  exec.sync = (args.Integer(1) & 1) != 0;
  exec.x = args.Given(2) ? args.Integer(2) : -1;
  exec.y = args.Given(3) ? args.Integer(3) : -1;
  exec.width = args.Integer(4);
  exec.height = args.Integer(5);
  call.result = IntegerValue(automation::Exec(state, args.ThreadNumber(), exec));
}

// GETALLWIN (id): the IDs go to ALL_WIN_ID, the count is the result.
void GetAllWin(AutomationState& state, BuiltinCall& call) {
  const std::u16string resultArray = call.ListArray(u"ALL_WIN_ID");
  std::vector<int64_t> ids;
  const int64_t count = automation::GetAllWin(state, call.args.ThreadNumber(), call.args.Integer(0), ids);
  lang::VariableStore& store = call.context.store;
  store.ResetArray(resultArray, call.context.frame);
  for (int64_t id : ids) store.AppendToArray(resultArray, IntegerValue(id), call.context.frame);
  call.result = IntegerValue(count);
}

void IdToHnd(AutomationState& state, BuiltinCall& call) {
  call.result = IntegerValue(static_cast<int64_t>(automation::IdToHnd(state, call.args.Integer(0))));
}

void HndToId(AutomationState& state, BuiltinCall& call) {
  const int64_t handle = call.args.Integer(0);
  call.result = IntegerValue(handle < 0 ? -1 : automation::HndToId(state, static_cast<uint64_t>(handle)));
}

// CTRLWIN (id, command, wParam, lParam)
void CtrlWin(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  if (automation::CtrlWin(state, args.ThreadNumber(), args.Integer(0), args.Integer(1), args.Integer(2),
                          args.Integer(3)) == automation::CtrlWinResult::RangeError) {
    throw BuiltinException(kRangeCheckError);
  }
}

// ACW (id, x, y, width, height, wait): an omitted x or y means no move;
// an omitted size counts as 0.
void Acw(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  automation::AcwArgs acw;
  acw.id = args.Integer(0);
  if (args.Given(1) && args.Given(2)) {
    acw.x = args.Integer(1);
    acw.y = args.Integer(2);
  }
  acw.width = args.Integer(3);
  acw.height = args.Integer(4);
  acw.waitMs = args.Integer(5);
  automation::Acw(state, args.ThreadNumber(), acw);
}

// STATUS (id, item)
void Status(AutomationState& state, BuiltinCall& call) {
  call.result = ItemToValue(automation::Status(state, call.args.ThreadNumber(), call.args.Integer(0),
                                               call.args.Integer(1)));
}

// MONITOR () or MONITOR (number, item)
void Monitor(BuiltinCall& call) {
  if (call.args.Count() == 0) {
    call.result = IntegerValue(automation::MonitorCount());
    return;
  }
  call.result = ItemToValue(automation::MonitorItemValue(call.args.Integer(0), call.args.Integer(1)));
}

}  // namespace

void RegisterWindowFunctions(BuiltinRegistry& registry, AutomationFamily& family) {
  RegisterOnState(registry, family,
                  {
                      {u"GETID", GetId},
                      {u"EXEC", Exec},
                      {u"GETALLWIN", GetAllWin},
                      {u"IDTOHND", IdToHnd},
                      {u"HNDTOID", HndToId},
                      {u"CTRLWIN", CtrlWin},
                      {u"ACW", Acw},
                      {u"STATUS", Status},
                  });
  registry.Register(BuiltinCode(u"MONITOR"), Monitor);
}

}  // namespace orba::builtins
