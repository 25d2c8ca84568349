#include "engine/builtins/dialogs/popup_menu_model.h"

#include <map>
#include <set>

#include "engine/common/string_helpers.h"
#include "engine/lang/run/expression_ops.h"

namespace orba::builtins::dialogs {
namespace {

bool CanBeAccessKey(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c > 0x7F;
}

// Marks the first character of `text` that no sibling uses yet as its
// access key; every "&" of the text itself is doubled.
std::u16string WithAccessKey(const std::u16string& text, std::set<std::u16string>& used) {
  std::u16string out;
  bool marked = false;
  for (char16_t c : text) {
    if (c == u'&') {
      out += u"&&";
      continue;
    }
    if (!marked && CanBeAccessKey(c) && c != u'\t' && !(c >= 0xD800 && c <= 0xDFFF)) {
      const std::u16string key = UpperCase(std::u16string(1, c));
      if (used.insert(key).second) {
        out += u'&';
        marked = true;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace

std::vector<MenuEntry> BuildMenuEntries(const std::vector<std::u16string>& items) {
  std::vector<MenuEntry> entries;
  std::vector<int> parents;  // the open submenus, innermost last
  for (const std::u16string& item : items) {
    std::u16string text = lang::ExpandEscapes(item, false);
    if (!text.empty() && text.front() == u'{') {
      text.erase(0, 1);
      if (!entries.empty() && static_cast<int>(parents.size()) < kMaxMenuLevels) {
        const int owner = static_cast<int>(entries.size()) - 1;
        entries[static_cast<size_t>(owner)].ownsSubmenu = true;
        parents.push_back(owner);
      }
    }
    int closes = 0;
    while (!text.empty() && text.back() == u'}') {
      text.pop_back();
      ++closes;
    }
    MenuEntry entry;
    entry.caption = std::move(text);
    entry.parent = parents.empty() ? -1 : parents.back();
    entries.push_back(std::move(entry));
    for (; closes > 0 && !parents.empty(); --closes) parents.pop_back();
  }
  // Access keys per menu, in the order the items are written.
  std::map<int, std::set<std::u16string>> usedKeys;
  for (MenuEntry& entry : entries) entry.caption = WithAccessKey(entry.caption, usedKeys[entry.parent]);
  return entries;
}

}  // namespace orba::builtins::dialogs
