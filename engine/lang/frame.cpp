/*
 * Holds a frame's variables and its named hash tables. DeclareVariable maps each name to a slot
 * through the name list. AddHashTable appends to hashNames and hashTables together, so a table's
 * position in one is its index in the other. Each frame takes a serial from a process-wide
 * counter, and ClearVariables renews it.
 */
#include "engine/lang/frame.h"

#include <atomic>

namespace orba::lang {

namespace {
// Starts at 1 and only grows, so each construction or ClearVariables call gets a serial no other
// frame has held.
std::atomic<uint64_t> nextFrameSerial{1};
}

THensuFmt::THensuFmt(bool caseSensitiveNames)
    : names(caseSensitiveNames), serial_(nextFrameSerial.fetch_add(1, std::memory_order_relaxed)) {}

int THensuFmt::DeclareVariable(std::u16string_view name) {
  const int before = names.Count();
  const int slot = names.Add(name);  // a present name gives its slot
  // Add appends a new name at the old Count(), so a slot below the old count means the name was
  // already declared.
  if (slot < before) return slot;
  if (slots.empty()) slots.reserve(4);
  slots.emplace_back();
  slots.back().values.resize(1);
  return slot;
}

void THensuFmt::ClearVariables() {
  names.Clear();
  slots.clear();
  hashNames.reset();
  hashTables.clear();
  // A new serial: caches keyed by the old layout must not match again.
  serial_ = nextFrameSerial.fetch_add(1, std::memory_order_relaxed);
}

int THensuFmt::FindHashTable(std::u16string_view name) const {
  return hashNames ? hashNames->PositionOf(name) : -1;
}

int THensuFmt::AddHashTable(std::u16string_view name, bool caseCare, bool sortKeys) {
  if (!hashNames) hashNames = std::make_unique<TUHashedStrList>(names.CaseSensitive());
  const int present = hashNames->PositionOf(name);
  if (present >= 0) return present;
  const int number = hashNames->Add(name);
  hashTables.push_back(std::make_unique<TUZHash>(caseCare, sortKeys));
  return number;
}

}  // namespace orba::lang
