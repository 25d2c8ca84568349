/*
 * Keeps two structures in step. entries_ maps each stored key (upper-cased unless case care is on)
 * to its value. order_ holds each key as first written and gives the positions. Put and Remove
 * change both and clear the sorted mark, and KeyAt and ValueAt sort order_ lazily before indexing.
 */
#include "engine/lang/data/hash_table.h"

#include <algorithm>

#include "engine/lang/data/text_compare.h"

namespace orba::lang {

std::u16string TUZHash::KeyOf(std::u16string_view key) const {
  return caseCare_ ? std::u16string(key) : UpperCase(key);
}

bool TUZHash::Put(std::u16string_view key, Value value) {
  sorted_ = false;
  // try_emplace leaves an existing entry where it is, so replacing a value keeps the key's first
  // spelling and position in order_.
  auto [it, added] = entries_.try_emplace(KeyOf(key));
  it->second = std::move(value);
  if (added) order_.emplace_back(key);
  return added;
}

const Value* TUZHash::Find(std::u16string_view key) const {
  // A key already in upper case needs no converted copy, so the lookup skips that allocation.
  if (caseCare_ || IsUpperCaseText(key)) {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
  }
  const auto found = entries_.find(UpperCase(key));
  return found == entries_.end() ? nullptr : &found->second;
}

Value TUZHash::Get(std::u16string_view key) const {
  const Value* value = Find(key);
  return value ? *value : Value();
}

bool TUZHash::Remove(std::u16string_view key) {
  sorted_ = false;
  const std::u16string stored = KeyOf(key);
  const auto found = entries_.find(stored);
  if (found == entries_.end()) return false;
  entries_.erase(found);
  // order_ keeps the original spellings, so without case care each one is upper-cased before
  // comparing. This scan is linear in the number of keys.
  const auto inOrder = std::find_if(order_.begin(), order_.end(), [&](const std::u16string& k) {
    return caseCare_ ? k == stored : UpperCase(k) == stored;
  });
  if (inOrder != order_.end()) order_.erase(inOrder);
  return true;
}

void TUZHash::SortIfNeeded() {
  if (!sortKeys_ || sorted_) return;
  std::sort(order_.begin(), order_.end(), [](const std::u16string& a, const std::u16string& b) {
    return CompareTextsLocale(a, b) < 0;
  });
  sorted_ = true;
}

const std::u16string* TUZHash::KeyAt(int position) {
  if (position < 0 || position >= Count()) return nullptr;
  SortIfNeeded();
  return &order_[static_cast<size_t>(position)];
}

const Value* TUZHash::ValueAt(int position) {
  const std::u16string* key = KeyAt(position);
  return key ? Find(*key) : nullptr;
}

void TUZHash::Clear() {
  entries_.clear();
  order_.clear();
  sorted_ = false;
}

void TUZHash::CopyFrom(const TUZHash& other) {
  if (this == &other) return;
  Clear();
  caseCare_ = other.caseCare_;
  sortKeys_ = other.sortKeys_;
  for (const std::u16string& key : other.order_) {
    const Value* value = other.Find(key);
    Put(key, value ? *value : Value());
  }
}

}  // namespace orba::lang
