/*
 * Implements the precompiler's tables. Functions and modules are each stored in insertion order,
 * with an index keyed by the upper-cased name, so lookups ignore case while entries keep their
 * spelling. DLL declarations are found by a linear case-insensitive scan. Clear empties every
 * table and resets options to their defaults.
 */
#include "engine/lang/load/definitions.h"

#include <algorithm>

#include "engine/common/string_helpers.h"

namespace orba::lang {

bool FunctionTable::Add(std::u16string name, FunctionKind kind, size_t header) {
  auto key = UpperCase(name);
  if (index_.count(key)) return false;
  index_.emplace(std::move(key), entries_.size());
  entries_.push_back({std::move(name), kind, header});
  return true;
}

const FunctionEntry* FunctionTable::Find(std::u16string_view name) const {
  const auto it = index_.find(UpperCase(name));
  // The pointer addresses an element of entries_, so it stays valid only until a later Add or
  // Clear changes the vector.
  return it == index_.end() ? nullptr : &entries_[it->second];
}

void FunctionTable::Clear() {
  entries_.clear();
  index_.clear();
}

bool ModuleTable::Add(std::u16string name, int number) {
  auto key = UpperCase(name);
  if (index_.count(key)) return false;
  index_.emplace(std::move(key), modules_.size());
  modules_.emplace_back(std::move(name), number);
  return true;
}

bool ModuleTable::Contains(std::u16string_view name) const { return index_.count(UpperCase(name)) != 0; }

std::vector<std::u16string> ModuleTable::NamesInOrder() const {
  auto sorted = modules_;
  // The stable sort keeps insertion order among equal numbers; adding B with 2 and then A with 1
  // gives A, B.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  std::vector<std::u16string> names;
  for (auto& m : sorted) names.push_back(m.first);
  return names;
}

void ModuleTable::Clear() {
  modules_.clear();
  index_.clear();
}

int DllDeclarations::Find(std::u16string_view name) const {
  const auto key = UpperCase(name);
  for (size_t i = 0; i < names.size(); ++i)
    if (UpperCase(names[i]) == key) return static_cast<int>(i);
  return -1;
}

void Definitions::Clear() {
  functions.Clear();
  modules.Clear();
  dlls.Clear();
  duplicateHeaders.clear();
  options = ScriptOptions{};
  immediateError.reset();
}

}  // namespace orba::lang
