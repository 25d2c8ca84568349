/*
 * Keeps hot-key entries in a vector whose indices are the identifiers used for registration.
 * Entries are appended by EntryFor and are only removed all at once by Clear, so an index stays
 * with its key and modifier pair until then. At checks bounds, while UsingKey and InUse scan for
 * entries whose function is set.
 */
#include "engine/builtins/threads/hotkey_table.h"

namespace orba::builtins {
namespace {

// The modifier sets of the hot-key registration (the MOD_ constants).
constexpr int kModAlt = 1;
constexpr int kModControl = 2;
constexpr int kModShift = 4;
constexpr int kModWin = 8;

}  // namespace

// Left and right variants map to the same flag as the generic key, since the registration's
// modifier flags do not tell sides apart.
int ModifierOfKey(int key) {
  switch (key) {
    case 0x10: case 0xA0: case 0xA1: return kModShift;    // VK_SHIFT, VK_LSHIFT, VK_RSHIFT
    case 0x11: case 0xA2: case 0xA3: return kModControl;  // VK_CONTROL, VK_LCONTROL, VK_RCONTROL
    case 0x12: case 0xA4: case 0xA5: return kModAlt;      // VK_MENU, VK_LMENU, VK_RMENU
    case 0x5B: case 0x5C: return kModWin;                 // VK_LWIN, VK_RWIN
    default: return 0;
  }
}

int HotKeyTable::EntryFor(int key, int modifiers, bool& existed) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    // The modifier set must match exactly: 'A' with control and 'A' with control and shift are two
    // entries.
    if (entries_[i].key == key && entries_[i].modifiers == modifiers) {
      existed = true;
      return static_cast<int>(i);
    }
  }
  existed = false;
  // A new entry starts free, with an empty function and module.
  entries_.push_back(HotKeyEntry{key, modifiers, {}, {}});
  return static_cast<int>(entries_.size()) - 1;
}

HotKeyEntry* HotKeyTable::At(int index) {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return nullptr;
  return &entries_[static_cast<size_t>(index)];
}

std::vector<int> HotKeyTable::UsingKey(int key) const {
  std::vector<int> found;
  const int modifier = ModifierOfKey(key);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const HotKeyEntry& e = entries_[i];
    if (e.function.empty()) continue;
    // Pressing 0xA2 returns every entry in use with key 0xA2 and every one whose modifiers contain
    // kModControl (2); free entries are skipped.
    if (e.key == key || (modifier != 0 && (e.modifiers & modifier) != 0)) found.push_back(static_cast<int>(i));
  }
  return found;
}

std::vector<int> HotKeyTable::InUse() const {
  std::vector<int> found;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i].function.empty()) found.push_back(static_cast<int>(i));
  return found;
}

}  // namespace orba::builtins
