#include "engine/automation/controls/click_item.h"

#include <windows.h>

#include <cstdlib>

#include "engine/automation/accessibility_paths.h"
#include "engine/automation/controls/click_options.h"
#include "engine/automation/controls/control_collection.h"
#include "engine/automation/controls/control_link.h"
#include "engine/automation/controls/control_input.h"
#include "engine/automation/controls/item_names.h"
#include "engine/automation/controls/item_request.h"
#include "engine/automation/foreground.h"
#include "engine/automation/window_search.h"
#include "engine/automation/window_text.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

constexpr int64_t kOptionBits = clk::kShort | clk::kBack | clk::kMouse;
// Buttons, lists, tabs, tree views and list views: the classic controls
// whose number decides whether the accessibility paths are worth trying.
constexpr uint32_t kClassicKinds = 0x3B;
constexpr int64_t kCheckButtonKind = clk::kCheckMode | clk::kButtons | clk::kTrees | clk::kListViews;

int64_t AdjustedKind(int64_t kind) {
  if (kind <= 0) return clk::kEveryKind;
  if ((kind & ~kOptionBits) == 0) return kind + clk::kEveryKind;
  if (kind == clk::kApi || kind == clk::kUia) return kind | clk::kItemKinds;
  return kind;
}

// The window-message path, kind by kind; `foundBy` names the kind bit.
bool MessagePath(AutomationState& state, const ItemRequest& request, ItemOutcome& outcome, int64_t& foundBy) {
  using Kind = bool (*)(AutomationState&, const ItemRequest&, ItemOutcome&);
  const struct {
    int64_t bit;
    Kind find;
  } kinds[] = {{clk::kButtons, ButtonItem}, {clk::kLists, ListItem},      {clk::kTabs, TabItem},
               {clk::kMenus, MenuItem},     {clk::kTrees, TreeItem},      {clk::kListViews, ListViewItem},
               {clk::kToolbars, ToolbarItem}};
  for (const auto& k : kinds) {
    if (!request.has(k.bit) || state.host().StopRequested()) continue;
    if (k.find(state, request, outcome)) {
      foundBy = k.bit;
      return true;
    }
  }
  return false;
}

size_t ClassicControlCount(AutomationState& state, WindowHandle window) {
  return CollectControls(state, window, kClassicKinds, true).size();
}

bool ActiveAccessibilityPath(AutomationState& state, AccessibleRequest request, int64_t& result) {
  ForceForeground(state, request.window, false);
  AccessibilityPaths& paths = state.accessibility();
  bool found = paths.AccFindItem(state, request, result);
  if (!found && !(request.kind & clk::kSecondRule)) {
    request.kind |= clk::kSecondRule;
    found = paths.AccFindItem(state, request, result);
  }
  if (found) ForceForeground(state, request.window, false);
  return found;
}

}  // namespace

ClickResult ClickItem(AutomationState& state, int threadNumber, int64_t id, std::u16string_view item, int64_t kind,
                      int64_t check, int64_t n) {
  BeginControlOperation();
  AutomationHost& host = state.host();
  PumpFor(host, 8);
  const bool checkMode = (AdjustedKind(kind) & clk::kCheckMode) != 0;
  ClickResult result{checkMode, checkMode ? -1 : 0};
  if (id <= 0) return result;
  kind = AdjustedKind(kind);
  const WindowHandle window = state.ids().ResolveWindow(id);
  if (!window) return result;
  PumpFor(host, 20);
  WaitResponsive(state, window);

  ItemRequest request;
  request.threadNumber = threadNumber;
  request.window = window;
  request.kind = kind;
  request.check = check;
  request.nGiven = n != 0;
  request.includeDisabled = n < 0;
  request.n = n == 0 ? 1 : std::llabs(n);
  request.item = (kind & clk::kShort) ? Upper(item) : UpperTrim(item);
  request.itemName = NormaliseItemName(request.item);
  AccessibleRequest accessible{threadNumber, window, std::u16string(item), kind, check, request.n};

  // A window brought up from the background gives the foreground back.
  const WindowHandle formerForeground =
      IsIconic(H(window)) || !IsWindowVisible(H(window)) ? reinterpret_cast<WindowHandle>(GetForegroundWindow()) : 0;

  ItemOutcome outcome;
  int64_t foundBy = 0;
  int64_t accessibleResult = 0;
  if (NeedsUiAutomation(window) || (kind & clk::kUia)) {
    outcome.found = state.accessibility().UiaFindItem(state, accessible, accessibleResult);
    outcome.state = accessibleResult;
  } else {
    outcome.found = MessagePath(state, request, outcome, foundBy);
    if (!outcome.found && !(kind & clk::kApi)) {
      const bool onlyLinks = (kind & clk::kLinks) && !(kind & kClassicKinds);
      if (ClassicControlCount(state, window) < 20 || onlyLinks) {
        outcome.found = state.accessibility().UiaFindItem(state, accessible, accessibleResult);
        outcome.state = accessibleResult;
      }
    }
    const bool accessibilityAllowed = (kind & clk::kAcc) || !(kind & (clk::kApi | clk::kUia));
    if (!outcome.found && accessibilityAllowed && kind != 0x100000 && kind != 0x100200 && kind != kCheckButtonKind &&
        (ClassicControlCount(state, window) <= 20 || (kind & clk::kEveryKind) != clk::kEveryKind) &&
        (kind & clk::kAcc)) {
      outcome.found = ActiveAccessibilityPath(state, accessible, accessibleResult);
      outcome.state = accessibleResult;
    }
  }
  if (formerForeground && formerForeground != window) ForceForeground(state, formerForeground, true);

  if (checkMode) {
    if (!outcome.found) result.value = -1;
    else if (foundBy == clk::kLists || foundBy == clk::kTabs || foundBy == clk::kToolbars) result.value = 1;
    else result.value = outcome.state;
    return result;
  }
  result.value = outcome.found ? 1 : 0;
  if (outcome.found) {
    PumpFor(host, 20);
    WaitResponsive(state, window);
  }
  return result;
}

int64_t CheckButton(AutomationState& state, int threadNumber, int64_t id, std::u16string_view item, int64_t n,
                    int64_t acc) {
  BeginControlOperation();
  if (n < 1) n = 1;
  if (acc == 0) return ClickItem(state, threadNumber, id, item, kCheckButtonKind, 0, n).value;
  const WindowHandle window = id > 0 ? state.ids().ResolveWindow(id) : 0;
  if (!window) return -1;
  if (acc != 2) ForceForeground(state, window, false);
  AccessibleRequest request{threadNumber, window, std::u16string(item), kCheckButtonKind | clk::kAcc, 0, n};
  int64_t result = 0;
  return state.accessibility().AccFindItem(state, request, result) ? result : -1;
}

}  // namespace orba::automation
