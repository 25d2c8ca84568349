// The keyboard and mouse built-ins: MMV, BTN, KBD, SCKEY, GETKEYSTATE,
// MOUSEORG and MUSCUR. Each converts its arguments and hands the work to
// the automation layer; the family releases what a script left pressed
// when the run ends.
#include <vector>

#include "engine/automation/input_release.h"
#include "engine/automation/key_state.h"
#include "engine/automation/keyboard_input.h"
#include "engine/automation/mouse_input.h"
#include "engine/automation/shortcut_keys.h"
#include "engine/builtins/arrays/array_reference.h"
#include "engine/builtins/automation/automation_family.h"
#include "engine/common/message_language.h"

namespace orba::builtins {
namespace {

using automation::AutomationState;

// MMV (x, y, wait)
void Mmv(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  automation::Mmv(state, args.ThreadNumber(), args.Integer(0), args.Integer(1), args.Integer(2));
}

// BTN (button, action, x, y, wait): without x and y the event happens
// where the cursor is.
void Btn(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  automation::BtnArgs btn;
  btn.button = args.Integer(0);
  btn.action = args.Integer(1);
  if (args.Given(2) && args.Given(3)) {
    btn.x = args.Integer(2);
    btn.y = args.Integer(3);
  }
  btn.waitMs = args.Integer(4);
  if (automation::Btn(state, args.ThreadNumber(), btn) == automation::BtnResult::kTooManyContacts)
    call.Error(Msg(u"マルチタッチは ２点までです", u"Multi-touch is up to 2 points"));
}

// KBD (key, action, wait)
void Kbd(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  automation::Kbd(state, args.ThreadNumber(), args.Integer(0), args.Integer(1), args.Integer(2));
}

// A key argument of SCKEY given as a text of one character: a letter or
// digit stands for its key, a character beyond the keys is typed as such,
// any other one is the key that types it. 0 when there is none.
int64_t KeyOfText(const std::u16string& text) {
  if (text.size() != 1) return 0;
  const char16_t c = text[0];
  if (c >= u'a' && c <= u'z') return c - u'a' + u'A';
  if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c >= 256) return c;
  return automation::KeyOfCharacter(c);
}

// SCKEY (id, key, key, ...): the keys up to the first empty argument.
void ScKey(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  std::vector<int64_t> keys;
  for (int i = 1; i < args.Count() && !args.Text(i).empty(); ++i) {
    const int64_t key = args.IsNumber(i) ? args.Integer(i) : KeyOfText(args.Text(i));
    if (key > 0) keys.push_back(key);
  }
  automation::ScKey(state, args.ThreadNumber(), args.Integer(0), keys);
}

// GETKEYSTATE (key) -> TRUE / FALSE
void GetKeyState(AutomationState& state, BuiltinCall& call) {
  call.result = lang::Value::Boolean(automation::GetKeyStateOf(state, call.args.Integer(0)));
}

// MOUSEORG (id, mode, option)
void MouseOrg(AutomationState& state, BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  automation::MouseOrg(state, args.ThreadNumber(), args.Integer(0), args.Integer(1), args.Integer(2));
}

// MUSCUR () -> cursor number
void MusCur(AutomationState&, BuiltinCall& call) { call.result = IntegerValue(automation::MouseCursorNumber()); }

}  // namespace

void RegisterInputFunctions(BuiltinRegistry& registry, AutomationFamily& family) {
  automation::StartInputRun(family.state());
  RegisterOnState(registry, family,
                  {
                      {u"MMV", Mmv},
                      {u"BTN", Btn},
                      {u"KBD", Kbd},
                      {u"SCKEY", ScKey},
                      {u"GETKEYSTATE", GetKeyState},
                      {u"MOUSEORG", MouseOrg},
                      {u"MUSCUR", MusCur},
                  });
}

}  // namespace orba::builtins
