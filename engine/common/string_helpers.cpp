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
  return text.size() - at >= sub.size() && text[at] == sub[0] && text.compare(at, sub.size(), sub) == 0;
}

bool MatchesAtIgnoreCase(std::u16string_view text, size_t at, std::u16string_view sub) {
  if (text.size() - at < sub.size()) return false;
  for (size_t k = 0; k < sub.size(); ++k)
    if (UpperChar(text[at + k]) != UpperChar(sub[k])) return false;
  return true;
}

// Characters that may continue a member name after ".".
bool IsNameChar(char16_t c) {
  if (c < 0x80) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'$' ||
           c == u'_' || c == u'@';
  }
  return !IsBlank(c);
}

char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

}  // namespace

std::u16string_view SplitOff(std::u16string_view& text, std::u16string_view delimiters, Outside hide,
                             char16_t& delimiterFound) {
  OutsideScanner scanner(hide);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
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
  std::u16string head(SplitOff(rest, delimiters, hide, delimiterFound));
  text.erase(0, text.size() - rest.size());
  return head;
}

std::u16string SplitOff(std::u16string& text, std::u16string_view delimiters, Outside hide) {
  char16_t unused;
  return SplitOff(text, delimiters, hide, unused);
}

int PosOutside(std::u16string_view sub, std::u16string_view text, Outside hide, int nth) {
  if (sub.empty() || nth < 1) return 0;
  OutsideScanner scanner(hide);
  int count = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (scanner.outside() && MatchesAt(text, i, sub)) {
      if (++count == nth) return static_cast<int>(i + 1);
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
    if (scanner.outside() && MatchesAt(text, i, sub)) last = static_cast<int>(i + 1);
    scanner.Step(text[i]);
  }
  return last;
}

int CountOutside(char16_t ch, std::u16string_view text, Outside hide) {
  OutsideScanner scanner(hide);
  int count = 0;
  for (char16_t c : text) {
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
    for (size_t p; (p = text.find(from, i)) != std::u16string_view::npos; i = p + from.size()) {
      out.append(text.substr(i, p - i));
      out.append(to);
    }
    out.append(text.substr(i));
    return out;
  }
  while (i < text.size()) {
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
  const size_t usable = std::min(patterns.size(), replacements.size());
  std::u16string out;
  out.reserve(text.size());
  OutsideScanner scanner({});
  size_t i = 0;
  while (i < text.size()) {
    size_t best = usable;
    if (scanner.outside()) {
      for (size_t k = 0; k < usable; ++k) {
        const std::u16string& p = patterns[k];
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
    scanner.Step(text.substr(i, length));
    i += length;
  }
  return out;
}

std::u16string UpperOutsideQuotes(std::u16string_view text, bool keepMemberNames) {
  std::u16string out(text);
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
      ++i;
      // A member name keeps its case; a digit here starts a number instead.
      if (i < out.size() && IsNameChar(out[i]) && !(out[i] >= u'0' && out[i] <= u'9')) {
        while (i < out.size() && IsNameChar(out[i])) ++i;
      }
    } else {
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
  return text.substr(begin, end - begin);
}

std::u16string TrimBlanks(std::u16string_view text) { return std::u16string(TrimBlanksView(text)); }

char16_t UpperChar(char16_t c) {
  if (c < 0x80) return AsciiUpper(c);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);  // Latin-1
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A: pairs of upper and lower
    const bool evenUpper = (c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (evenUpper && (c & 1)) return static_cast<char16_t>(c - 1);
    if (oddUpper && !(c & 1)) return static_cast<char16_t>(c - 1);
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? char16_t{0x3A3} : static_cast<char16_t>(c - 0x20);  // Greek
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);                             // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);  // full-width a-z
  return c;
}

std::u16string UpperCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = UpperChar(c);
  return out;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && MatchesAtIgnoreCase(a, 0, b);
}

}  // namespace orba
