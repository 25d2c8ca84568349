/*
 * Searches UTF-16 and byte texts by matching on folded copies (Fold) and then cutting or counting
 * results in the original text. Offsets found in the folded copy are used directly in the
 * original, so folding must keep every unit in its place. A negative occurrence number reverses
 * both the haystack and the pattern, searches forward with the shared helpers (NthOccurrence,
 * ForwardBetween), and maps the found range back to the unreversed text. CutToken scans by hand
 * for delimiters, honouring double quotes.
 */
#include "engine/builtins/text/text_search.h"

#include <algorithm>

namespace orba::builtins::text {

namespace {

// The 0-based unit offset of the n-th (n >= 1) overlapping occurrence, or
// npos: after each match the search goes on one unit after its start.
template <typename String>
size_t NthOccurrence(const String& haystack, const String& needle, uint64_t n) {
  size_t at = haystack.find(needle);
  // Each later search starts one unit after the previous start, so matches may overlap: in "aaaa"
  // with "aa", n=1 gives 0, n=2 gives 1, n=3 gives 2 and n=4 gives npos.
  for (uint64_t k = 2; k <= n && at != String::npos; ++k) at = haystack.find(needle, at + 1);
  return at;
}

uint64_t Magnitude(int64_t n) {
  // Written as -(n+1)+1 so that INT64_MIN maps to 2^63 without overflowing; for example, n=-3
  // gives 2+1=3.
  return n < 0 ? static_cast<uint64_t>(-(n + 1)) + 1 : static_cast<uint64_t>(n);
}

}  // namespace

int64_t FindOccurrence(std::u16string_view needle, std::u16string_view text, int64_t n, Folding folding) {
  // The length check uses the unfolded sizes and runs before any copying.
  if (needle.empty() || needle.size() > text.size()) return 0;
  std::u16string haystack = Fold(text, folding);
  std::u16string pattern = Fold(needle, folding);
  const bool fromEnd = n < 0;
  if (fromEnd) {
    haystack = ReverseCharacters(haystack);
    pattern = ReverseCharacters(pattern);
  }
  // An n of 0 has magnitude 0, which is raised to 1, so it finds the first occurrence like n=1.
  const size_t at = NthOccurrence(haystack, pattern, std::max<uint64_t>(Magnitude(n), 1));
  if (at == std::u16string::npos) return 0;
  // A match at [at, at+len) in the reversed text is [size-at-len, size-at) in the original: for
  // "abcab" and "ab" with n=-1, the reversed "bacba" matches "ba" at 0, so the offset is 5-0-2=3.
  const size_t offset = fromEnd ? haystack.size() - at - pattern.size() : at;
  // The unit offset is turned into a character index through CharacterIndexOfUnit, then made
  // 1-based so that 0 can mean "not found".
  return static_cast<int64_t>(CharacterIndexOfUnit(text, offset)) + 1;
}

int64_t FindByteOccurrence(std::string_view needle, std::string_view text, int64_t n) {
  if (needle.empty() || needle.size() > text.size()) return 0;
  std::string haystack(text);
  std::string pattern(needle);
  const bool fromEnd = n < 0;
  if (fromEnd) {
    std::reverse(haystack.begin(), haystack.end());
    std::reverse(pattern.begin(), pattern.end());
  }
  const size_t at = NthOccurrence(haystack, pattern, std::max<uint64_t>(Magnitude(n), 1));
  if (at == std::string::npos) return 0;
  const size_t offset = fromEnd ? haystack.size() - at - pattern.size() : at;
  // Byte texts need no character mapping: the byte offset plus one is the result.
  return static_cast<int64_t>(offset) + 1;
}

std::u16string ReplaceOccurrences(std::u16string_view text, std::u16string_view from, std::u16string_view to,
                                  Folding folding) {
  // An empty pattern would match at the same place forever, so the text is returned unchanged.
  if (from.empty()) return std::u16string(text);
  const std::u16string haystack = Fold(text, folding);
  const std::u16string pattern = Fold(from, folding);
  std::u16string out;
  size_t done = 0;
  // Searching resumes at the end of the last match, so matches never overlap: "aaa" with "aa"
  // replaced by "b" gives "ba".
  for (size_t at = haystack.find(pattern); at != std::u16string::npos; at = haystack.find(pattern, done)) {
    // Pieces are copied from the original text, not from the folded copy, so the letter case
    // outside the matches is kept.
    out.append(text.substr(done, at - done));
    out.append(to);
    done = at + pattern.size();
  }
  out.append(text.substr(done));
  return out;
}

namespace {

// [begin, end) of the text between the markers, in units of `haystack`.
struct Range {
  size_t begin = 0;
  size_t end = 0;
};

// Finds the n-th pair by repeating one round n times; each round sets searchFrom for the next
// round's `from`.
std::optional<Range> ForwardBetween(const std::u16string& haystack, const std::u16string& from,
                                    const std::u16string& to, uint64_t n, bool nested) {
  size_t searchFrom = 0;
  Range range;
  for (uint64_t k = 1; k <= n; ++k) {
    // An empty `from` is a marker before the text: found once, at its start.
    if (from.empty()) {
      if (k > 1) return std::nullopt;
      range.begin = 0;
    } else {
      // When `to` is empty and not nested, searchFrom is size+1, so a second round ends here with
      // no value.
      if (searchFrom > haystack.size()) return std::nullopt;
      const size_t at = haystack.find(from, searchFrom);
      if (at == std::u16string::npos) return std::nullopt;
      range.begin = at + from.size();
    }
    // An empty `to` is a marker after the text.
    size_t toEnd;
    if (to.empty()) {
      range.end = haystack.size();
      toEnd = haystack.size() + 1;  // past the marker: no further `from`
    } else {
      // `to` is looked for from the end of `from`, so it may follow `from` directly and then gives
      // an empty range.
      const size_t at = haystack.find(to, range.begin);
      if (at == std::u16string::npos) return std::nullopt;
      range.end = at;
      toEnd = at + to.size();
    }
    // For "((a)b)" with "(" and ")": round 1 gives [1,3) "(a". With nested, round 2 restarts at 1
    // and gives "a". Without it, round 2 starts at 4, finds no "(", and gives no value.
    searchFrom = nested ? range.begin : toEnd;
  }
  return range;
}

}  // namespace

std::optional<std::u16string> TextBetween(std::u16string_view text, std::u16string_view from,
                                          std::u16string_view to, int64_t n, bool nested, Folding folding) {
  std::u16string haystack = Fold(text, folding);
  std::u16string start = Fold(from, folding);
  std::u16string stop = Fold(to, folding);
  const bool fromEnd = n < 0;
  if (fromEnd) {
    // Searching backwards is searching the reversed text, where the end
    // marker comes first.
    haystack = ReverseCharacters(haystack);
    // In the reversed text the reversed `to` comes first, so it becomes the start marker and the
    // reversed `from` the stop marker.
    std::u16string reversedStart = ReverseCharacters(stop);
    stop = ReverseCharacters(start);
    start = std::move(reversedStart);
  }
  const std::optional<Range> range = ForwardBetween(haystack, start, stop, std::max<uint64_t>(Magnitude(n), 1), nested);
  if (!range) return std::nullopt;
  size_t begin = range->begin;
  size_t end = range->end;
  if (fromEnd) {
    // A reversed range [b, e) is [size-e, size-b) in the original text.
    begin = haystack.size() - range->end;
    end = haystack.size() - range->begin;
  }
  // The result is cut from the original text, so its case is kept.
  return std::u16string(text.substr(begin, end - begin));
}

// Only the first token is cut; the caller stores `rest` and calls again for the next one.
TokenCut CutToken(std::u16string_view source, std::u16string_view delimiters, bool merge, bool quotes) {
  TokenCut cut;
  const auto isDelimiter = [delimiters](char16_t c) { return delimiters.find(c) != std::u16string_view::npos; };
  size_t start = 0;
  for (;;) {
    bool inQuotes = false;
    size_t at = start;
    for (; at < source.size(); ++at) {
      const char16_t c = source[at];
      // A double quote only toggles the in-quotes state and stays in the token; while inside
      // quotes, delimiters are ignored.
      if (quotes && c == u'"') inQuotes = !inQuotes;
      else if (!inQuotes && isDelimiter(c)) break;
    }
    // With no delimiter left, everything from `start` is the token and `rest` stays empty with
    // delimiterFound false; with merge and only delimiters, the token is empty.
    if (at >= source.size()) {
      cut.token.assign(source.substr(start));
      return cut;
    }
    // With merge, a delimiter at the token's start is skipped, so ",,a,b" gives the token "a".
    if (merge && at == start) {
      start = at + 1;
      continue;
    }
    cut.token.assign(source.substr(start, at - start));
    cut.delimiterFound = true;
    size_t restStart = at + 1;
    if (merge) {
      // Extra delimiters after the cut are dropped, so ",,a,,b" leaves "b" as the rest; with
      // quotes, a double quote stops the dropping even if it is a delimiter.
      while (restStart < source.size() && isDelimiter(source[restStart]) && !(quotes && source[restStart] == u'"'))
        ++restStart;
    }
    cut.rest.assign(source.substr(restStart));
    return cut;
  }
}

}  // namespace orba::builtins::text
