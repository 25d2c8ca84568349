// The ways to reach a control item other than window messages: UI
// Automation, Active Accessibility and the Java Access Bridge. The control
// functions ask through this one interface; until those paths are built the
// default answers "not found" everywhere, which every caller takes as the
// end of its search. Which windows can only be reached through UI
// Automation is decided here already (NeedsUiAutomation).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/automation/window_handle.h"

namespace orba::automation {

class AutomationState;

// Windows of programs whose controls are not windows: WPF, Chromium and
// Mozilla programs, UWP frames and the browser frame.
bool NeedsUiAutomation(WindowHandle window);

// One search of an accessibility path.
struct AccessibleRequest {
  int threadNumber = 0;
  WindowHandle window = 0;
  std::u16string item;  // as the script gave it
  int64_t kind = 0;     // CLKITEM's kind and option bits, or the text and item kinds
  int64_t check = 1;
  int64_t n = 1;
};

class AccessibilityPaths {
 public:
  virtual ~AccessibilityPaths() = default;

  // CLKITEM, CHKBTN, GETSLIDER and SETSLIDER through UI Automation; `result`
  // receives the state in check mode and the slider value.
  virtual bool UiaFindItem(AutomationState&, const AccessibleRequest&, int64_t& result) { return false; }
  // CLKITEM and CHKBTN through Active Accessibility or the Java bridge.
  virtual bool AccFindItem(AutomationState&, const AccessibleRequest&, int64_t& result) { return false; }

  // GETSTR and SENDSTR: the text of the n-th element of a kind, and writing
  // one (`mode` as SENDSTR's).
  virtual std::optional<std::u16string> UiaReadText(AutomationState&, const AccessibleRequest&) { return {}; }
  virtual bool UiaWriteText(AutomationState&, const AccessibleRequest&, std::u16string_view, int64_t mode) {
    return false;
  }
  virtual std::optional<std::u16string> AccReadText(AutomationState&, const AccessibleRequest&) { return {}; }
  virtual bool AccWriteText(AutomationState&, const AccessibleRequest&, std::u16string_view, int64_t mode) {
    return false;
  }

  // GETITEM: the names of the items of a kind (at most `limit` through
  // Active Accessibility); GETSLCTLST: the selected entries of a list.
  virtual bool UiaListItems(AutomationState&, const AccessibleRequest&, int64_t column,
                            std::vector<std::u16string>& items) {
    return false;
  }
  virtual bool AccListItems(AutomationState&, const AccessibleRequest&, int64_t limit,
                            std::vector<std::u16string>& items) {
    return false;
  }
  virtual std::optional<std::u16string> UiaSelectedItems(AutomationState&, const AccessibleRequest&, int64_t column) {
    return {};
  }

  // The check state of, and the default action on, the accessible object at
  // a screen point (buttons of WinForms programs).
  virtual std::optional<int64_t> CheckStateAt(int x, int y) { return {}; }
  virtual bool DefaultActionAt(int x, int y) { return false; }
};

}  // namespace orba::automation
