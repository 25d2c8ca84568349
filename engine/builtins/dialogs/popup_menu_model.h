// POPUPMENU's items as a menu tree: "{" at the start of an item puts it in
// a submenu of the item before it, each "}" at its end closes one level
// after it (at most 15 levels; braces that open nothing or close nothing
// are dropped). Items are numbered in the order written, submenu owners
// included, and each gets an access key of its own within its menu.
#pragma once

#include <string>
#include <vector>

namespace orba::builtins::dialogs {

inline constexpr int kMaxMenuLevels = 15;

struct MenuEntry {
  std::u16string caption;  // escapes expanded, "&" marks its access key ("&&" a plain "&")
  int parent = -1;         // index of the entry whose submenu holds it; -1 for the top menu
  bool ownsSubmenu = false;
};

// Entry i is item number i.
std::vector<MenuEntry> BuildMenuEntries(const std::vector<std::u16string>& items);

}  // namespace orba::builtins::dialogs
