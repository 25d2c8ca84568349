// Pieces the text built-ins share: counting characters (a surrogate pair is
// one character), the comparison rules of the searching functions, the
// blank sets, byte texts in the ANSI code page, and the error of a value
// out of range.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/builtins/builtin_call.h"

namespace orba::builtins::text {

// ---- Characters ------------------------------------------------------------

inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Code points in the text (a well-formed surrogate pair counts once).
size_t CharacterCount(std::u16string_view text);
// The unit offset where the character with 0-based index `character`
// starts; text.size() when the text has fewer characters.
size_t UnitOffsetOfCharacter(std::u16string_view text, uint64_t character);
// The 0-based character index of the character that holds unit `offset`.
size_t CharacterIndexOfUnit(std::u16string_view text, size_t offset);
// The text reversed character by character (pairs keep their order).
std::u16string ReverseCharacters(std::u16string_view text);

// ---- Comparison rules -----------------------------------------------------

// The form in which POS, REPLACE and BETWEENSTR compare texts: upper case
// unless OPTION SAMESTR; with Japanese messages the yen sign also counts as
// a backslash. Every character maps to one character, so offsets in the
// folded text are offsets in the original.
struct Folding {
  bool ignoreCase = true;
  bool yenIsBackslash = false;
};
Folding SearchFolding(const BuiltinCall& call);
std::u16string Fold(std::u16string_view text, Folding folding);

// ---- Blanks ----------------------------------------------------------------

// TRIM's plain set: everything up to U+0020.
inline bool IsControlOrSpace(char16_t c) { return c <= 0x20; }
// The extended set of TRIM(text, 1) and VAL: the plain set, the no-break
// space, the typographic spaces and marks, the ideographic space and the
// byte-order mark.
bool IsExtendedBlank(char16_t c);
std::u16string TrimPlain(std::u16string_view text);
std::u16string TrimExtended(std::u16string_view text);

// ---- Byte texts --------------------------------------------------------------

// Byte texts hold UTF-16 like every text: their bytes read in the ANSI
// code page. Bytes that do not read as a character there (half of a
// double-byte character, UTF-8 bytes on a Japanese system) are kept as the
// unpaired surrogates U+DC80 ... U+DCFF, so that turning the text back into
// bytes gives exactly the bytes it was made of.
std::u16string BytesToByteText(std::string_view bytes);
// The text in the ANSI code page (characters it lacks become "?"; the kept
// bytes of a byte text become those bytes again).
std::string ToAnsiBytes(std::u16string_view text);
// A byte-text value (VAR_ASTR) of the bytes.
lang::Value ByteTextValue(std::string_view bytes);

// ---- Arguments ---------------------------------------------------------------

// The integer form of argument i, truncated toward zero and held to the
// 64-bit range (a number too large for it gives the nearest end).
int64_t IntegerArgument(const ArgumentFrame& args, int i);

// ---- Errors --------------------------------------------------------------------

// A failure the way an escaping run-time exception is shown:
// "KansuCall:" and the exception's text.
void ReportException(BuiltinCall& call, std::u16string_view message);
// The range-check error (ASC of "", CHR beyond 32 bits, absurd sizes).
void ReportRangeError(BuiltinCall& call);

// Upper limit for a text a built-in builds from a count the script gives
// (FORMAT's width and decimals): larger counts are a range error rather
// than a request to exhaust memory.
inline constexpr int64_t kMaxBuiltText = int64_t{1} << 24;

}  // namespace orba::builtins::text
