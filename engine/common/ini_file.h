// The program's own reader and writer of settings files in INI layout:
// "[section]" lines, "key=value" lines and blank lines. Section and key
// names compare trimmed and without regard to case; values are trimmed on
// reading, and a value inside one pair of double quotes loses them.
#pragma once

#include <string>
#include <string_view>

#include "engine/common/text_file.h"

namespace orba {

// An empty `file` means the default settings file; a relative name is taken
// from the current directory. Errors are swallowed: a read gives "", a
// failed write or delete leaves the file as it was (and returns false).
std::u16string IniReadValue(std::u16string_view section, std::u16string_view key, std::u16string_view file = {});
bool IniWriteValue(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                   std::u16string_view file = {});
// An empty key deletes the whole section. A missing file stays missing.
bool IniDeleteValue(std::u16string_view section, std::u16string_view key, std::u16string_view file = {});

// The path the functions above use for `file`.
std::u16string IniFilePath(std::u16string_view file);

// The same rules on lines already in memory.
// The value of `key` in `section`; `found` tells whether the key exists.
std::u16string IniFindValue(const TextLines& lines, std::u16string_view section, std::u16string_view key,
                            bool* found = nullptr);
// Replaces the key's line, or inserts one at the end of its section (before
// up to three blank lines that precede the next section), or appends the
// section and the line at the end.
void IniSetValue(TextLines& lines, std::u16string_view section, std::u16string_view key, std::u16string_view value);
// Removes the key's line, or with an empty key the section with all its
// lines. Returns whether anything was removed.
bool IniRemoveValue(TextLines& lines, std::u16string_view section, std::u16string_view key);
// The text written after "key=": the value itself, or the value in double
// quotes when reading would otherwise change it (blanks at either end, or
// quotes of its own at both ends).
std::u16string IniValueText(std::u16string_view value);

}  // namespace orba
