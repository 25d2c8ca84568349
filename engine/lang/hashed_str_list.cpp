/*
 * Maps names to positions and keeps an int value for each position. Names keep their spelling,
 * while lookups use a key that is upper-cased when the list is case-insensitive. names_, keys_ and
 * values_ run parallel by position, and positions_ maps each key to its position. Add gives a new
 * name its own position as value; AddWithValue takes the value from the caller.
 */
#include "engine/lang/hashed_str_list.h"

#include "engine/lang/text_compare.h"

namespace orba::lang {

std::u16string TUHashedStrList::KeyOf(std::u16string_view name) const {
  return caseSensitive_ ? std::u16string(name) : UpperCaseText(name);
}

void TUHashedStrList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return;
  // Rebuilds the list from a moved-out copy, so names that now fold to one key merge. For example,
  // with "abc" and "ABC" going case-insensitive, the second overwrites the first's value and Count
  // drops from 2 to 1.
  TUHashedStrList old(std::move(*this));
  caseSensitive_ = caseSensitive;
  names_.clear();
  keys_.clear();
  values_.clear();
  positions_.clear();
  for (int i = 0; i < old.Count(); ++i) AddWithValue(old.NameAt(i), old.ValueAt(i));
}

int TUHashedStrList::Add(std::u16string_view name) {
  std::u16string key = KeyOf(name);
  const auto found = positions_.find(key);
  // A present name returns its stored value, which equals its position unless AddWithValue changed
  // it.
  if (found != positions_.end()) return values_[static_cast<size_t>(found->second)];
  const int position = Count();
  names_.emplace_back(name);
  positions_.emplace(key, position);
  keys_.push_back(std::move(key));
  values_.push_back(position);
  return position;
}

int TUHashedStrList::AddWithValue(std::u16string_view name, int value) {
  std::u16string key = KeyOf(name);
  const auto found = positions_.find(key);
  if (found != positions_.end()) {
    values_[static_cast<size_t>(found->second)] = value;
    return found->second;
  }
  const int position = Count();
  names_.emplace_back(name);
  positions_.emplace(key, position);
  keys_.push_back(std::move(key));
  values_.push_back(value);
  return position;
}

int TUHashedStrList::PositionOf(std::u16string_view name) const {
  // Upper-case text is already its own key, so no upper-cased copy needs to be built.
  if (caseSensitive_ || IsUpperCaseText(name)) {
    const auto found = positions_.find(name);
    return found == positions_.end() ? -1 : found->second;
  }
  const auto found = positions_.find(UpperCaseText(name));
  return found == positions_.end() ? -1 : found->second;
}

int TUHashedStrList::Lookup(std::u16string_view name) const {
  const int position = PositionOf(name);
  return position < 0 ? -1 : values_[static_cast<size_t>(position)];
}

void TUHashedStrList::Clear() {
  names_.clear();
  keys_.clear();
  values_.clear();
  positions_.clear();
}

void TUHashedStrList::CopyFrom(const TUHashedStrList& other) {
  if (this == &other) return;
  caseSensitive_ = other.caseSensitive_;
  names_ = other.names_;
  keys_ = other.keys_;
  values_ = other.values_;
  positions_ = other.positions_;
}

}  // namespace orba::lang
