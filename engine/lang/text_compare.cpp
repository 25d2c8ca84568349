/*
 * Upper-cases UTF-16 code units through an ASCII fast path, alternating pair ranges, single
 * exceptions and fixed offset ranges, and builds every comparison here on UpperCaseChar. A change
 * to that mapping therefore moves the upper-casing, the upper-case test and both case-blind
 * comparisons together. CompareTextsLocale adds a case tie-break on top, and CompareTextsOrdinal
 * ignores case.
 */
#include "engine/lang/text_compare.h"

namespace orba::lang {

namespace {

// Ranges where upper and lower case alternate: the even code is upper case
// and the odd code its lower-case form.
bool InEvenOddPairs(char16_t c) {
  // For example, 0x0101 gives 0x0100, and 0x0100 stays as it is.
  return (c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) ||
         (c >= 0x014A && c <= 0x0177) || (c >= 0x0182 && c <= 0x0185) ||
         (c >= 0x01A0 && c <= 0x01A5) || (c >= 0x01DE && c <= 0x01EF) ||
         (c >= 0x01F8 && c <= 0x021F) || (c >= 0x0222 && c <= 0x0233) ||
         (c >= 0x0246 && c <= 0x024F) || (c >= 0x03D8 && c <= 0x03EF) ||
         (c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) ||
         (c >= 0x04D0 && c <= 0x052F) || (c >= 0x1E00 && c <= 0x1E95) ||
         (c >= 0x1EA0 && c <= 0x1EFF) || (c >= 0x2C80 && c <= 0x2CE3) ||
         (c >= 0xA640 && c <= 0xA66D) || (c >= 0xA680 && c <= 0xA69B) ||
         (c >= 0xA722 && c <= 0xA72F) || (c >= 0xA732 && c <= 0xA76F) ||
         (c >= 0xA77E && c <= 0xA787) || (c >= 0xA790 && c <= 0xA793) ||
         (c >= 0xA796 && c <= 0xA7A9);
}

// Ranges where the odd code is upper case and the next even code lower case.
bool InOddEvenPairs(char16_t c) {
  // For example, 0x013A gives 0x0139, and 0x0139 stays as it is.
  return (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E) ||
         (c >= 0x01B3 && c <= 0x01B6) || (c >= 0x01CD && c <= 0x01DC) ||
         (c >= 0x04C1 && c <= 0x04CE);
}

char16_t UpperNonAscii(char16_t c) {
  if (c < 0x0100) {
    // Lower forms sit 0x20 above their upper forms here: 0x00E9 gives 0x00C9, and 0x00F7 stays as
    // it is.
    if ((c >= 0x00E0 && c <= 0x00FE) && c != 0x00F7) return static_cast<char16_t>(c - 0x20);
    if (c == 0x00FF) return 0x0178;
    return c;
  }
  // The pair ranges are tested first, so a code inside them never reaches the exceptions or the
  // offset ranges below.
  if (InEvenOddPairs(c)) return (c & 1) ? static_cast<char16_t>(c - 1) : c;
  if (InOddEvenPairs(c)) return (c & 1) ? c : static_cast<char16_t>(c - 1);
  // These are single codes whose upper form lies at no regular distance; any code not listed falls
  // through to the offset ranges.
  switch (c) {
    case 0x0131: return 0x0049;  // dotless i
    case 0x017F: return 0x0053;  // long s
    case 0x0180: return 0x0243;
    case 0x0188: return 0x0187;
    case 0x018C: return 0x018B;
    case 0x0192: return 0x0191;
    case 0x0199: return 0x0198;
    case 0x01A8: return 0x01A7;
    case 0x01AD: return 0x01AC;
    case 0x01B0: return 0x01AF;
    case 0x01B9: return 0x01B8;
    case 0x01BD: return 0x01BC;
    case 0x01C6: return 0x01C4;
    case 0x01C9: return 0x01C7;
    case 0x01CC: return 0x01CA;
    case 0x01F3: return 0x01F1;
    case 0x01F5: return 0x01F4;
    case 0x03AC: return 0x0386;
    case 0x03C2: return 0x03A3;  // final sigma
    case 0x03CC: return 0x038C;
    case 0x04CF: return 0x04C0;
    default: break;
  }
  // Each range subtracts a fixed distance: 0x03B1 minus 0x20 gives 0x0391. A code in no range
  // comes back unchanged.
  if (c >= 0x03AD && c <= 0x03AF) return static_cast<char16_t>(c - 0x25);
  if (c >= 0x03B1 && c <= 0x03CB) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x03CD && c <= 0x03CE) return static_cast<char16_t>(c - 0x3F);
  if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 0x50);
  if (c >= 0x0561 && c <= 0x0586) return static_cast<char16_t>(c - 0x30);
  if (c >= 0x1F00 && c <= 0x1FFF) {
    // Greek extended: lower forms sit 8 below their upper forms in blocks.
    const char16_t low = c & 0x0F;
    const char16_t block = c & 0xFFF0;
    // In these blocks the first eight codes are lower forms 8 below their upper forms: 0x1F00
    // gives 0x1F08, while low 8 to 15 stay as they are.
    if (low < 8 && (block == 0x1F00 || block == 0x1F10 || block == 0x1F20 || block == 0x1F30 ||
                    block == 0x1F40 || block == 0x1F60)) {
      // These two blocks map only low 0 to 5.
      if (block == 0x1F10 || block == 0x1F40) {
        if (low < 6) return static_cast<char16_t>(c + 8);
        return c;
      }
      return static_cast<char16_t>(c + 8);
    }
    // Only the odd codes map here: 0x1F51 gives 0x1F59.
    if (block == 0x1F50 && low < 8 && (low & 1)) return static_cast<char16_t>(c + 8);
    return c;
  }
  if (c >= 0x2170 && c <= 0x217F) return static_cast<char16_t>(c - 0x10);  // roman numerals
  if (c >= 0x24D0 && c <= 0x24E9) return static_cast<char16_t>(c - 0x1A);  // circled letters
  if (c >= 0x2C30 && c <= 0x2C5F) return static_cast<char16_t>(c - 0x30);  // Glagolitic
  if (c >= 0x2D00 && c <= 0x2D25) return static_cast<char16_t>(c - 0x1C60);  // Georgian
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);  // full-width a-z
  return c;
}

}  // namespace

char16_t UpperCaseChar(char16_t c) {
  // Below 0x80, only a to z change.
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  return UpperNonAscii(c);
}

bool UpperCaseInPlace(std::u16string& text) {
  bool changed = false;
  for (char16_t& c : text) {
    const char16_t u = UpperCaseChar(c);
    if (u != c) {
      c = u;
      changed = true;
    }
  }
  return changed;
}

std::u16string UpperCaseText(std::u16string_view text) {
  std::u16string result(text);
  UpperCaseInPlace(result);
  return result;
}

bool IsUpperCaseText(std::u16string_view text) {
  for (char16_t c : text)
    if (UpperCaseChar(c) != c) return false;
  return true;
}

int CompareTextsOrdinal(std::u16string_view a, std::u16string_view b) {
  const int r = a.compare(b);
  // Clamps the sign of compare to exactly -1, 0 or 1.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CompareTextsUpper(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t ua = UpperCaseChar(a[i]);
    const char16_t ub = UpperCaseChar(b[i]);
    // Compares the upper-cased units without copying: "abc" against "ABD" differ at index 2, and C
    // < D gives -1.
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // One text is a case-blind prefix of the other, so the shorter sorts first: "ab" comes before
  // "ABC".
  return a.size() < b.size() ? -1 : 1;
}

int CompareTextsLocale(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t ua = UpperCaseChar(a[i]);
    const char16_t ub = UpperCaseChar(b[i]);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  // Length decides before case does, so "Ab" sorts before "abc".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Equal without regard to case: the first difference decides, lower case first.
  for (size_t i = 0; i < n; ++i) {
    // This is reached only for texts of equal length and equal upper form, so the differing pair
    // is one letter in two cases: "a" against "A" gives -1, and "bA" against "ba" gives 1.
    if (a[i] != b[i]) {
      const bool aIsUpper = UpperCaseChar(a[i]) == a[i];
      return aIsUpper ? 1 : -1;
    }
  }
  return 0;
}

}  // namespace orba::lang
