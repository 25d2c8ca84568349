/*
 * Walks UTF-16 text by characters so that a well-formed surrogate pair is one step, folds texts
 * for searching, and trims with two blank sets. It also carries ANSI byte texts through UTF-16.
 * BytesToByteText and ToAnsiBytes work as a pair: bytes that do not survive the code page are
 * stored as units U+DC80 to U+DCFF, and ToAnsiBytes turns those units back into the same bytes.
 * Numeric arguments are truncated to 64-bit integers, and errors are reported with the
 * "KansuCall:" prefix.
 */
#include "engine/builtins/text/text_common.h"

#include <cmath>
#include <optional>

#include "engine/common/message_language.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/data/text_compare.h"
#include "engine/platform/platform.h"

namespace orba::builtins::text {

size_t CharacterCount(std::u16string_view text) {
  size_t count = 0;
  // The count rises once per pass, and a pair moves i one extra unit, so "a" followed by a pair
  // counts 2 for 3 units.
  for (size_t i = 0; i < text.size(); ++i, ++count) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
  }
  return count;
}

size_t UnitOffsetOfCharacter(std::u16string_view text, uint64_t character) {
  size_t i = 0;
  // The loop stops at the end of the text, so an index past the character count returns
  // text.size().
  for (uint64_t seen = 0; seen < character && i < text.size(); ++seen) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) i += 2;
    else ++i;
  }
  return i;
}

size_t CharacterIndexOfUnit(std::u16string_view text, size_t offset) {
  size_t index = 0;
  size_t i = 0;
  while (i < offset && i < text.size()) {
    i += (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ? 2 : 1;
    // With a pair at units 0 and 1, offset 1 moves i to 2 and breaks, returning 0, the pair's own
    // index.
    if (i > offset) break;  // `offset` is the second unit of a pair
    ++index;
  }
  return index;
}

std::u16string ReverseCharacters(std::u16string_view text) {
  std::u16string out(text.size(), u'\0');
  size_t end = text.size();
  for (size_t i = 0; i < text.size();) {
    // Each character is written to its mirror position counted from the end, so a pair keeps its
    // high-then-low order: "a" followed by pair XY becomes XY followed by "a".
    const bool pair = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
    const size_t width = pair ? 2 : 1;
    end -= width;
    for (size_t k = 0; k < width; ++k) out[end + k] = text[i + k];
    i += width;
  }
  return out;
}

Folding SearchFolding(const BuiltinCall& call) {
  Folding folding;
  // Case is ignored unless the engine's sameStr option is set.
  folding.ignoreCase = !call.engine.Options().sameStr;
  folding.yenIsBackslash = MessagesInJapanese();
  return folding;
}

std::u16string Fold(std::u16string_view text, Folding folding) {
  std::u16string out = folding.ignoreCase ? UpperCase(text) : std::u16string(text);
  if (folding.yenIsBackslash) {
    for (char16_t& c : out)
      if (c == u'\u00A5') c = u'\\';
  }
  return out;
}

bool IsExtendedBlank(char16_t c) {
  return c <= 0x20 || c == 0x00A0 || (c >= 0x2000 && c <= 0x200B) || (c >= 0x2029 && c <= 0x202F) ||
         c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

namespace {

template <typename IsBlank>
std::u16string TrimBy(std::u16string_view text, IsBlank isBlank) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

}  // namespace

std::u16string TrimPlain(std::u16string_view text) { return TrimBy(text, IsControlOrSpace); }
std::u16string TrimExtended(std::u16string_view text) { return TrimBy(text, IsExtendedBlank); }

namespace {

constexpr char16_t kKeptByteBase = 0xDC00;
bool IsKeptByte(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// The text of `chunk` when it reads as exactly one character that turns
// back into the same bytes.
std::optional<std::u16string> OneCharacter(std::string_view chunk) {
  std::u16string text = platform::AnsiToUtf16(chunk);
  if (text.empty() || CharacterCount(text) != 1) return std::nullopt;
  std::string back;
  if (!platform::Utf16ToAnsi(text, back) || back != chunk) return std::nullopt;
  return text;
}

}  // namespace

std::u16string BytesToByteText(std::string_view bytes) {
  std::u16string text = platform::AnsiToUtf16(bytes);
  std::string back;
  // Fast path: when the whole byte string converts to text and back unchanged, that text is used
  // as it is.
  if (platform::Utf16ToAnsi(text, back) && back == bytes) return text;
  // Some bytes do not survive: read character by character (a character is
  // at most four bytes long in any ANSI code page).
  text.clear();
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      text.push_back(b);
      ++i;
      continue;
    }
    size_t length = 1;
    std::optional<std::u16string> character;
    // The shortest run of 1 to 4 bytes that reads as exactly one character, and converts back to
    // the same bytes, is taken as the next character.
    for (; length <= 4 && i + length <= bytes.size(); ++length) {
      if ((character = OneCharacter(bytes.substr(i, length)))) break;
    }
    if (character) {
      text += *character;
      i += length;
    } else {
      // A byte with no such run is kept as U+DC00 plus the byte, so byte 0x82 becomes U+DC82. Only
      // bytes of 0x80 or more reach here, so the unit stays within U+DC80 to U+DCFF.
      text.push_back(static_cast<char16_t>(kKeptByteBase + b));
      ++i;
    }
  }
  return text;
}

std::string ToAnsiBytes(std::u16string_view text) {
  std::string bytes;
  size_t runStart = 0;
  std::string run;
  for (size_t i = 0; i < text.size(); ++i) {
    // A unit in the kept-byte range that follows a high surrogate is the low half of a real pair,
    // so it is converted with the run and not emitted as a byte.
    const bool paired = i > 0 && IsHighSurrogate(text[i - 1]);
    if (!IsKeptByte(text[i]) || paired) continue;
    // The units since the last kept byte are converted as one run, then the kept byte is appended,
    // which preserves the original byte order.
    platform::Utf16ToAnsi(text.substr(runStart, i - runStart), run);
    bytes += run;
    bytes.push_back(static_cast<char>(text[i] - kKeptByteBase));
    runStart = i + 1;
  }
  platform::Utf16ToAnsi(text.substr(runStart), run);
  bytes += run;
  return bytes;
}

lang::Value ByteTextValue(std::string_view bytes) { return lang::Value::AnsiString(BytesToByteText(bytes)); }

int64_t IntegerArgument(const ArgumentFrame& args, int i) {
  const double number = args.Number(static_cast<size_t>(i));
  // NaN gives 0, and values at or past either 64-bit end give that end, so the cast below never
  // sees an out-of-range double.
  if (std::isnan(number)) return 0;
  if (number >= 9223372036854775807.0) return INT64_MAX;
  if (number <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(std::trunc(number));
}

void ReportException(BuiltinCall& call, std::u16string_view message) {
  call.Error(u"KansuCall:" + std::u16string(message));
}

void ReportRangeError(BuiltinCall& call) { ReportException(call, u"Range check error"); }

}  // namespace orba::builtins::text
