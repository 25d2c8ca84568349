/*
 * Implements the quote- and bracket-aware scans over script text and the system's single
 * upper-case mapping. Every scanning function feeds characters to an OutsideScanner one at a time
 * and asks outside() before stepping past the current one. An opening quote or bracket is
 * therefore still seen as outside, while its closing partner is seen as inside. Case-insensitive
 * comparison in ReplaceAll and EqualsIgnoreCase goes through UpperChar, which maps one UTF-16 unit
 * to one unit, so compared lengths never change.
 */
#include "engine/common/string_helpers.h"

#include <algorithm>

namespace orba {
namespace {

// Tracks whether the character about to be read lies outside string
// literals and the chosen brackets. A closing bracket without its opening
// one is ignored rather than driving the depth below zero, so one stray ")"
// does not hide the rest of a line.
class OutsideScanner {
 public:
  explicit OutsideScanner(Outside hide) : hide_(hide) {}

  bool outside() const { return !inString_ && parens_ == 0 && brackets_ == 0; }

  void Step(char16_t c) {
    // A quote toggles the literal state even inside hidden brackets, while brackets inside a
    // literal are not counted.
    if (c == u'"') { inString_ = !inString_; return; }
    if (inString_) return;
    if (hide_.parens) {
      if (c == u'(') ++parens_;
      else if (c == u')' && parens_ > 0) --parens_;
    }
    if (hide_.brackets) {
      if (c == u'[') ++brackets_;
      else if (c == u']' && brackets_ > 0) --brackets_;
    }
  }

  void Step(std::u16string_view chars) {
    for (char16_t c : chars) Step(c);
  }

 private:
  Outside hide_;
  bool inString_ = false;
  int parens_ = 0;
  int brackets_ = 0;
};

bool MatchesAt(std::u16string_view text, size_t at, std::u16string_view sub) {
  // Callers guarantee a non-empty `sub` and `at` below text.size(); the first-unit check skips the
  // full compare at most positions.
  return text.size() - at >= sub.size() && text[at] == sub[0] && text.compare(at, sub.size(), sub) == 0;
}

bool MatchesAtIgnoreCase(std::u16string_view text, size_t at, std::u16string_view sub) {
  // Because UpperChar keeps lengths, a tail shorter than `sub` can never match.
  if (text.size() - at < sub.size()) return false;
  for (size_t k = 0; k < sub.size(); ++k)
    if (UpperChar(text[at + k]) != UpperChar(sub[k])) return false;
  return true;
}

// Characters that may continue a member name after ".".
bool IsNameChar(char16_t c) {
  // Non-ASCII characters count as name characters unless IsBlank says otherwise, so names in other
  // scripts are kept whole.
  if (c < 0x80) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'$' ||
           c == u'_' || c == u'@';
  }
  return !IsBlank(c);
}

char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Ranges where upper and lower case alternate: the even code is upper case
// and the odd code its lower-case form.
bool InEvenOddPairs(char16_t c) {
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
  return (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E) ||
         (c >= 0x01B3 && c <= 0x01B6) || (c >= 0x01CD && c <= 0x01DC) ||
         (c >= 0x04C1 && c <= 0x04CE);
}

char16_t UpperNonAscii(char16_t c) {
  if (c < 0x0100) {
    // Below 0x0100 only the range 0x00E0-0x00FE, skipping 0x00F7, shifts down by 0x20; e.g. 0x00E9
    // becomes 0x00C9.
    if ((c >= 0x00E0 && c <= 0x00FE) && c != 0x00F7) return static_cast<char16_t>(c - 0x20);
    if (c == 0x00FF) return 0x0178;
    return c;
  }
  // In even-odd ranges an odd code drops by one, so 0x0101 becomes 0x0100 and 0x0100 stays;
  // odd-even ranges do the reverse, so 0x013A becomes 0x0139.
  if (InEvenOddPairs(c)) return (c & 1) ? static_cast<char16_t>(c - 1) : c;
  if (InOddEvenPairs(c)) return (c & 1) ? c : static_cast<char16_t>(c - 1);
  // The switch runs before the shifted ranges. Otherwise 0x03C2, which lies inside 0x03B1-0x03CB,
  // would become 0x03A2 instead of 0x03A3.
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
    // For example, 0x1F03 becomes 0x1F0B; in the 0x1F10 and 0x1F40 blocks only low nibbles 0-5
    // move, so 0x1F16 stays.
    if (low < 8 && (block == 0x1F00 || block == 0x1F10 || block == 0x1F20 || block == 0x1F30 ||
                    block == 0x1F40 || block == 0x1F60)) {
      if (block == 0x1F10 || block == 0x1F40) {
        if (low < 6) return static_cast<char16_t>(c + 8);
        return c;
      }
      return static_cast<char16_t>(c + 8);
    }
    // In the 0x1F50 block only odd low nibbles move: 0x1F51 becomes 0x1F59, while 0x1F50 stays.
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

std::u16string_view SplitOff(std::u16string_view& text, std::u16string_view delimiters, Outside hide,
                             char16_t& delimiterFound) {
  OutsideScanner scanner(hide);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // The delimiter test comes before Step, so a quote or opening bracket listed as a delimiter is
    // still found. Splitting "a,\"b,c\",d" on "," gives "a", then "\"b,c\"", then "d".
    if (scanner.outside() && delimiters.find(c) != std::u16string_view::npos) {
      delimiterFound = c;
      const std::u16string_view head = text.substr(0, i);
      text.remove_prefix(i + 1);
      return head;
    }
    scanner.Step(c);
  }
  delimiterFound = u'\0';
  const std::u16string_view head = text;
  text = {};
  return head;
}

std::u16string SplitOff(std::u16string& text, std::u16string_view delimiters, Outside hide,
                        char16_t& delimiterFound) {
  std::u16string_view rest = text;
  // The head is copied before erase because the view still points into `text`. The erase then
  // drops the head and its delimiter, exactly the amount the view advanced.
  std::u16string head(SplitOff(rest, delimiters, hide, delimiterFound));
  text.erase(0, text.size() - rest.size());
  return head;
}

std::u16string SplitOff(std::u16string& text, std::u16string_view delimiters, Outside hide) {
  char16_t unused;
  return SplitOff(text, delimiters, hide, unused);
}

int PosOutside(std::u16string_view sub, std::u16string_view text, Outside hide, int nth) {
  // An empty `sub` or an nth below 1 finds nothing.
  if (sub.empty() || nth < 1) return 0;
  OutsideScanner scanner(hide);
  int count = 0;
  size_t i = 0;
  while (i < text.size()) {
    // For example, "," in "a(b,c),d" with {.parens = true} gives 7, since the comma inside the
    // parentheses is hidden.
    if (scanner.outside() && MatchesAt(text, i, sub)) {
      if (++count == nth) return static_cast<int>(i + 1);
      // The whole match is fed to the scanner and skipped, so occurrences never overlap and a
      // quote inside `sub` still updates the literal state.
      scanner.Step(text.substr(i, sub.size()));
      i += sub.size();
      continue;
    }
    scanner.Step(text[i]);
    ++i;
  }
  return 0;
}

int LastPosOutside(std::u16string_view sub, std::u16string_view text, Outside hide) {
  if (sub.empty()) return 0;
  OutsideScanner scanner(hide);
  int last = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Every position is tried while the scanner advances one unit at a time, so matches may
    // overlap: "aa" in "aaa" gives 2.
    if (scanner.outside() && MatchesAt(text, i, sub)) last = static_cast<int>(i + 1);
    scanner.Step(text[i]);
  }
  return last;
}

int CountOutside(char16_t ch, std::u16string_view text, Outside hide) {
  OutsideScanner scanner(hide);
  int count = 0;
  for (char16_t c : text) {
    // The test runs before stepping, so counting u'"' counts only opening quotes: in "\"a\"\"b\""
    // the result is 2.
    if (c == ch && scanner.outside()) ++count;
    scanner.Step(c);
  }
  return count;
}

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to,
                          bool ignoreCase) {
  if (from.empty()) return std::u16string(text);
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  if (!ignoreCase) {
    // Matches are taken left to right without overlap: replacing "aa" in "aaa" by "b" gives "ba".
    for (size_t p; (p = text.find(from, i)) != std::u16string_view::npos; i = p + from.size()) {
      out.append(text.substr(i, p - i));
      out.append(to);
    }
    out.append(text.substr(i));
    return out;
  }
  while (i < text.size()) {
    // Compared unit by unit through UpperChar, so a match always spans from.size() units of
    // `text`.
    if (MatchesAtIgnoreCase(text, i, from)) {
      out.append(to);
      i += from.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

std::u16string ReplaceOutsideQuotes(std::u16string_view text, const std::vector<std::u16string>& patterns,
                                    const std::vector<std::u16string>& replacements) {
  // Only indices present in both vectors take part.
  const size_t usable = std::min(patterns.size(), replacements.size());
  std::u16string out;
  out.reserve(text.size());
  OutsideScanner scanner({});
  size_t i = 0;
  while (i < text.size()) {
    // `best == usable` means no pattern matched here; inside a literal no pattern is even tried.
    size_t best = usable;
    if (scanner.outside()) {
      for (size_t k = 0; k < usable; ++k) {
        const std::u16string& p = patterns[k];
        // The strict > keeps the earlier index when two equally long patterns match. With "<" and
        // "<=", "a<=b" becomes "a", then the replacement of "<=", then "b".
        if (!p.empty() && MatchesAt(text, i, p) && (best == usable || p.size() > patterns[best].size())) best = k;
      }
    }
    if (best == usable) {
      out.push_back(text[i]);
      scanner.Step(text[i]);
      ++i;
      continue;
    }
    const size_t length = patterns[best].size();
    out.append(replacements[best]);
    // The scanner steps over the source text, not the replacement, so the quote state follows the
    // original input.
    scanner.Step(text.substr(i, length));
    i += length;
  }
  return out;
}

std::u16string UpperOutsideQuotes(std::u16string_view text, bool keepMemberNames) {
  std::u16string out(text);
  // Fast path: with no quote and no member names to keep, every ASCII letter is upper-cased in one
  // pass.
  if (!keepMemberNames && text.find(u'"') == std::u16string_view::npos) {
    for (char16_t& c : out) c = AsciiUpper(c);
    return out;
  }
  bool inString = false;
  size_t i = 0;
  while (i < out.size()) {
    const char16_t c = out[i];
    if (c == u'"') {
      inString = !inString;
      ++i;
    } else if (inString) {
      ++i;
    } else if (keepMemberNames && c == u'.') {
      // `i` now points past the dot; a following name is skipped whole, so "a.Name.x" becomes
      // "A.Name.x".
      ++i;
      // A member name keeps its case; a digit here starts a number instead.
      if (i < out.size() && IsNameChar(out[i]) && !(out[i] >= u'0' && out[i] <= u'9')) {
        while (i < out.size() && IsNameChar(out[i])) ++i;
      }
    } else {
      // AsciiUpper touches only a-z, so non-ASCII letters outside literals keep their case here.
      out[i] = AsciiUpper(c);
      ++i;
    }
  }
  return out;
}

std::u16string_view TrimBlanksView(std::u16string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  // An all-blank text yields an empty view.
  return text.substr(begin, end - begin);
}

std::u16string TrimBlanks(std::u16string_view text) { return std::u16string(TrimBlanksView(text)); }

char16_t UpperChar(char16_t c) {
  // ASCII goes straight to AsciiUpper; everything else goes through the range tables.
  if (c < 0x80) return AsciiUpper(c);
  return UpperNonAscii(c);
}

std::u16string UpperCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = UpperChar(c);
  return out;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  // The sizes must match first; MatchesAtIgnoreCase alone would also accept `b` as a prefix of
  // `a`.
  return a.size() == b.size() && MatchesAtIgnoreCase(a, 0, b);
}

}  // namespace orba
