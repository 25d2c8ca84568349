/*
 * Turns the visible names of control items into a form that can be compared, matches them against
 * a script's search text, and splits backslash item paths into parts. The functions are
 * independent and share no state.
 */
#include "engine/automation/controls/item_names.h"

#include "engine/automation/window_text.h"

namespace orba::automation {
namespace {

// Control characters, the space and the ideographic space U+3000.
bool IsBlank(char16_t c) { return c <= u' ' || c == u'\u3000'; }

// A trailing "(&X)", "(_X)" or "(X)": its length, else 0.
size_t AcceleratorLength(std::u16string_view text) {
  const size_t n = text.size();
  if (n < 3 || text[n - 1] != u')') return 0;
  if (text[n - 3] == u'(') return 3;
  if (n >= 4 && text[n - 4] == u'(' && (text[n - 3] == u'&' || text[n - 3] == u'_')) return 4;
  return 0;
}

bool Contains(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != std::u16string_view::npos;
}

}  // namespace

std::u16string NormaliseItemName(std::u16string_view text) {
  // For example, "&Save As...\tCtrl+S" is cut at the tab, then loses its dots and its "&", which
  // gives "Save As".
  std::u16string name = Trim(text.substr(0, text.find(u'\t')));
  if (name.size() > 2) {
    while (!name.empty() && (name.back() == u':' || name.back() == u'.' || IsBlank(name.back()))) name.pop_back();
  }
  if (name.size() > 3) name.resize(name.size() - AcceleratorLength(name));
  std::u16string out;
  out.reserve(name.size());
  for (char16_t c : name)
    if (c != u'&') out.push_back(c);
  return Trim(out);
}

bool MatchItemName(std::u16string_view candidate, std::u16string_view search, bool partial) {
  const std::u16string name = Upper(candidate), wanted = Upper(search);
  auto matches = [partial](const std::u16string& c, const std::u16string& s) {
    if (c == s) return true;
    if (!partial) return Trim(c) == s;
    return s.empty() || Contains(c, s);
  };
  return matches(name, wanted) || matches(HalfWidth(name), HalfWidth(wanted));
}

std::vector<std::u16string> SplitItemPath(std::u16string_view text) {
  std::vector<std::u16string> parts;
  std::u16string part;
  auto finish = [&] {
    if (!part.empty() && parts.size() < kMaxPathParts) parts.push_back(part);
    part.clear();
  };
  // For example, A\\B\C gives "A\B" and "C"; a leading or trailing single backslash adds no empty
  // part.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\\') {
      part.push_back(text[i]);
    } else if (i + 1 < text.size() && text[i + 1] == u'\\') {
      part.push_back(u'\\');
      ++i;
    } else {
      finish();
    }
  }
  finish();
  return parts;
}

bool PathIsAnchored(std::u16string_view text) {
  // \A is anchored, while \\A, an escaped backslash, is not.
  return !text.empty() && text[0] == u'\\' && (text.size() < 2 || text[1] != u'\\');
}

}  // namespace orba::automation
