/*
 * Saves each breakpoint as the text of its header line, the text of its own line, its distance
 * below the header and its condition. Restoring clears all marks, then searches the reloaded text
 * for each header and checks the line at the same distance.
 */
#include "kestrel/editor/breakpoint_carry.h"

#include "engine/common/string_helpers.h"

namespace orba::kestrel {
namespace {

bool IsHeader(std::u16string_view line) {
  // The text is trimmed and upper-cased, so "  procedure Foo" counts as a header. The trailing
  // space in the prefixes means a bare "PROCEDURE" does not.
  std::u16string text = UpperCase(TrimBlanksView(line));
  return text.starts_with(u"PROCEDURE ") || text.starts_with(u"FUNCTION ");
}

}  // namespace

std::vector<CarriedBreakpoint> SaveBreakpoints(const TextModel& model) {
  std::vector<CarriedBreakpoint> out;
  for (int marked : model.MarkedLines()) {
    if (marked == 0) continue;
    int header = marked - 1;
    while (header > 0 && !IsHeader(model.Line(header))) --header;
    out.push_back({model.Line(header), model.Line(marked), marked - header, model.MarkCondition(marked)});
  }
  return out;
}

void RestoreBreakpoints(TextModel& model, const std::vector<CarriedBreakpoint>& breakpoints) {
  for (int marked : model.MarkedLines()) model.SetMark(marked, false);
  for (const CarriedBreakpoint& carried : breakpoints) {
    for (int header = 0; header < model.LineCount(); ++header) {
      if (model.Line(header) != carried.header) continue;
      int line = header + carried.distance;
      if (line < model.LineCount() && model.Line(line) == carried.line) {
        model.SetMark(line, true);
        model.SetMarkCondition(line, carried.condition);
      }
      // Only the first line whose text equals the header is tried. If the marked line does not
      // match there, the breakpoint is dropped.
      break;
    }
  }
}

}  // namespace orba::kestrel
