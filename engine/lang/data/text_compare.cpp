/*
 * Folds case and orders texts through UpperChar alone, one UTF-16 code unit at a time, so results
 * do not depend on the locale; CompareTextsLocale adds a case tie-break to the upper-case order.
 */
#include "engine/lang/data/text_compare.h"

#include "engine/common/string_helpers.h"

namespace orba::lang {

bool UpperCaseInPlace(std::u16string& text) {
  bool changed = false;
  for (char16_t& c : text) {
    const char16_t u = UpperChar(c);
    if (u != c) {
      c = u;
      changed = true;
    }
  }
  return changed;
}

bool IsUpperCaseText(std::u16string_view text) {
  for (char16_t c : text)
    if (UpperChar(c) != c) return false;
  return true;
}

int CompareTextsOrdinal(std::u16string_view a, std::u16string_view b) {
  const int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CompareTextsUpper(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t ua = UpperChar(a[i]);
    const char16_t ub = UpperChar(b[i]);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // A prefix sorts first: "ab" before "ABC".
  return a.size() < b.size() ? -1 : 1;
}

int CompareTextsLocale(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t ua = UpperChar(a[i]);
    const char16_t ub = UpperChar(b[i]);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Equal without regard to case: the first difference decides, lower case first.
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) {
      const bool aIsUpper = UpperChar(a[i]) == a[i];
      // Equal in upper case means that at the first differing unit one side is a lower form: "a"
      // against "A" gives -1, since UpperChar changes "a".
      return aIsUpper ? 1 : -1;
    }
  }
  return 0;
}

}  // namespace orba::lang
