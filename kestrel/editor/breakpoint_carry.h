// Breakpoints carried across a reload of the file (after it changed on
// disk): each is remembered by its line's text and its distance below the
// nearest PROCEDURE or FUNCTION header, and put back where that header and
// that line are found again.
#pragma once

#include <string>
#include <vector>

#include "kestrel/editor/text_model.h"

namespace orba::kestrel {

struct CarriedBreakpoint {
  std::u16string header;  // text of the header line above (or of the first line)
  std::u16string line;    // text of the marked line
  int distance = 0;       // marked line - header line
  std::u16string condition;  // of a conditional breakpoint
};

// The marks of `model`, except one on the first line (it has no header).
std::vector<CarriedBreakpoint> SaveBreakpoints(const TextModel& model);
// Clears every mark, then marks each line found again: below the first line
// whose text equals the header, at the same distance, with the same text.
// Entries whose header or line no longer match are dropped.
void RestoreBreakpoints(TextModel& model, const std::vector<CarriedBreakpoint>& breakpoints);

}  // namespace orba::kestrel
