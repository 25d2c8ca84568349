// UTF-8 <-> UTF-16 conversion, identical on every platform.
#pragma once

#include <string>
#include <string_view>

namespace orba {

// Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// True when every byte of 0x80 or more belongs to a well-formed UTF-8
// sequence (no overlongs, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// Convenience for ASCII/UTF-8 literals in code and tests.
inline std::u16string U16(std::string_view utf8) { return Utf8ToUtf16(utf8); }

}  // namespace orba
