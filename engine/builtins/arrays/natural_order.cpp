#include "engine/builtins/arrays/natural_order.h"

#include "engine/common/string_helpers.h"
#include "engine/lang/data/text_compare.h"

namespace orba::builtins {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsLetterOrOther(char16_t c) {
  if (c >= 0x80) return true;  // letters of other scripts and the like
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Punctuation and blanks first, then digits, then letters.
int CharacterClass(char16_t c) {
  if (IsDigit(c)) return 1;
  if (IsLetterOrOther(c)) return 2;
  return 0;
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

int CompareNatural(std::u16string_view a, std::u16string_view b) {
  size_t i = 0, j = 0;
  int zerosTieBreak = 0;  // fewer leading zeros first, decided at the end
  while (i < a.size() && j < b.size()) {
    const char16_t x = a[i];
    const char16_t y = b[j];
    if (IsDigit(x) && IsDigit(y)) {
      // Compare the digit runs by value: skip leading zeros, then the
      // longer run is larger, then digit by digit.
      size_t si = i, sj = j;
      while (si < a.size() && a[si] == u'0') ++si;
      while (sj < b.size() && b[sj] == u'0') ++sj;
      size_t ei = si, ej = sj;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      const size_t lengthA = ei - si, lengthB = ej - sj;
      if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
      for (size_t k = 0; k < lengthA; ++k) {
        if (a[si + k] != b[sj + k]) return a[si + k] < b[sj + k] ? -1 : 1;
      }
      if (zerosTieBreak == 0 && (si - i) != (sj - j)) zerosTieBreak = (si - i) < (sj - j) ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    const int classX = CharacterClass(x), classY = CharacterClass(y);
    if (classX != classY) return classX < classY ? -1 : 1;
    const char16_t ux = UpperChar(x), uy = UpperChar(y);
    if (ux != uy) return ux < uy ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;   // b is a prefix of a
  if (j < b.size()) return -1;  // a is a prefix of b
  if (zerosTieBreak != 0) return zerosTieBreak;
  return Sign(lang::CompareTextsLocale(a, b));
}

}  // namespace orba::builtins
