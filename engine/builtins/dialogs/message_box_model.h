// What MSGBOX shows, decided before any window exists: the buttons of a
// BTN_ sum in the box's fixed order with their captions, the text as the
// label holds it, and the text cut into plain runs and links.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orba::builtins::dialogs {

// The BTN_ values; each button's value is also its result.
enum MessageButton : int {
  kButtonOk = 1,
  kButtonCancel = 2,
  kButtonYes = 4,
  kButtonNo = 8,
  kButtonAbort = 16,
  kButtonRetry = 32,
  kButtonIgnore = 64,
};

// The buttons a BTN_ sum names, left to right: Yes, No, OK, Cancel, Abort,
// Retry, Ignore. 0 or less, or a sum without any known button, shows OK.
std::vector<MessageButton> MessageBoxButtons(int64_t buttons);
std::u16string MessageButtonCaption(MessageButton button, bool japanese);

// The label's text: at most 64,000 characters, "..." after a cut.
inline constexpr size_t kMessageTextLimit = 64000;
std::u16string MessageBoxText(std::u16string_view text);

// The text with links: every line break (CR LF, CR, LF) as CR LF, and each
// text that starts with "http://", "https://" or "mailto:" (up to the next
// blank, tab or line break) a link run of its own.
struct TextRun {
  std::u16string text;
  bool link = false;
};
std::vector<TextRun> SplitLinks(std::u16string_view text);

}  // namespace orba::builtins::dialogs
