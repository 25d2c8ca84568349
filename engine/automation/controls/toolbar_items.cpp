// Tool-bar buttons by their texts: the button becomes the hot item and is
// clicked by posted mouse messages unless its pressed or checked state
// already is the one wanted. Only enabled buttons count (hidden ones only
// in the task bar). When no button matches, a menu bar item of that name
// is clicked with the real mouse.
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "engine/automation/controls/control_collection.h"
#include "engine/automation/controls/control_input.h"
#include "engine/automation/controls/control_link.h"
#include "engine/automation/controls/control_readers.h"
#include "engine/automation/controls/item_names.h"
#include "engine/automation/controls/item_request.h"
#include "engine/automation/controls/remote_layouts.h"
#include "engine/automation/controls/remote_memory.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

static_assert(sizeof(layouts::ToolButton<uint64_t>) == sizeof(TBBUTTON) || sizeof(void*) == 4);

struct ToolButton {
  int index = 0;
  int command = 0;
  uint8_t state = 0;
  std::u16string text;
};

template <typename P>
bool ButtonAs(ControlLink& bar, RemoteBuffer& buffer, int index, ToolButton& out) {
  layouts::ToolButton<P> button;
  if (!buffer.Put(button) || !bar.SendAt(TB_GETBUTTON, static_cast<WPARAM>(index), buffer.At(0)) ||
      !buffer.Get(button))
    return false;
  if (button.fsStyle & BTNS_SEP) return false;
  out.index = index;
  out.command = button.idCommand;
  out.state = button.fsState;
  return true;
}

// The buttons that count, with their texts.
std::vector<ToolButton> Buttons(WindowHandle toolbar) {
  std::vector<ToolButton> buttons;
  ControlLink bar(toolbar);
  RemoteBuffer buffer(toolbar);
  if (!buffer.ok()) return buttons;
  const bool taskBar =
      RealClassOf(reinterpret_cast<WindowHandle>(GetAncestor(H(toolbar), GA_ROOT))) == u"SHELL_TRAYWND";
  const intptr_t count = bar.Send(TB_BUTTONCOUNT);
  for (intptr_t i = 0; i < count && bar.answers(); ++i) {
    ToolButton button;
    const bool read = buffer.is64() ? ButtonAs<uint64_t>(bar, buffer, static_cast<int>(i), button)
                                    : ButtonAs<uint32_t>(bar, buffer, static_cast<int>(i), button);
    if (!read || !(button.state & TBSTATE_ENABLED) || ((button.state & TBSTATE_HIDDEN) && !taskBar)) continue;
    buffer.ClearText();
    bar.SendAt(TB_GETBUTTONTEXTW, static_cast<WPARAM>(button.command), buffer.At(RemoteBuffer::kTextOffset));
    button.text = buffer.Text();
    buttons.push_back(std::move(button));
  }
  return buttons;
}

bool Centre(WindowHandle toolbar, int index, POINT& centre) {
  RemoteBuffer buffer(toolbar);
  RECT r{};
  if (!ControlLink(toolbar).SendAt(TB_GETITEMRECT, static_cast<WPARAM>(index), buffer.At(0)) || !buffer.Get(r))
    return false;
  centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return true;
}

bool PressButton(AutomationState& state, const ItemRequest& request, WindowHandle toolbar, const ToolButton& button) {
  ControlLink bar(toolbar);
  bar.Send(TB_SETHOTITEM, static_cast<WPARAM>(button.index));
  POINT centre{};
  if (!Centre(toolbar, button.index, centre)) return false;
  if (request.has(clk::kMouseMove)) MoveCursorToClientPoint(state, toolbar, centre.x, centre.y);
  if (request.clicks()) PostClick(toolbar, centre.x, centre.y, request.kind);
  if (request.mouse()) return true;
  const bool down = (button.state & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0;
  if (down == (request.check != 0)) return true;
  PostClick(toolbar, centre.x, centre.y, clk::kLeftClick);
  if (request.check == 0) {
    // Posted behind the click: a sent message would overtake it, and the
    // click, handled afterwards, would check the button again.
    const WPARAM command = static_cast<WPARAM>(button.command);
    bar.Post(TB_PRESSBUTTON, command, FALSE);
    bar.Post(TB_CHECKBUTTON, command, FALSE);
    // Returns once the button is up, so that a caller reads it that way.
    for (int round = 0; round < 100; ++round) {
      const intptr_t now = bar.Send(TB_GETSTATE, command);
      if (!bar.answers() || now == -1 || !(now & (TBSTATE_PRESSED | TBSTATE_CHECKED))) break;
      PumpFor(state.host(), 1, 10);
    }
  }
  return true;
}

}  // namespace

std::vector<std::u16string> ToolbarNames(WindowHandle toolbar) {
  std::vector<std::u16string> names;
  for (ToolButton& button : Buttons(toolbar)) names.push_back(std::move(button.text));
  return names;
}

bool ToolbarItem(AutomationState& state, const ItemRequest& request, ItemOutcome& outcome) {
  const ControlList bars =
      CollectControls(state, request.window, kinds::kToolbars, request.includeDisabled || request.checkMode());
  int64_t matches = 0;
  for (const ControlEntry& entry : bars) {
    for (const ToolButton& button : Buttons(entry.handle)) {
      if (!MatchItemName(NormaliseItemName(button.text), request.itemName, request.partial())) continue;
      if (++matches < request.n) continue;
      if (request.checkMode()) return outcome.found = true;
      return outcome.found = PressButton(state, request, entry.handle, button);
    }
  }
  if (request.checkMode()) return false;
  return outcome.found = MenuBarItemByMouse(state, request);
}

}  // namespace orba::automation
