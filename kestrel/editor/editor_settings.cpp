/*
 * Converts the editor settings to and from section SET of the INI file. ReadEditorSettings starts
 * from the language's defaults and overwrites only the keys that parse and fall within range.
 * WriteEditorSettings writes every key in the same "a,b" shapes the reader splits. It leaves
 * LineSpace alone and deletes DialogFont when no dialog font is set.
 */
#include "kestrel/editor/editor_settings.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/common/ini_file.h"
#include "engine/common/string_helpers.h"
#include "engine/lang/data/number_text.h"

namespace orba::kestrel {
namespace {

constexpr std::u16string_view kSection = u"SET";
constexpr int kSmallestFontSize = 8;

// Indexed by word class. Plain text, index 0, has no key.
constexpr std::u16string_view kClassKeys[kWordClassCount] = {u"",        u"Syntax", u"Constant", u"SpecialVar",
                                                            u"Comment", u"ORBAFunc", u"String"};

// A whole number from a settings text ("$" for hexadecimal); nothing when
// the text is no number.
std::optional<long long> Whole(std::u16string_view text) {
  // Values above 9e15 in magnitude are rejected, so the cast always fits a long long. Truncation
  // goes toward zero, so "12.7" becomes 12 and "-3.5" becomes -3.
  std::optional<double> value = lang::ParseNumberText(TrimBlanksView(text));
  if (!value || !std::isfinite(*value) || std::fabs(*value) > 9e15) return std::nullopt;
  return static_cast<long long>(std::trunc(*value));
}

uint32_t ColourOr(std::u16string_view text, uint32_t fallback) {
  std::optional<long long> value = Whole(text);
  // Negative values and values above 0xFFFFFF keep the fallback colour.
  return value && *value >= 0 && *value <= 0xFFFFFF ? static_cast<uint32_t>(*value) : fallback;
}

int EffectsOr(std::u16string_view text, int fallback) {
  std::optional<long long> value = Whole(text);
  // Any whole number is accepted, but only the bold and italic bits are kept.
  return value ? static_cast<int>(*value & (kEffectBold | kEffectItalic)) : fallback;
}

// "a,b" or "a b": the two parts, trimmed (the second empty when missing).
std::pair<std::u16string, std::u16string> TwoParts(std::u16string_view text) {
  text = TrimBlanksView(text);
  // Splits at the first comma or space, so "255, 0" and "255 0" both give "255" and "0".
  size_t at = text.find_first_of(u", ");
  if (at == std::u16string_view::npos) return {std::u16string(text), u""};
  return {TrimBlanks(text.substr(0, at)), TrimBlanks(text.substr(at + 1))};
}

// "name,size": split at the first comma, both parts trimmed.
void ReadFont(std::u16string_view text, std::u16string& name, int& size) {
  size_t comma = text.find(u',');
  std::u16string readName = TrimBlanks(text.substr(0, comma));
  // An empty name keeps the current one, and text without a comma keeps the current size.
  if (!readName.empty()) name = readName;
  if (comma == std::u16string_view::npos) return;
  // Sizes are clamped to 8 to 999, so "Consolas,4" gives 8.
  if (std::optional<long long> readSize = Whole(text.substr(comma + 1)))
    size = static_cast<int>(std::clamp<long long>(*readSize, kSmallestFontSize, 999));
}

std::u16string Decimal(long long value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

ClassStyle EditorSettings::StyleOf(int wordClass) const {
  // Class 0 and out-of-range classes get the text colour with no effects.
  if (wordClass <= kPlain || wordClass >= kWordClassCount) return {textColour, 0};
  return classes[wordClass];
}

int EditorSettings::LineSpacePercent() const {
  std::optional<long long> percent = Whole(lineSpace);
  // Unparseable text gives 0. Numbers are clamped to 0 to 1000.
  return percent ? static_cast<int>(std::clamp<long long>(*percent, 0, 1000)) : 0;
}

std::u16string_view ClassKey(int wordClass) {
  return wordClass > kPlain && wordClass < kWordClassCount ? kClassKeys[wordClass] : u"";
}

EditorSettings DefaultEditorSettings(bool japanese) {
  EditorSettings settings;
  settings.fontName = japanese ? u"ＭＳ ゴシック" : u"Courier New";
  settings.fontSize = 10;
  settings.classes[kSyntax] = {0x000000, kEffectBold};
  settings.classes[kConstant] = {0xC00000, 0};
  settings.classes[kSpecialVar] = {0xE22B8A, 0};
  settings.classes[kComment] = {0x808000, kEffectItalic};
  settings.classes[kFunction] = {0x000000, 0};
  settings.classes[kString] = {0x000000, 0};
  return settings;
}

EditorSettings ReadEditorSettings(std::u16string_view iniPath, bool japanese) {
  EditorSettings settings = DefaultEditorSettings(japanese);
  auto read = [&](std::u16string_view key) { return IniReadValue(kSection, key, iniPath); };

  // Widths outside 1 to 64 keep the default.
  if (std::optional<long long> tab = Whole(read(u"TabWidth")); tab && *tab > 0 && *tab <= 64)
    settings.tabWidth = static_cast<int>(*tab);
  ReadFont(read(u"Font"), settings.fontName, settings.fontSize);
  // Color holds the background first and the text colour second, the same order
  // WriteEditorSettings uses.
  auto [background, text] = TwoParts(read(u"Color"));
  settings.background = ColourOr(background, settings.background);
  settings.textColour = ColourOr(text, settings.textColour);
  for (int wordClass = kSyntax; wordClass < kWordClassCount; ++wordClass) {
    auto [colour, effects] = TwoParts(read(ClassKey(wordClass)));
    ClassStyle& style = settings.classes[wordClass];
    style.colour = ColourOr(colour, style.colour);
    style.effects = EffectsOr(effects, style.effects);
  }
  settings.lineSpace = read(u"LineSpace");
  std::u16string dialogFont = read(u"DialogFont");
  if (!TrimBlanksView(dialogFont).empty()) {
    // The size is reset so that a DialogFont without a size leaves 0, which ChooseDialogFont
    // treats as 9 pt.
    settings.dialogFontSize = 0;
    ReadFont(dialogFont, settings.dialogFontName, settings.dialogFontSize);
  }
  return settings;
}

bool WriteEditorSettings(const EditorSettings& settings, std::u16string_view iniPath) {
  bool ok = true;
  auto write = [&](std::u16string_view key, const std::u16string& value) {
    // ok is combined after the write, so every key is attempted even after a failure. The result
    // is false if any write failed.
    ok = IniWriteValue(kSection, key, value, iniPath) && ok;
  };
  write(u"TabWidth", Decimal(settings.tabWidth));
  write(u"Font", settings.fontName + u"," + Decimal(settings.fontSize));
  write(u"Color", Decimal(settings.background) + u"," + Decimal(settings.textColour));
  for (int wordClass = kSyntax; wordClass < kWordClassCount; ++wordClass) {
    const ClassStyle& style = settings.classes[wordClass];
    write(std::u16string(ClassKey(wordClass)), Decimal(style.colour) + u"," + Decimal(style.effects));
  }
  if (settings.dialogFontName.empty()) {
    // The delete's result does not affect ok.
    IniDeleteValue(kSection, u"DialogFont", iniPath);
  } else {
    write(u"DialogFont", settings.dialogFontName + u"," + Decimal(settings.dialogFontSize));
  }
  return ok;
}

}  // namespace orba::kestrel
