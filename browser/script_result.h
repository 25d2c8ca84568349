// The answer of a script run in a page (Page::RunRules and its kin).
#pragma once

#include <string>

#include "browser/devtools/connection.h"

namespace orba::browser {

struct ScriptResult {
  bool ok = false;
  devtools::Json value;  // the script's result (a JSON value)
  std::string error;
  bool fatal = false;    // the page or browser is gone or does not answer: retrying cannot help
};

}  // namespace orba::browser
