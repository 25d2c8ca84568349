/*
 * Enumerates an object's items into a script array and returns the outcome, whose value is the
 * item count.
 */
#include "engine/com/collection_array.h"

#include <vector>

namespace orba::com {

MemberOutcome EnumerateIntoArray(const lang::Value& object, std::u16string_view arrayName,
                                 lang::VariableStore& store, lang::THensuFmt& frame) {
  // The reset comes before enumerating, so a failed enumeration leaves the array empty instead of
  // holding stale items.
  store.ResetArray(arrayName, frame);
  std::vector<lang::Value> items;
  MemberOutcome outcome = EnumerateItems(object, items);
  if (!outcome.ok) return outcome;
  for (lang::Value& item : items) store.AppendToArray(arrayName, std::move(item), frame);
  return outcome;
}

}  // namespace orba::com
