// The control text built-ins: GETSTR, SENDSTR, GETITEM, GETSLCTLST and
// GETCTLHND. Each converts its arguments and hands the work to the control
// layer; GETITEM hands its list back in ALL_ITEM_LIST.
#include <optional>
#include <string>
#include <vector>

#include "engine/automation/controls/control_texts.h"
#include "engine/builtins/arrays/array_reference.h"
#include "engine/builtins/automation/automation_family.h"
#include "engine/lang/data/variable_store.h"

namespace orba::builtins {
namespace {

using automation::AutomationState;

lang::Value TextOrEmpty(const std::optional<std::u16string>& text) {
  return text ? lang::Value::String(*text) : lang::Value::Empty();
}

// GETSTR (id, n, kind, mouse) -> text or EMPTY
void GetStr(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  call.result = TextOrEmpty(automation::GetStr(state, args.ThreadNumber(), args.Integer(0), IntegerOr(args, 1, 0),
                                               IntegerOr(args, 2, automation::kStrEdit), IntegerOr(args, 3, 0) != 0));
}

// SENDSTR (id, text, n, mode, acc)
void SendStr(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  automation::SendStr(state, args.ThreadNumber(), args.Integer(0), args.Text(1), IntegerOr(args, 2, 0),
                      IntegerOr(args, 3, 0), IntegerOr(args, 4, 0));
}

// GETITEM (id, kind, n, column, enabledOnly, accMax) -> count; the items go to ALL_ITEM_LIST
void GetItem(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  const std::u16string resultArray = call.ListArray(u"ALL_ITEM_LIST");
  std::vector<std::u16string> items;
  const int64_t count =
      automation::GetItem(state, args.ThreadNumber(), args.Integer(0), args.Integer(1), IntegerOr(args, 2, 1),
                          IntegerOr(args, 3, 0), IntegerOr(args, 4, 0) != 0, IntegerOr(args, 5, 0), items);
  lang::VariableStore& store = call.context.store;
  store.ResetArray(resultArray, call.context.frame);
  for (std::u16string& item : items)
    store.AppendToArray(resultArray, lang::Value::String(std::move(item)), call.context.frame);
  call.result = IntegerValue(count);
}

// GETSLCTLST (id, n, column) -> text or EMPTY
void GetSlctLst(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  call.result = TextOrEmpty(automation::GetSelectedItems(state, args.ThreadNumber(), args.Integer(0),
                                                         IntegerOr(args, 1, 1), IntegerOr(args, 2, 0)));
}

// GETCTLHND (id, item, n) -> handle, 0 when none
void GetCtlHnd(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  call.result = IntegerValue(static_cast<int64_t>(
      automation::GetCtlHnd(state, args.ThreadNumber(), args.Integer(0), args.Text(1), IntegerOr(args, 2, 0))));
}

}  // namespace

void RegisterTextFunctions(BuiltinRegistry& registry, AutomationFamily& family) {
  RegisterOnState(registry, family,
                  {
                      {u"GETSTR", GetStr},
                      {u"SENDSTR", SendStr},
                      {u"GETITEM", GetItem},
                      {u"GETSLCTLST", GetSlctLst},
                      {u"GETCTLHND", GetCtlHnd},
                  });
}

}  // namespace orba::builtins
