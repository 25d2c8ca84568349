// SETHOTKEY's table: one entry per key and modifier set, its index being
// the identifier the hot key is registered with. An entry whose function
// is empty is free (its key is not registered).
#pragma once

#include <string>
#include <vector>

namespace orba::builtins {

struct HotKeyEntry {
  int key = 0;
  int modifiers = 0;
  std::u16string function;  // full name ("MODULE.F" or "F"); empty: free
  std::u16string module;    // the module the function runs in
};

class HotKeyTable {
 public:
  // The entry of (key, modifiers): the existing one, or a new one at the
  // end. `existed` tells which.
  int EntryFor(int key, int modifiers, bool& existed);
  // Null outside the table.
  HotKeyEntry* At(int index);
  // The entries in use whose registration a real press of `key` must set
  // aside: the key itself, or a modifier key (either side) of one they use.
  std::vector<int> UsingKey(int key) const;
  // The entries in use.
  std::vector<int> InUse() const;
  void Clear() { entries_.clear(); }

 private:
  std::vector<HotKeyEntry> entries_;
};

// The MOD_ flag a modifier key stands for (MOD_SHIFT for VK_SHIFT, VK_LSHIFT
// and VK_RSHIFT, ...); 0 for other keys.
int ModifierOfKey(int key);

}  // namespace orba::builtins
