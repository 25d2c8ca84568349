// The columns of a text file's rows as FGET and FPUT see them: fields
// separated by "," (or TAB), separators inside double quotes not counting
// unless the caller says so, and the quote rules of the results.
#pragma once

#include <string>
#include <string_view>

namespace orba::builtins {

// FGET's and FPUT's quote modes.
inline constexpr int kQuotesStrip = 0;     // a plain quoted field loses its quotes
inline constexpr int kQuotesKeep = 1;      // returned as it stands
inline constexpr int kQuotesCsv = 2;       // quoted fields with doubled quotes inside
inline constexpr int kQuotesIgnored = 3;   // quotes do not hide separators

// Removes characters up to U+0020 from both ends, except TAB.
std::u16string_view TrimRowText(std::u16string_view text);

// Cuts the next field off `rest` at `separator` (outside double quotes
// unless ignoreQuotes) and returns it; `rest` keeps what follows the
// separator, or becomes empty.
std::u16string CutField(std::u16string& rest, char16_t separator, bool ignoreQuotes);

// Cuts fields off `rest` (trimmed before each cut) until `column` fields
// have been cut, starting at field number `firstColumn`; returns the last
// one cut, trimmed ("" when the row has fewer fields).
std::u16string FieldOfRow(std::u16string& rest, int firstColumn, int column, char16_t separator, bool ignoreQuotes);

// FGET's treatment of the double quotes of a line or field; `unquoted` is
// set when enclosing quotes were removed.
std::u16string ApplyQuoteMode(std::u16string_view text, int quotes, bool& unquoted);

// FPUT into a column: `line` with field `column` (1-based) replaced by
// `text`; missing fields before it are added empty.
std::u16string ReplaceField(std::u16string_view line, std::u16string_view text, int column, char16_t separator,
                            int quotes);

}  // namespace orba::builtins
