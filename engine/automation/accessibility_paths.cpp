/*
 * Decides by a window's real class name whether its controls need UI Automation: three class-name
 * prefixes or two exact names match.
 */
#include "engine/automation/accessibility_paths.h"

#include "engine/automation/controls/control_collection.h"

namespace orba::automation {

bool NeedsUiAutomation(WindowHandle window) {
  const std::u16string cls = RealClassOf(window);
  return cls.starts_with(u"HWNDWRAPPER[WPFAPPLICATION") || cls.starts_with(u"CHROME_WIDGETWIN") ||
         cls.starts_with(u"MOZILLA") || cls == u"APPLICATIONFRAMEWINDOW" || cls == u"IEFRAME";
}

}  // namespace orba::automation
