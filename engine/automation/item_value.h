// The result of a STATUS or MONITOR item: TRUE/FALSE, a number or a text.
// Every item starts as FALSE; the built-in adapter turns it into a script
// value of the matching kind.
#pragma once

#include <cstdint>
#include <string>

namespace orba::automation {

struct ItemValue {
  enum class Kind { Boolean, Number, Text };
  Kind kind = Kind::Boolean;
  int64_t number = 0;  // a Boolean holds 0 or 1
  std::u16string text;

  static ItemValue Bool(bool on) { return {Kind::Boolean, on ? 1 : 0, {}}; }
  static ItemValue Number(int64_t n) { return {Kind::Number, n, {}}; }
  static ItemValue Text(std::u16string t) { return {Kind::Text, 0, std::move(t)}; }
  bool operator==(const ItemValue&) const = default;
};

}  // namespace orba::automation
