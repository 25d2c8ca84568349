/*
 * Cuts parts off the front of the text with SplitOff until it reports no separator (found stays
 * 0), so a trailing separator yields a final empty part.
 */
#include "engine/lang/compile/text_scan.h"

namespace orba::lang {

std::vector<std::u16string_view> SplitOutside(std::u16string_view text, char16_t separator, unsigned flags) {
  std::vector<std::u16string_view> parts;
  if (text.empty()) return parts;
  const std::u16string_view delimiters(&separator, 1);
  for (;;) {
    char16_t found = 0;
    parts.push_back(SplitOff(text, delimiters, ToOutside(flags), found));
    if (found == 0) break;
  }
  return parts;
}

}  // namespace orba::lang
