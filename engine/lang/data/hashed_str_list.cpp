/*
 * Keeps a list of names, each paired with an int value, searchable either case-sensitively or in
 * upper case. names_ holds the names as written, keys_ their upper-case forms (filled only without
 * case sensitivity), and values_ the values by position. Once the list grows past kLinearLimit,
 * positions_ maps keys to positions so FindKey stops scanning. Add and AddWithValue search first
 * and only Append a name that is absent.
 */
#include "engine/lang/data/hashed_str_list.h"

#include "engine/lang/data/text_compare.h"

namespace orba::lang {

std::u16string TUHashedStrList::KeyOf(std::u16string_view name) const {
  return caseSensitive_ ? std::u16string(name) : UpperCase(name);
}

void TUHashedStrList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return;
  // Rebuilds from a moved-out copy so every name is re-added under the new comparison. Names that
  // differ only in case merge into the first one, which takes the later one's value.
  TUHashedStrList old(std::move(*this));
  caseSensitive_ = caseSensitive;
  names_.clear();
  keys_.clear();
  values_.clear();
  positions_.clear();
  for (int i = 0; i < old.Count(); ++i) AddWithValue(old.NameAt(i), old.ValueAt(i));
}

int TUHashedStrList::FindKey(std::u16string_view key) const {
  if (names_.size() > kLinearLimit) {
    const auto found = positions_.find(key);
    return found == positions_.end() ? -1 : found->second;
  }
  const std::vector<std::u16string>& keys = caseSensitive_ ? names_ : keys_;
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return static_cast<int>(i);
  return -1;
}

// `key` is the upper-case key; unused (empty) when the list is case-sensitive.
int TUHashedStrList::Append(std::u16string_view name, std::u16string key, int value) {
  const int position = Count();
  if (names_.empty()) {
    // Room for a small function's names in one allocation per list.
    names_.reserve(4);
    if (!caseSensitive_) keys_.reserve(4);
    values_.reserve(4);
  }
  names_.emplace_back(name);
  if (!caseSensitive_) keys_.push_back(std::move(key));
  values_.push_back(value);
  // The hash index is built all at once when the list first exceeds kLinearLimit, then extended by
  // one entry per later append.
  if (names_.size() == kLinearLimit + 1) {
    for (int i = 0; i < Count(); ++i) positions_.emplace(KeyAt(i), i);
  } else if (names_.size() > kLinearLimit + 1) {
    positions_.emplace(KeyAt(position), position);
  }
  return position;
}

int TUHashedStrList::Add(std::u16string_view name) {
  std::u16string key = caseSensitive_ ? std::u16string() : KeyOf(name);
  const int found = FindKey(caseSensitive_ ? name : std::u16string_view(key));
  // A present name keeps its place: Add returns its stored value, which equals the position for
  // names that were added through Add.
  if (found >= 0) return values_[static_cast<size_t>(found)];
  return Append(name, std::move(key), Count());
}

int TUHashedStrList::AddWithValue(std::u16string_view name, int value) {
  std::u16string key = caseSensitive_ ? std::u16string() : KeyOf(name);
  const int found = FindKey(caseSensitive_ ? name : std::u16string_view(key));
  if (found >= 0) {
    values_[static_cast<size_t>(found)] = value;
    return found;
  }
  return Append(name, std::move(key), value);
}

int TUHashedStrList::PositionOf(std::u16string_view name) const {
  if (caseSensitive_ || IsUpperCaseText(name)) return FindKey(name);
  return FindKey(UpperCase(name));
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
