// Buttons, check boxes and radio buttons by their titles: the state is the
// button's own answer; a click is a posted left click at the button's
// corner, made only when the state differs from the one wanted.
#include <windows.h>

#include <optional>

#include "engine/automation/accessibility_paths.h"
#include "engine/automation/controls/control_collection.h"
#include "engine/automation/controls/control_input.h"
#include "engine/automation/controls/control_link.h"
#include "engine/automation/controls/item_names.h"
#include "engine/automation/controls/item_request.h"
#include "engine/automation/foreground.h"
#include "engine/automation/window_text.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

bool IsCheckBox(HWND button) {
  switch (GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return true;
    default: return false;
  }
}

BOOL CALLBACK FindWinFormsWindow(HWND window, LPARAM found) {
  if (Upper(ClassNameOf(reinterpret_cast<WindowHandle>(window))).find(u".NET-BROADCASTEVENTWINDOW") !=
      std::u16string::npos) {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
  }
  return TRUE;
}

// WinForms programs draw their own check state; the accessibility path
// knows it.
bool IsWinForms(HWND button) {
  bool found = false;
  EnumThreadWindows(GetWindowThreadProcessId(button, nullptr), FindWinFormsWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

int64_t StateOf(AutomationState& state, HWND button, bool winForms, ControlLink& link) {
  if (winForms) {
    RECT r{};
    GetWindowRect(button, &r);
    if (std::optional<int64_t> s = state.accessibility().CheckStateAt(r.left, r.top)) return *s;
  }
  return link.Send(BM_GETCHECK);
}

void Click(AutomationState& state, HWND button, bool winForms, int64_t options) {
  if (winForms) {
    RECT r{};
    GetWindowRect(button, &r);
    if (state.accessibility().DefaultActionAt(r.left, r.top)) return;
  }
  PostClick(reinterpret_cast<WindowHandle>(button), 0, 0, options);
}

}  // namespace

bool ButtonItem(AutomationState& state, const ItemRequest& request, ItemOutcome& outcome) {
  const ControlList buttons = CollectControls(state, request.window, kinds::kButtons,
                                              request.includeDisabled || request.checkMode());
  int64_t matches = 0;
  for (const ControlEntry& entry : buttons) {
    HWND button = H(entry.handle);
    if (!MatchItemName(NormaliseItemName(WindowTextOf(entry.handle)), request.itemName, request.partial())) continue;
    if (++matches < request.n) continue;

    if (!request.background() && !request.checkMode()) ForceForeground(state, request.window, false);
    const bool winForms = IsWinForms(button);
    ControlLink link(entry.handle);
    const int64_t before = StateOf(state, button, winForms, link);
    if (!link.answers()) return false;
    outcome.found = true;
    if (request.checkMode()) {
      outcome.state = IsWindowEnabled(button) ? before : -1;
      return true;
    }
    if (request.has(clk::kMouseMove)) {
      RECT r{};
      GetClientRect(button, &r);
      MoveCursorToClientPoint(state, entry.handle, r.right / 2, r.bottom / 2);
    }
    if (request.clicks()) PostClick(entry.handle, 0, 0, request.kind);
    if (request.mouse()) return true;

    const int64_t wanted = request.check >= 0 && request.check <= 2 ? request.check : 1;
    if (wanted == before) {
      FocusControl(state, request.window, entry.handle, request.kind);
      return true;
    }
    Click(state, button, winForms, request.kind);
    if (IsCheckBox(button)) {
      // The click is posted and the reading sent, which would overtake it:
      // read again after 2 x 20 ms, and on a slow machine until the state
      // moved (at most half a second), lest a second click follow a first
      // that was not handled yet.
      int64_t after = before;
      for (int round = 0; round < 25 && link.answers(); ++round) {
        PumpFor(state.host(), 1, 20);
        after = StateOf(state, button, winForms, link);
        if (round >= 1 && after != before) break;
      }
      if ((before == 2 || after == 2 || wanted == 2) && after != wanted) Click(state, button, winForms, request.kind);
    }
    return true;
  }
  return false;
}

}  // namespace orba::automation
