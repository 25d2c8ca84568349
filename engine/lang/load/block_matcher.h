// Block matching: gives every statement its kind and rewrites each block
// statement's text into its operand, which carries the distances to its
// partner statements, so that the executor never searches for a jump.
#pragma once

#include <string>
#include <vector>

#include "engine/lang/load/definitions.h"

namespace orba::lang {

// Fills `kinds` (one per statement) and rewrites block and keyword
// statements into their operands. Errors replace the statement with
// "__ORBA_ERROR_ARI__<message>".
void MatchBlocks(std::vector<std::u16string>& statements, std::vector<int>& kinds);

// A module's constructor ("M.M") takes no arguments. Reports the first
// offending header through `definitions`.
void CheckConstructors(const std::vector<std::u16string>& statements, Definitions& definitions);

// The text before the first space.
std::u16string_view FirstWord(std::u16string_view statement);

}  // namespace orba::lang
