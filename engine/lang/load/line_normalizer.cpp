#include "engine/lang/load/line_normalizer.h"

#include "engine/common/string_helpers.h"
#include "engine/common/utf.h"

namespace orba::lang {
namespace {

constexpr char16_t kIdeographicSpace = u'\u3000';

bool StartsWithIgnoreCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

std::u16string AsciiUpper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return out;
}

bool HoldsIdeographicSpaceOutsideQuotes(std::u16string_view text) {
  bool inString = false;
  for (char16_t c : text) {
    if (c == u'"') inString = !inString;
    else if (!inString && c == kIdeographicSpace) return true;
  }
  return false;
}

// Position of the word CALL followed by a space or ideographic space, at the
// start or after a space, ideographic space or ";", outside literals.
size_t FindCallWord(std::u16string_view text) {
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"') { inString = !inString; continue; }
    if (inString || i + 4 >= text.size()) continue;
    if (!EqualsIgnoreCase(text.substr(i, 4), u"CALL")) continue;
    const char16_t after = text[i + 4];
    if (after != u' ' && after != kIdeographicSpace) continue;
    if (i == 0 || text[i - 1] == u' ' || text[i - 1] == kIdeographicSpace || text[i - 1] == u';') return i;
  }
  return std::u16string_view::npos;
}

// A CALL whose file name holds ideographic spaces: only the part up to the
// blank after CALL has its blanks converted, so the file name survives.
std::u16string NormalizeCallKeepingFileName(std::u16string_view text, size_t callAt) {
  const size_t headLength = callAt + 5;  // "CALL" and the blank after it
  std::u16string head = ReplaceOutsideQuotes(text.substr(0, headLength), {u"\t", u"\u3000"}, {u" ", u" "});
  size_t lead = 0;
  while (lead < head.size() && head[lead] == u' ') ++lead;
  head.erase(0, lead);
  head += TrimBlanks(text.substr(headLength));
  return UpperOutsideQuotes(head, false);
}

}  // namespace

std::u16string FirstWordOfLine(std::u16string_view line) {
  const std::u16string_view trimmed = TrimBlanksView(line);
  size_t end = 0;
  while (end < trimmed.size() && trimmed[end] != u';' && !IsBlank(trimmed[end])) ++end;
  return AsciiUpper(trimmed.substr(0, end));
}

std::u16string ConvertBlanks(std::u16string_view line) {
  const std::u16string_view trimmed = TrimBlanksView(line);
  if (trimmed.find(u'\t') == std::u16string_view::npos && trimmed.find(kIdeographicSpace) == std::u16string_view::npos)
    return std::u16string(trimmed);
  return TrimBlanks(ReplaceOutsideQuotes(trimmed, {u"\t", u"\u3000"}, {u" ", u" "}));
}

void LineNormalizer::Reset() {
  inTextblock_ = false;
  lastWasTextblockContent_ = false;
  lastLineContinued_ = false;
  pending_ = false;
  pendingText_.clear();
  moduleNumbers_.clear();
}

std::u16string LineNormalizer::Normalize(std::u16string_view raw, bool numberModules) {
  lastWasTextblockContent_ = false;
  lastLineContinued_ = false;
  if (inTextblock_) {
    if (FirstWordOfLine(raw) != u"ENDTEXTBLOCK") {
      lastWasTextblockContent_ = true;
      return std::u16string(raw);
    }
    inTextblock_ = false;
  }

  std::u16string_view code = raw;
  if (const int comment = PosOutside(u"//", code)) code = code.substr(0, comment - 1);
  code = TrimBlanksView(code);

  if (!code.empty() && code.back() == u'_') {
    pending_ = true;
    lastLineContinued_ = true;
    pendingText_.append(code.substr(0, code.size() - 1));
    return {};
  }
  if (pending_) {
    // A comment line inside a continuation is skipped; anything else, an
    // empty line included, completes it.
    if (code.empty() && TrimBlanksView(raw).starts_with(u"//")) return {};
    std::u16string joined = std::move(pendingText_);
    pendingText_.clear();
    pending_ = false;
    joined.append(code);
    return Finish(joined, numberModules);
  }
  return Finish(code, numberModules);
}

std::u16string LineNormalizer::FlushContinuation(bool numberModules) {
  lastWasTextblockContent_ = false;
  lastLineContinued_ = false;
  if (!pending_) return {};
  std::u16string joined = std::move(pendingText_);
  pendingText_.clear();
  pending_ = false;
  return Finish(joined, numberModules);
}

std::u16string LineNormalizer::Finish(std::u16string_view joined, bool numberModules) {
  std::u16string line = ConvertBlanks(joined);
  const std::u16string first = FirstWordOfLine(line);

  if (first == u"TEXTBLOCK") {
    inTextblock_ = true;
    return AsciiUpper(line);
  }
  if (StartsWithIgnoreCase(line, u"DEF_DLL ")) {
    // The declaration keeps its case: DLL and type names are passed on as written.
    line.replace(0, 7, u"DEF_DLL");
  } else if (StartsWithIgnoreCase(line, u"PROCEDURE ")) {
    line = UpperOutsideQuotes(line, false);
  } else if (const std::u16string_view before = TrimBlanksView(joined);
             HoldsIdeographicSpaceOutsideQuotes(before) && FindCallWord(before) != std::u16string_view::npos) {
    line = NormalizeCallKeepingFileName(before, FindCallWord(before));
  } else {
    line = UpperOutsideQuotes(line, true);
  }
  return numberModules ? NumberModule(std::move(line)) : line;
}

// MODULE and CLASS headers are numbered in order of first appearance; the
// same name met again keeps its number.
std::u16string LineNormalizer::NumberModule(std::u16string line) {
  const std::u16string first = FirstWordOfLine(line);
  if (first != u"MODULE" && first != u"CLASS") return line;
  const size_t afterFirst = line.find(u' ');
  if (afterFirst == std::u16string::npos) return line;
  const std::u16string_view rest = TrimBlanksView(std::u16string_view(line).substr(afterFirst));
  const std::u16string name(rest.substr(0, rest.find(u' ')));
  if (name.empty()) return line;
  auto [it, added] = moduleNumbers_.try_emplace(name, static_cast<int>(moduleNumbers_.size()));
  return line + u" " + U16(std::to_string(it->second));
}

}  // namespace orba::lang
