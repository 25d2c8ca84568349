/*
 * Builds one Parameter for each comma-separated item at the top level of a header's parentheses.
 * Each item is cut down in a fixed order: a leading "VAR " first, then a default after the first
 * "=" outside quotes, parentheses and brackets, then everything from the first "[", leaving the
 * bare name.
 */
#include "engine/lang/compile/parameter_list.h"

#include "engine/common/string_helpers.h"
#include "engine/lang/compile/text_scan.h"

namespace orba::lang {

ParameterList ParseParameterList(std::u16string_view header) {
  ParameterList list;
  const size_t open = header.find(u'(');
  if (open == std::u16string_view::npos) return list;
  const size_t close = header.rfind(u')');
  // If ")" is missing or comes before "(", the list runs to the end of the header. For "F(A, B)",
  // open is 1 and close is 6, which gives the 4 characters "A, B".
  const std::u16string_view inner =
      header.substr(open + 1, close == std::u16string_view::npos || close < open ? header.npos : close - open - 1);
  for (const auto& item : SplitTopLevelList(inner)) {
    Parameter p;
    std::u16string_view text = item;
    // Only the exact prefix "VAR " followed by one blank marks a reference parameter, so "var B"
    // stays a plain name.
    if (text.rfind(u"VAR ", 0) == 0) {
      p.byReference = true;
      text = TrimBlanksView(text.substr(4));
    }
    const size_t equals = FindOutside(text, u'=', kOutsideQuotes | kOutsideParens | kOutsideBrackets);
    if (equals != std::u16string_view::npos) {
      p.hasDefault = true;
      p.defaultValue = CompileExpression(TrimBlanksView(text.substr(equals + 1)));
      text = TrimBlanksView(text.substr(0, equals));
    }
    const size_t bracket = text.find(u'[');
    if (bracket != std::u16string_view::npos) {
      p.isArray = true;
      text = TrimBlanksView(text.substr(0, bracket));
    }
    p.name = std::u16string(text);
    list.parameters.push_back(std::move(p));
  }
  return list;
}

}  // namespace orba::lang
