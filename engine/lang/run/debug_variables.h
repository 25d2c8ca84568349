// What a debugger sees of a paused run's variables, and the one change it
// may make. Used only while the main script waits in the statement hook,
// so the frames hold still; the globals are read under the store's lock,
// since script threads may still run.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/lang/data/frame.h"
#include "engine/lang/data/value.h"

namespace orba::lang {

class TUScript;

// One row of a variable grid: the name ("[]" per dimension of a declared
// array, "->[]..." for an array held in a value, "[]" for a hash table),
// the value as shown (the first ten elements of an array or entries of a
// table), and the kind: the value's type code, or "-1" for a row that
// cannot be edited (arrays and hash tables).
using VariableGridRow = std::array<std::u16string, 3>;

enum class VariableScope {
  Globals,  // PUBLIC and module variables, global hash tables
  Locals,   // the innermost running function of the main script
};

// Variables first (in the order they were declared), then hash tables.
std::vector<VariableGridRow> ListVariables(TUScript& engine, VariableScope scope);
// Stores a value edited in the debugger as the first element of the
// variable shown in `row`. False when the row holds no variable (a hash
// table, a row that went away, no running function).
bool SetVariable(TUScript& engine, VariableScope scope, int row, Value value);

// The same for one frame, the caller holding what lock it needs.
std::vector<VariableGridRow> FrameVariableRows(THensuFmt& frame);
bool SetFrameVariable(THensuFmt& frame, int row, Value value);

}  // namespace orba::lang
