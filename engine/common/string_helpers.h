// String helpers that look at script text the way the language does: a
// double quote toggles a string literal and nothing inside a literal counts;
// optionally parentheses and square brackets hide their contents too.
// Positions are 1-based (0 means "not found"), as everywhere in the language.
//
// These run on every script line while a script loads, so each is a single
// linear pass and allocates only for its result.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orba {

// Which brackets hide their contents besides string literals (which always
// do). Use designated initialisers: PosOutside(u",", text, {.parens = true}).
struct Outside {
  bool parens = false;    // ( ... )
  bool brackets = false;  // [ ... ]
};

// Removes from `text` everything up to and including the first character
// that is one of `delimiters` (outside literals and the chosen brackets) and
// returns the part before it. Without a delimiter the whole text is the head
// and `text` becomes empty.
std::u16string SplitOff(std::u16string& text, std::u16string_view delimiters, Outside hide = {});
// The same, also telling which delimiter ended the head (u'\0' when none).
std::u16string SplitOff(std::u16string& text, std::u16string_view delimiters, Outside hide,
                        char16_t& delimiterFound);
// View form for loops over one long text: no copying, `text` just advances.
std::u16string_view SplitOff(std::u16string_view& text, std::u16string_view delimiters, Outside hide,
                             char16_t& delimiterFound);

// Position of the `nth` occurrence of `sub` outside literals (and the chosen
// brackets); 0 when there is none. Occurrences do not overlap. An opening
// quote or bracket lies outside, so it can itself be found.
int PosOutside(std::u16string_view sub, std::u16string_view text, Outside hide = {}, int nth = 1);
// Position of the last occurrence of `sub` outside literals; 0 when none.
int LastPosOutside(std::u16string_view sub, std::u16string_view text, Outside hide = {});
// How many times `ch` occurs outside literals (and the chosen brackets).
int CountOutside(char16_t ch, std::u16string_view text, Outside hide = {});

// Replaces every occurrence of `from` (literals do not matter here). With
// ignoreCase, letters compare by UpperChar. An empty `from` changes nothing.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to,
                          bool ignoreCase = false);

// Scans left to right and, outside literals, replaces the pattern found
// earliest (the longest one when several begin at the same place) by the
// replacement of the same index; scanning goes on after the replaced text.
// Replacements are never scanned again. Extra patterns without a replacement
// are ignored.
std::u16string ReplaceOutsideQuotes(std::u16string_view text, const std::vector<std::u16string>& patterns,
                                    const std::vector<std::u16string>& replacements);

// Converts a-z to A-Z outside literals. With keepMemberNames a name right
// after a "." (letters, digits, "$", "_", "@"; a name never begins with a
// digit, so "1.5e3" still becomes "1.5E3") keeps its case.
std::u16string UpperOutsideQuotes(std::u16string_view text, bool keepMemberNames = false);

// Removes spaces, ideographic spaces (U+3000) and tabs from both ends.
std::u16string TrimBlanks(std::u16string_view text);
std::u16string_view TrimBlanksView(std::u16string_view text);
inline bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000'; }

// The one upper-case mapping of the system: every comparison of names and
// texts without regard to case goes through UpperChar. It is Unicode's
// simple (one unit to one unit) mapping for the scripts a user is likely to
// meet (Latin, Greek, Cyrillic, Armenian, Georgian, full-width Latin, ...);
// characters without a simple mapping (for example "ß") stay as they are,
// as the Windows case mapping leaves them.
char16_t UpperChar(char16_t c);
std::u16string UpperCase(std::u16string_view text);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace orba
