/*
 * Finds and splits positions in text while skipping string literals and, if asked, parenthesised
 * or bracketed parts. All of this goes through one walker, Walk, which each public function drives
 * with its own visitor. The flags choose which of quotes, parentheses and brackets count.
 */
#include "engine/lang/text_scan.h"

namespace orba::lang {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000'; }

// Walks the text, tracking string literals and nesting; calls visit(i)
// for every position at depth 0 outside strings until visit returns true.
template <typename Visit>
size_t Walk(std::u16string_view text, unsigned flags, Visit visit) {
  bool inString = false;
  int parens = 0;
  int brackets = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // The quote itself is never visited. Without kOutsideQuotes, quotes are ordinary characters.
    if ((flags & kOutsideQuotes) && c == u'"') {
      inString = !inString;
      continue;
    }
    if (inString) continue;
    // This runs before the counters change, so an opening "(" at depth 0 is itself visited, while
    // its matching ")" is not.
    if (parens == 0 && brackets == 0 && visit(i)) return i;
    // A stray ")" or "]" at depth 0 is ignored rather than driving the count negative.
    if (flags & kOutsideParens) {
      if (c == u'(') ++parens;
      else if (c == u')' && parens > 0) --parens;
    }
    if (flags & kOutsideBrackets) {
      if (c == u'[') ++brackets;
      else if (c == u']' && brackets > 0) --brackets;
    }
  }
  return std::u16string_view::npos;
}

}  // namespace

std::u16string_view TrimBlanksView(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

size_t FindOutside(std::u16string_view text, char16_t ch, unsigned flags) {
  return Walk(text, flags, [&](size_t i) { return text[i] == ch; });
}

size_t FindOutside(std::u16string_view text, std::u16string_view word, unsigned flags) {
  // An empty word matches at once, at position 0.
  if (word.empty()) return 0;
  return Walk(text, flags, [&](size_t i) { return text.substr(i, word.size()) == word; });
}

std::vector<std::u16string_view> SplitOutside(std::u16string_view text, char16_t separator, unsigned flags) {
  std::vector<std::u16string_view> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  // The visitor always returns false, so the walk covers the whole text: "f(a,b),c" with
  // kOutsideParens gives "f(a,b)" and "c".
  Walk(text, flags, [&](size_t i) {
    if (text[i] == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
    return false;
  });
  // The tail after the last separator is always added, so n separators give n + 1 parts.
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace orba::lang
