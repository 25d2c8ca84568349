// The control item built-ins: CLKITEM, CHKBTN, GETSLIDER and SETSLIDER.
// Each converts its arguments and hands the work to the control layer.
#include <exception>

#include "engine/automation/controls/click_item.h"
#include "engine/automation/controls/click_options.h"
#include "engine/automation/controls/sliders.h"
#include "engine/builtins/arrays/array_reference.h"
#include "engine/builtins/automation/automation_family.h"
#include "engine/common/utf.h"

namespace orba::builtins {
namespace {

using automation::AutomationState;

// An unexpected failure inside the control layer is the script's error.
template <typename Work>
void Guarded(BuiltinCall& call, Work work) {
  try {
    work();
  } catch (const std::exception& e) {
    call.Error(u"FucCLKITEM:" + Utf8ToUtf16(e.what()));
  }
}

// CLKITEM (id, item, kind, check, n) -> TRUE / FALSE, or the state in check mode
void ClkItem(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  Guarded(call, [&] {
    const automation::ClickResult result = automation::ClickItem(
        state, args.ThreadNumber(), args.Integer(0), args.Text(1), IntegerOr(args, 2, automation::clk::kEveryKind),
        IntegerOr(args, 3, 1), IntegerOr(args, 4, 0));
    call.result = result.checkMode ? IntegerValue(result.value) : lang::Value::Boolean(result.value != 0);
  });
}

// CHKBTN (id, item, n, acc) -> 1 checked, 0 not, 2 indeterminate, -1 none or disabled
void ChkBtn(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  Guarded(call, [&] {
    call.result = IntegerValue(automation::CheckButton(state, args.ThreadNumber(), args.Integer(0), args.Text(1),
                                                       IntegerOr(args, 2, 1), IntegerOr(args, 3, 0)));
  });
}

// GETSLIDER (id, n, item, foreground) -> value
void GetSlider(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  call.result = IntegerValue(automation::GetSlider(state, args.ThreadNumber(), args.Integer(0), IntegerOr(args, 1, 1),
                                                   IntegerOr(args, 2, automation::kSliderPos),
                                                   IntegerOr(args, 3, 0) != 0));
}

// SETSLIDER (id, value, n, foreground) -> TRUE / FALSE, or the position for GET_SLIDER
void SetSlider(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  const automation::SetSliderResult result =
      automation::SetSlider(state, args.ThreadNumber(), args.Integer(0), args.Integer(1), IntegerOr(args, 2, 1),
                            IntegerOr(args, 3, 0) != 0);
  call.result = result.position ? IntegerValue(result.value) : lang::Value::Boolean(result.value != 0);
}

}  // namespace

void RegisterControlFunctions(BuiltinRegistry& registry, AutomationFamily& family) {
  RegisterOnState(registry, family,
                  {
                      {u"CLKITEM", ClkItem},
                      {u"CHKBTN", ChkBtn},
                      {u"GETSLIDER", GetSlider},
                      {u"SETSLIDER", SetSlider},
                  });
}

}  // namespace orba::builtins
