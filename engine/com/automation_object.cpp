/*
 * Finds the automation object a script value holds, or null for non-objects.
 */
#include "engine/com/automation_object.h"

namespace orba::com {

AutomationObject* AsAutomationObject(const lang::Value& value) {
  if (!value.IsObjectKind()) return nullptr;
  return dynamic_cast<AutomationObject*>(value.ObjectPointer());
}

}  // namespace orba::com
