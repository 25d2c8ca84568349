// TUZHash: the table behind HASHTBL. A dictionary from key text to script
// value that remembers the order in which keys were first added.
//
// Without case care, keys are compared in upper case and the key order keeps
// each key as first written. With the sort switch, positional access (KeyAt,
// ValueAt) first sorts the key order (CompareTextsLocale, case-sensitive)
// whenever it has changed since the last sort.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/lang/data/hashed_str_list.h"
#include "engine/lang/data/value.h"

namespace orba::lang {

// HASHTBL option bits and access codes.
inline constexpr int kHashCaseCare = 4096;
inline constexpr int kHashSort = 8192;
inline constexpr int kHashKey = -101;
inline constexpr int kHashVal = -102;
inline constexpr int kHashExists = -103;
inline constexpr int kHashRemove = -104;
inline constexpr int kHashRemoveAll = -109;

class TUZHash {
 public:
  explicit TUZHash(bool caseCare = false, bool sortKeys = false)
      : caseCare_(caseCare), sortKeys_(sortKeys) {}

  bool CaseCare() const { return caseCare_; }
  bool SortKeys() const { return sortKeys_; }

  // Adds or replaces; returns true when the key was new.
  bool Put(std::u16string_view key, Value value);
  // The value under the key, or null.
  const Value* Find(std::u16string_view key) const;
  // The value under the key; EMPTY when missing.
  Value Get(std::u16string_view key) const;
  bool Exists(std::u16string_view key) const { return Find(key) != nullptr; }
  // Removes the key; returns whether it existed.
  bool Remove(std::u16string_view key);

  int Count() const { return static_cast<int>(order_.size()); }
  // Key and value at a position of the key order (sorted first with the
  // sort switch); null outside 0 .. Count()-1.
  const std::u16string* KeyAt(int position);
  const Value* ValueAt(int position);
  // The key order as it stands, without sorting.
  const std::vector<std::u16string>& KeysInOrder() const { return order_; }

  void Clear();
  // Takes the other table's switches, then every key in its key order.
  void CopyFrom(const TUZHash& other);

 private:
  std::u16string KeyOf(std::u16string_view key) const;
  void SortIfNeeded();

  bool caseCare_;
  bool sortKeys_;
  bool sorted_ = false;
  std::unordered_map<std::u16string, Value, TextHash, TextEqual> entries_;
  std::vector<std::u16string> order_;  // keys as first given
};

}  // namespace orba::lang
