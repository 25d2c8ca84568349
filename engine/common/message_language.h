// The one process-wide flag that chooses Japanese or English for every
// message of the system. Set once by the start-up step of the common unit
// (from the system default language); tests may set it directly.
#pragma once

#include <string>
#include <string_view>

namespace orba {

bool MessagesInJapanese();
void SetMessagesInJapanese(bool japanese);

// Picks the text of a message pair by the flag (Japanese text first, as
// every pair is quoted).
inline std::u16string Msg(std::u16string_view japanese, std::u16string_view english) {
  return std::u16string(MessagesInJapanese() ? japanese : english);
}

}  // namespace orba
