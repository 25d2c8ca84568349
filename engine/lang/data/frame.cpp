#include "engine/lang/data/frame.h"

#include <atomic>

namespace orba::lang {

namespace {
std::atomic<uint64_t> nextFrameSerial{1};
}

THensuFmt::THensuFmt(bool caseSensitiveNames)
    : names(caseSensitiveNames), serial_(nextFrameSerial.fetch_add(1, std::memory_order_relaxed)) {}

THensuFmt::THensuFmt(bool caseSensitiveNames, FrameStorage&& storage)
    : names(std::move(storage.names)),
      slots(std::move(storage.slots)),
      serial_(nextFrameSerial.fetch_add(1, std::memory_order_relaxed)),
      spareSlots_(std::move(storage.spareSlots)) {
  // The storage comes empty (TakeStorage).
  names.SetCaseSensitive(caseSensitiveNames);
}

uint64_t THensuFmt::NewCallLayoutKey() { return nextFrameSerial.fetch_add(1, std::memory_order_relaxed); }

int THensuFmt::DeclareVariable(std::u16string_view name) {
  const int before = names.Count();
  const int slot = names.Add(name);  // a present name gives its slot
  if (slot < before) return slot;
  if (slots.empty()) slots.reserve(4);
  if (spareSlots_.empty()) {
    slots.emplace_back();
  } else {
    slots.push_back(std::move(spareSlots_.back()));
    spareSlots_.pop_back();
  }
  slots.back().values.resize(1);
  return slot;
}

FrameStorage THensuFmt::TakeStorage() {
  // The order of destruction: members declared later end first.
  withPrefix = Value();
  hashTables.clear();
  hashNames.reset();
  // Only small slots are kept: a large array gives its memory back now.
  constexpr size_t kKeptRoom = 4;
  for (VariableSlot& slot : slots) {
    slot.values.clear();
    slot.bounds.clear();
    if (slot.values.capacity() <= kKeptRoom && slot.bounds.capacity() <= kKeptRoom &&
        spareSlots_.size() < kKeptRoom * 4)
      spareSlots_.push_back(std::move(slot));
  }
  slots.clear();
  names.Clear();
  // Moved from, the lists are empty.
  return FrameStorage{std::move(names), std::move(slots), std::move(spareSlots_)};
}

void THensuFmt::ClearVariables() {
  names.Clear();
  slots.clear();
  hashNames.reset();
  hashTables.clear();
  // A new serial: caches keyed by the old layout must not match again.
  serial_ = nextFrameSerial.fetch_add(1, std::memory_order_relaxed);
  callLayoutKey_ = 0;
  callLayoutCount_ = 0;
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
