// QSORT: sorts an array, and up to eight companion arrays along with it.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "engine/builtins/builtin_call.h"

namespace orba::builtins {

// The orders of QSORT's second argument.
enum class SortOrder { Values, Unicode, Natural };

// The order in which `count` elements must be placed: quicksort with
// Hoare's partition around the middle element, comparing elements by
// position with `compare` (<0, 0, >0). Not stable. A comparison that is
// not a consistent order cannot drive the scans out of range.
std::vector<size_t> QuickSortOrder(size_t count, const std::function<int(size_t, size_t)>& compare);

void QuickSortArrays(BuiltinCall& call);

}  // namespace orba::builtins
