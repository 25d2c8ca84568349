/*
 * Reads and writes the debugger window's settings in the SET section of an INI file. Read parses
 * the placement numbers and numeric values, and writes back the version, the balloon time and any
 * missing function keys. Written placement uses the same comma-separated form that Numbers reads
 * back.
 */
#include "kestrel/debugger/debugger_settings.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/common/ini_file.h"
#include "engine/common/string_helpers.h"
#include "engine/common/text_file.h"
#include "engine/lang/data/number_text.h"

namespace orba::kestrel {
namespace {

constexpr std::u16string_view kSection = u"SET";

std::u16string Decimal(long long value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// A number from a settings text, truncated ("4.9" is 4); none when the
// text is no number.
std::optional<int> Truncated(std::u16string_view text) {
  std::optional<double> value = lang::ParseNumberText(TrimBlanksView(text));
  // Non-finite values and magnitudes above 1e9 are rejected, so the cast to int cannot overflow.
  // "-2.7" truncates to -2.
  if (!value || !std::isfinite(*value) || std::fabs(*value) > 1e9) return std::nullopt;
  return static_cast<int>(std::trunc(*value));
}

// The numbers of a value split at blanks and commas; none when a piece is
// no number or the count differs from N.
template <size_t N>
std::optional<std::array<int, N>> Numbers(std::u16string_view text) {
  std::vector<int> numbers;
  std::u16string piece;
  // Closes the current piece. Empty pieces are skipped, so runs of separators count as one.
  // Example: "10, 20" and "10,,20" both give {10, 20}.
  auto finish = [&]() -> bool {
    if (piece.empty()) return true;
    std::optional<int> n = Truncated(piece);
    piece.clear();
    if (!n) return false;
    numbers.push_back(*n);
    return true;
  };
  for (char16_t c : text) {
    if (c == u',' || IsBlank(c)) {
      if (!finish()) return std::nullopt;
    } else {
      piece += c;
    }
  }
  // The last piece is closed here too. With N = 2, "1,2,3" is rejected for its count.
  if (!finish() || numbers.size() != N) return std::nullopt;
  std::array<int, N> result{};
  for (size_t i = 0; i < N; ++i) result[i] = numbers[i];
  return result;
}

TextLines FileLines(std::u16string_view iniPath) {
  TextLines lines;
  int encoding = 0;
  if (ReadTextFile(IniFilePath(iniPath), lines, encoding)) lines.clear();
  return lines;
}

}  // namespace

std::u16string_view DebugKeyName(DebugKey key) {
  static constexpr std::u16string_view kNames[kDebugKeyCount] = {u"BtnStop", u"BtnRun", u"BtnPause", u"BtnStepIn",
                                                                 u"BtnStepOver"};
  // The names are indexed by the enum's order, so the two must stay in step.
  return kNames[key];
}

int DebuggerSettings::KeyCode(DebugKey key) const {
  const int n = functionKeys[key];
  // The F-key number maps to a virtual-key code by adding 111. Example: F5 gives 116.
  return n > 0 ? n + 111 : 0;
}

std::u16string DebuggerSettings::HintSuffix(DebugKey key) const {
  const int n = functionKeys[key];
  return n > 0 ? u" (F" + Decimal(n) + u")" : u"";
}

DebuggerSettings ReadDebuggerSettings(std::u16string_view iniPath) {
  DebuggerSettings settings;
  auto read = [&](std::u16string_view key) { return IniReadValue(kSection, key, iniPath); };
  auto write = [&](std::u16string_view key, std::u16string_view value) { IniWriteValue(kSection, key, value, iniPath); };

  const std::u16string version = TrimBlanks(read(u"Version"));
  // A file with a different version gets the current version written. A file with no version at
  // all also loses its "Font" key first.
  if (version != kSettingsVersion) {
    // Files older than the version key kept a font the editor no longer reads.
    if (version.empty()) IniDeleteValue(kSection, u"Font", iniPath);
    write(u"Version", kSettingsVersion);
  }

  // A saved Ratio containing a zero middle part, such as "300,0,120", discards both the size and
  // the ratio, so they are read as absent.
  if (read(u"Ratio").find(u",0,") != std::u16string::npos) {
    IniDeleteValue(kSection, u"Size", iniPath);
    IniDeleteValue(kSection, u"Ratio", iniPath);
  }
  settings.position = Numbers<2>(read(u"Position"));
  settings.size = Numbers<2>(read(u"Size"));
  settings.ratio = Numbers<3>(read(u"Ratio"));

  if (std::optional<int> ms = Truncated(read(u"FileUpMsgTime"))) settings.fileUpMsgTime = *ms;
  // The value is always written back, so the file holds either the value read or the default.
  write(u"FileUpMsgTime", Decimal(settings.fileUpMsgTime));

  const TextLines lines = FileLines(iniPath);
  // The key is looked up in the file's lines so that a missing key can be told apart from one that
  // exists but does not parse.
  for (int i = 0; i < kDebugKeyCount; ++i) {
    const auto key = static_cast<DebugKey>(i);
    bool found = false;
    const std::u16string text = IniFindValue(lines, kSection, DebugKeyName(key), &found);
    if (!found) {
      // A missing key gets its default written. A present key that is not a number keeps the
      // default and is not rewritten.
      write(DebugKeyName(key), Decimal(settings.functionKeys[i]));
    } else if (std::optional<int> n = Truncated(text)) {
      settings.functionKeys[i] = *n;
    }
  }
  return settings;
}

void WriteWindowPlacement(std::u16string_view iniPath, const std::array<int, 2>& position,
                          const std::array<int, 2>& size, const std::array<int, 3>& ratio) {
  // Written as "x,y" and "a,b,c", the form that Numbers parses on the next read.
  IniWriteValue(kSection, u"Position", Decimal(position[0]) + u"," + Decimal(position[1]), iniPath);
  IniWriteValue(kSection, u"Size", Decimal(size[0]) + u"," + Decimal(size[1]), iniPath);
  IniWriteValue(kSection, u"Ratio", Decimal(ratio[0]) + u"," + Decimal(ratio[1]) + u"," + Decimal(ratio[2]), iniPath);
}

}  // namespace orba::kestrel
