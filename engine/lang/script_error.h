// A run-time error of the language, raised inside the core and caught by the
// statement executor, which hands it to the one error path (TRY handlers,
// TRY_ERRMSG / TRY_ERRLINE, the shown message with its location). Nothing
// outside the engine sees this exception.
#pragma once

#include <string>
#include <utility>

namespace orba::lang {

struct ScriptError {
  std::u16string message;  // already in the message language
  explicit ScriptError(std::u16string text) : message(std::move(text)) {}
};

}  // namespace orba::lang
