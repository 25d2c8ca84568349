#include "engine/builtins/files/wildcard.h"

#include "engine/common/string_helpers.h"
#include "engine/lang/data/text_compare.h"

namespace orba::builtins {
namespace {

// Iterative glob match: remembers the last "*" and retries from there, so
// the cost stays linear in practice and no pattern recurses deeply.
bool Glob(std::u16string_view name, std::u16string_view pattern) {
  size_t n = 0, p = 0;
  size_t starPattern = std::u16string_view::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starPattern = p++;
      starName = n;
    } else if (p < pattern.size() &&
               (pattern[p] == u'?' || UpperChar(pattern[p]) == UpperChar(name[n]))) {
      ++p;
      ++n;
    } else if (starPattern != std::u16string_view::npos) {
      p = starPattern + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

}  // namespace

bool HasWildcards(std::u16string_view pattern) {
  return pattern.find_first_of(u"*?") != std::u16string_view::npos;
}

bool MatchesWildcard(std::u16string_view name, std::u16string_view pattern) {
  if (pattern == u"*.*") return true;
  if (Glob(name, pattern)) return true;
  const bool nameHasDot = name.find(u'.') != std::u16string_view::npos;
  // "a.*" also matches "a"; "*." matches names without an extension.
  if (!nameHasDot && pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*")
    return Glob(name, pattern.substr(0, pattern.size() - 2));
  if (!nameHasDot && pattern.size() >= 2 && pattern.back() == u'.')
    return Glob(name, pattern.substr(0, pattern.size() - 1));
  return false;
}

}  // namespace orba::builtins
