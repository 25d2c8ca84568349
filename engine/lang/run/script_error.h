// A run-time error of the language, raised inside the core and carried up
// the C++ stack to the statement that handles it: a TRY block of the script
// (EXCEPT takes it, FINALLY runs and passes it on), or the body of the
// outermost function, where the error path shows it and stops the run.
// Nothing outside the engine sees this exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace orba::lang {

struct ScriptError {
  std::u16string message;   // already in the message language
  std::u16string location;  // "<file>: at line <n>: <source>", set where it arose
  bool located = false;
  // Where it arose: the header of the function and the statement (for the
  // debugger's view of the failing line); kNowhere when not known.
  static constexpr size_t kNowhere = static_cast<size_t>(-1);
  size_t header = kNowhere;
  size_t statement = kNowhere;
  // The frame (THensuFmt::Serial) that last recorded it as its TRY_ERRMSG.
  uint64_t recordedFrame = 0;
  explicit ScriptError(std::u16string text) : message(std::move(text)) {}
};

// A defect of the engine: a C++ exception that no rule of the language
// raises (a broken invariant, a standard-library error). It is no script
// error: no TRY takes it; it ends the run with an internal-error report
// that names where it happened. It does not derive from std::exception, so
// nothing on its way mistakes it for the exception it wraps.
struct InternalError {
  std::u16string what;      // the exception's text
  std::u16string location;  // "<file>: at line <n>: <source>" of the statement
  size_t header = ScriptError::kNowhere;
  size_t statement = ScriptError::kNowhere;
};

}  // namespace orba::lang
