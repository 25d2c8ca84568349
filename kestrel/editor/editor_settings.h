// The editor's settings (font, colours, effects, tab width) and how they
// are kept in the settings file "Kestrel.INI", section SET.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "kestrel/editor/colour_runs.h"

namespace orba::kestrel {

inline constexpr int kEffectBold = 1;
inline constexpr int kEffectItalic = 2;

struct ClassStyle {
  uint32_t colour = 0;  // 0x00BBGGRR
  int effects = 0;      // kEffectBold | kEffectItalic
  friend bool operator==(const ClassStyle&, const ClassStyle&) = default;
};

struct EditorSettings {
  int tabWidth = 4;  // characters per tab stop
  std::u16string fontName;
  int fontSize = 10;
  uint32_t background = 0xFFFFFF;
  uint32_t textColour = 0x000000;
  // Extra line spacing in percent of the line height, as written in the
  // file ("" = none); read, never written.
  std::u16string lineSpace;
  // Styles of classes 1 to 6 (index 0, plain text, is the text colour).
  std::array<ClassStyle, kWordClassCount> classes{};
  // The font of the script's dialog boxes; empty name = the system default.
  std::u16string dialogFontName;
  int dialogFontSize = 0;

  // The style a class is drawn in (class 0: the text colour, no effects).
  ClassStyle StyleOf(int wordClass) const;
  // The extra spacing in percent (0 when empty or not a number).
  int LineSpacePercent() const;
  friend bool operator==(const EditorSettings&, const EditorSettings&) = default;
};

// The tab widths the options window offers.
inline constexpr std::array<int, 7> kTabWidths = {2, 4, 6, 8, 10, 12, 16};

// The names of the classes in the settings file ("Syntax", ...), index 1-6.
std::u16string_view ClassKey(int wordClass);

// Defaults: black on white, "Courier New" 10 ("ＭＳ ゴシック" 10 in
// Japanese mode), tab width 4, bold syntax words, dark-blue constants,
// violet special variables, italic teal comments.
EditorSettings DefaultEditorSettings(bool japanese);

// Reads section SET of `iniPath`; missing keys, missing second parts and
// values that are not numbers take the defaults. A font size below 8
// becomes 8.
EditorSettings ReadEditorSettings(std::u16string_view iniPath, bool japanese);
// Writes every key but LineSpace, numbers in decimal. False when the file
// could not be written.
bool WriteEditorSettings(const EditorSettings& settings, std::u16string_view iniPath);

}  // namespace orba::kestrel
