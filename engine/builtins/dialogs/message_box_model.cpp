/*
 * Decides a message box's buttons, captions, text cut and link runs without any window. SplitLinks
 * uses the two helpers to find where links start and end.
 */
#include "engine/builtins/dialogs/message_box_model.h"

#include <array>

namespace orba::builtins::dialogs {
namespace {

// The display order, which differs from the bit order: Yes (4) and No (8) come before OK (1).
constexpr std::array<MessageButton, 7> kOrder = {kButtonYes,   kButtonNo,    kButtonOk,    kButtonCancel,
                                                 kButtonAbort, kButtonRetry, kButtonIgnore};

bool StartsWithAt(std::u16string_view text, size_t at, std::u16string_view prefix) {
  // SplitLinks calls this only with at below the text's size, so the unsigned difference is the
  // remaining length.
  if (text.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[at + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// U+3000, the ideographic space, also ends a link.
bool EndsLink(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000; }

}  // namespace

std::vector<MessageButton> MessageBoxButtons(int64_t buttons) {
  std::vector<MessageButton> shown;
  if (buttons > 0) {
    for (MessageButton b : kOrder)
      if (buttons & b) shown.push_back(b);
  }
  // A sum without any known bit, such as 128, still shows OK, so the result is never empty.
  if (shown.empty()) shown.push_back(kButtonOk);
  return shown;
}

std::u16string MessageButtonCaption(MessageButton button, bool japanese) {
  switch (button) {
    case kButtonYes: return japanese ? u"はい(&Y)" : u"Yes";
    case kButtonNo: return japanese ? u"いいえ(&N)" : u"No";
    case kButtonOk: return u"OK";
    case kButtonCancel: return u"Cancel";
    case kButtonAbort: return japanese ? u"中止(&A)" : u"Abort";
    case kButtonRetry: return japanese ? u"再試行(&R)" : u"Retry";
    case kButtonIgnore: return japanese ? u"無視(&I)" : u"Ignore";
  }
  return {};
}

std::u16string MessageBoxText(std::u16string_view text) {
  if (text.size() <= kMessageTextLimit) return std::u16string(text);
  return std::u16string(text.substr(0, kMessageTextLimit)) + u"...";
}

std::vector<TextRun> SplitLinks(std::u16string_view text) {
  std::vector<TextRun> runs;
  std::u16string plain;
  auto flushPlain = [&] {
    if (!plain.empty()) runs.push_back({std::move(plain), false});
    plain.clear();
  };
  for (size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      plain += u"\r\n";
      // CR LF is one break and consumes two units; a lone CR or LF consumes one.
      i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
      continue;
    }
    if (StartsWithAt(text, i, u"http://") || StartsWithAt(text, i, u"https://") ||
        StartsWithAt(text, i, u"mailto:")) {
      size_t end = i;
      while (end < text.size() && !EndsLink(text[end])) ++end;
      flushPlain();
      runs.push_back({std::u16string(text.substr(i, end - i)), true});
      i = end;
      continue;
    }
    plain += c;
    ++i;
  }
  flushPlain();
  return runs;
}

}  // namespace orba::builtins::dialogs
