/*
 * Builds the comma-separated text forms of one statement's source line and position, and empties
 * every parallel array together so that they keep the same length.
 */
#include "engine/lang/load/program.h"

#include "engine/common/utf.h"

namespace orba::lang {
namespace {

std::u16string Number(int value) { return U16(std::to_string(value)); }

}  // namespace

std::u16string Program::SourceLineEntry(size_t index) const {
  const SourceLine& source = sourceLines[index];
  return Number(source.line) + u"," + source.text;
}

std::u16string Program::PositionEntry(size_t index) const {
  const StatementPosition& position = positions[index];
  // A position that does not execute gives an empty string, never "-1,0".
  if (!position.Executes()) return {};
  return Number(position.file) + u"," + Number(position.line);
}

void Program::Clear() {
  statements.clear();
  kinds.clear();
  sourceLines.clear();
  positions.clear();
  matched.clear();
  files.clear();
}

}  // namespace orba::lang
