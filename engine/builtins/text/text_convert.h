// STRCONV's mappings: letter case, hiragana and katakana, half-width and
// full-width forms. Built here from tables rather than asked of the system,
// so that both builds map alike and the Japanese forms work on any system
// locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orba::builtins::text {

// The SC_ flags (the same bits as the Windows string-mapping flags).
inline constexpr unsigned kMapLowerCase = 0x00000100;
inline constexpr unsigned kMapUpperCase = 0x00000200;
inline constexpr unsigned kMapHiragana = 0x00100000;
inline constexpr unsigned kMapKatakana = 0x00200000;
inline constexpr unsigned kMapHalfWidth = 0x00400000;
inline constexpr unsigned kMapFullWidth = 0x00800000;

// The text mapped by `flags`, or no value when the flags are not a valid
// request (none, an unknown bit, or both of a pair that contradict each
// other: lower and upper case, hiragana and katakana, half and full width).
//
// The steps run in this order: full width (half-width katakana followed by
// a voiced or semi-voiced mark become one voiced letter: "ｶﾞ" gives "ガ"),
// then hiragana or katakana, then half width (a voiced letter becomes the
// letter and its mark: "ガ" gives "ｶﾞ"; hiragana has no half-width form and
// stays), then letter case. So "か" with katakana and half width gives "ｶ".
std::optional<std::u16string> MapString(std::u16string_view text, unsigned flags);

// The single steps, for callers that need one of them (title matching
// compares half-width forms).
std::u16string ToFullWidth(std::u16string_view text);
std::u16string ToHalfWidth(std::u16string_view text);
std::u16string ToHiragana(std::u16string_view text);
std::u16string ToKatakana(std::u16string_view text);
std::u16string ToLowerCase(std::u16string_view text);
std::u16string ToUpperCase(std::u16string_view text);

}  // namespace orba::builtins::text
