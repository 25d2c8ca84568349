/*
 * Cuts and rebuilds the separated fields of a row for FGET and FPUT: FieldOfRow trims and cuts
 * field after field through CutField, leaving `rest` so a later column can resume there, and
 * ReplaceField copies the fields before the target and splices in the new text.
 */
#include "engine/builtins/files/row_fields.h"

#include "engine/common/string_helpers.h"

namespace orba::builtins {
namespace {

// TAB is never padding, since it may be the separator.
bool IsTrimmed(char16_t c) { return c <= u' ' && c != u'\t'; }

bool IsBlankExceptTab(std::u16string_view text) {
  for (char16_t c : text)
    if (!IsTrimmed(c)) return false;
  return true;
}

}  // namespace

std::u16string_view TrimRowText(std::u16string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsTrimmed(text[begin])) ++begin;
  while (end > begin && IsTrimmed(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::u16string CutField(std::u16string& rest, char16_t separator, bool ignoreQuotes) {
  if (!ignoreQuotes) return SplitOff(rest, std::u16string_view(&separator, 1));
  // With no separator, found is npos: the whole rest becomes the field and rest is emptied; rest
  // "a,b" gives "a" and keeps "b".
  const size_t found = rest.find(separator);
  std::u16string head = rest.substr(0, found);
  rest.erase(0, found == std::u16string::npos ? rest.size() : found + 1);
  return head;
}

std::u16string FieldOfRow(std::u16string& rest, int firstColumn, int column, char16_t separator,
                          bool ignoreQuotes) {
  std::u16string field;
  // With firstColumn 2 and column 4 there are three cuts and the third is returned; a rest that
  // empties first means the row is too short.
  for (int k = firstColumn; k <= column; ++k) {
    rest = std::u16string(TrimRowText(rest));
    if (rest.empty()) return std::u16string();
    field = CutField(rest, separator, ignoreQuotes);
  }
  // Trimmed again because the cut may leave blanks before the separator.
  return std::u16string(TrimRowText(field));
}

std::u16string ApplyQuoteMode(std::u16string_view text, int quotes, bool& unquoted) {
  unquoted = false;
  if (quotes == kQuotesStrip) {
    // "..." with no other quote inside loses its two quotes.
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"' &&
        text.substr(1, text.size() - 2).find(u'"') == std::u16string_view::npos) {
      unquoted = true;
      return std::u16string(text.substr(1, text.size() - 2));
    }
    return std::u16string(text);
  }
  // CSV mode: "a""b" gives a"b; a field with no closing quote only loses its opening one.
  if (quotes == kQuotesCsv && !text.empty() && text.front() == u'"') {
    std::u16string_view inner = text.substr(1);
    if (!inner.empty() && inner.back() == u'"') inner.remove_suffix(1);
    unquoted = true;
    return ReplaceAll(inner, u"\"\"", u"\"");
  }
  return std::u16string(text);
}

std::u16string ReplaceField(std::u16string_view line, std::u16string_view text, int column, char16_t separator,
                            int quotes) {
  const bool ignoreQuotes = quotes == kQuotesIgnored;
  std::u16string rest(line);
  std::u16string out;
  // For line "a" and column 3, out grows to "a," and then "a,,", so the missing field is added
  // empty.
  for (int k = 1; k < column; ++k) {
    out += CutField(rest, separator, ignoreQuotes);  // empty once the line has no more fields
    out += separator;
  }
  CutField(rest, separator, ignoreQuotes);  // the field that is replaced
  if (quotes == kQuotesCsv && text.find(u'"') != std::u16string_view::npos) {
    out += u'"';
    out += ReplaceAll(text, u"\"", u"\"\"");
    out += u'"';
  } else {
    out += text;
  }
  // A separator and the rest follow only when more than padding remains, so replacing the last
  // field adds no trailing separator.
  if (!IsBlankExceptTab(rest)) {
    out += separator;
    out += rest;
  }
  return out;
}

}  // namespace orba::builtins
