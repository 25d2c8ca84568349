/*
 * Turns SLCTBOX's entry list into a message and its choices, and turns the chosen positions into
 * the script's result. Both steps test the same SLCT_STR / SLCT_NUM bits of the kind, so a box
 * without them keeps only as many choices as the result bit set has bits.
 */
#include "engine/builtins/dialogs/select_box_model.h"

namespace orba::builtins::dialogs {

SelectItems MakeSelectItems(const std::vector<std::u16string>& entries, int64_t kind) {
  SelectItems items;
  if (entries.empty()) return items;
  items.message = entries.front();
  // Neither SLCT_STR nor SLCT_NUM is set, so the result will be a bit set and the choices are
  // capped at kMaxBitChoices.
  const bool bitResult = (kind & (kSelectTexts | kSelectNumbers)) == 0;
  for (size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].empty()) continue;
    if (bitResult && items.choices.size() == kMaxBitChoices) break;
    items.choices.push_back(entries[i]);
  }
  return items;
}

lang::Value SelectResult(int64_t kind, const std::vector<std::u16string>& choices, const std::vector<int>& chosen) {
  if (kind & (kSelectTexts | kSelectNumbers)) {
    const bool texts = (kind & kSelectTexts) != 0;
    // With SLCT_NUM, one chosen position comes back as a number. Several, for example 0 and 2,
    // become the text "0\t2", and none give an empty text.
    if (!texts && chosen.size() == 1) return lang::Value::Number(chosen.front());
    std::u16string joined;
    for (size_t i = 0; i < chosen.size(); ++i) {
      if (i > 0) joined += u'\t';
      if (texts) {
        joined += choices[static_cast<size_t>(chosen[i])];
      } else {
        const std::string digits = std::to_string(chosen[i]);
        joined.append(digits.begin(), digits.end());
      }
    }
    return lang::Value::String(std::move(joined));
  }
  uint32_t bits = 0;
  for (int position : chosen)
    if (position >= 0 && position < static_cast<int>(kMaxBitChoices)) bits |= uint32_t{1} << position;
  return lang::Value::Int32(static_cast<int32_t>(bits));
}

}  // namespace orba::builtins::dialogs
