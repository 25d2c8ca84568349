// The Java Access Bridge, loaded on first use. Missing on most systems; then
// Java windows are simply not recognised.
#pragma once

#include "engine/automation/window_handle.h"

namespace orba::automation {

enum class JavaWindowAnswer {
  BridgeMissing,       // the bridge library is not installed
  NotJava,
  Java,
  JavaWithoutContext,  // a Java window whose accessible context the bridge cannot give
};

JavaWindowAnswer AskJavaBridge(WindowHandle window);

}  // namespace orba::automation
