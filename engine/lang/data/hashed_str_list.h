// TUHashedStrList: a dictionary from name to integer that also keeps the
// names in insertion order. Without case sensitivity (the default) names are
// compared in upper case; the ordered list keeps each name as first added.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orba::lang {

// Hash and equality over UTF-16 texts that accept string views, so that a
// lookup needs no temporary string.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view text) const noexcept {
    return std::hash<std::u16string_view>{}(text);
  }
};
struct TextEqual {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const noexcept { return a == b; }
};

class TUHashedStrList {
 public:
  explicit TUHashedStrList(bool caseSensitive = false) : caseSensitive_(caseSensitive) {}

  bool CaseSensitive() const { return caseSensitive_; }
  // Changing the switch re-keys the names already held.
  void SetCaseSensitive(bool caseSensitive);

  // Adds a name whose value is its insertion number, and returns that
  // number. A name already present keeps its entry; its value is returned.
  int Add(std::u16string_view name);
  // Adds a name with the given value, or sets the value of a present name.
  // Returns the position of the name.
  int AddWithValue(std::u16string_view name, int value);

  // The value of the name, or -1.
  int Lookup(std::u16string_view name) const;
  // The position of the name in insertion order, or -1.
  int PositionOf(std::u16string_view name) const;
  bool Contains(std::u16string_view name) const { return PositionOf(name) >= 0; }

  int Count() const { return static_cast<int>(names_.size()); }
  const std::u16string& NameAt(int position) const { return names_[static_cast<size_t>(position)]; }
  int ValueAt(int position) const { return values_[static_cast<size_t>(position)]; }
  // The comparison key at a position: the name in upper case unless the
  // list is case-sensitive. Cheap check for cached positions.
  const std::u16string& KeyAt(int position) const {
    return caseSensitive_ ? names_[static_cast<size_t>(position)] : keys_[static_cast<size_t>(position)];
  }
  // The key a name is stored under in this list.
  std::u16string KeyOf(std::u16string_view name) const;

  void Clear();
  void CopyFrom(const TUHashedStrList& other);

 private:
  bool caseSensitive_;
  std::vector<std::u16string> names_;  // spelling of first addition
  std::vector<std::u16string> keys_;   // upper-case keys, parallel to names_ (empty when case-sensitive)
  std::vector<int> values_;
  // key -> position, kept only for lists longer than kLinearLimit: a short
  // list (most function frames) is searched in order, which spares an
  // allocation per name on every call.
  static constexpr size_t kLinearLimit = 8;
  std::unordered_map<std::u16string, int, TextHash, TextEqual> positions_;

  // The position of a comparison key, or -1.
  int FindKey(std::u16string_view key) const;
  // Appends a new name under its key; returns its position.
  int Append(std::u16string_view name, std::u16string key, int value);
};

}  // namespace orba::lang
