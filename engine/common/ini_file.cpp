#include "engine/common/ini_file.h"

#include "engine/common/paths.h"
#include "engine/common/startup.h"
#include "engine/common/string_helpers.h"
#include "engine/platform/platform.h"

namespace orba {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);
constexpr int kBlankLinesKeptBeforeNextSection = 3;

// True for a section line; `name` gets its inner text, trimmed.
bool IsSectionLine(std::u16string_view line, std::u16string_view* name = nullptr) {
  std::u16string_view text = TrimBlanksView(line);
  if (text.empty() || text.front() != u'[') return false;
  if (name) {
    text.remove_prefix(1);
    const size_t close = text.rfind(u']');
    if (close != std::u16string_view::npos) text = text.substr(0, close);
    *name = TrimBlanksView(text);
  }
  return true;
}

// True for a value line of `key`.
bool IsKeyLine(std::u16string_view line, std::u16string_view key) {
  const size_t equals = line.find(u'=');
  return equals != std::u16string_view::npos && EqualsIgnoreCase(TrimBlanksView(line.substr(0, equals)), key);
}

bool IsBlankLine(std::u16string_view line) { return TrimBlanksView(line).empty(); }

// Where a section and one of its keys lie: the section line, the line that
// ends the section (the next section line, or the end), the key's line.
struct Place {
  size_t section = kNone;
  size_t end = kNone;
  size_t key = kNone;
};

Place Locate(const TextLines& lines, std::u16string_view section, std::u16string_view key) {
  section = TrimBlanksView(section);
  key = TrimBlanksView(key);
  Place place;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::u16string_view name;
    if (IsSectionLine(lines[i], &name) && EqualsIgnoreCase(name, section)) {
      place.section = i;
      break;
    }
  }
  if (place.section == kNone) return place;
  place.end = lines.size();
  for (size_t i = place.section + 1; i < lines.size(); ++i) {
    if (IsSectionLine(lines[i])) {
      place.end = i;
      break;
    }
    if (place.key == kNone && !key.empty() && IsKeyLine(lines[i], key)) place.key = i;
  }
  return place;
}

std::u16string ValueOf(std::u16string_view line) {
  std::u16string_view value = TrimBlanksView(line.substr(line.find(u'=') + 1));
  if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') value = value.substr(1, value.size() - 2);
  return std::u16string(value);
}

bool SurvivesAnsi(std::u16string_view text) {
  std::string bytes;
  return platform::Utf16ToAnsi(text, bytes) && platform::AnsiToUtf16(bytes) == text;
}

// Reads the file for a change. False when it exists but cannot be read,
// so that a change never replaces a file we could not see.
bool LoadForChange(const std::u16string& path, TextLines& lines, int& encoding, bool& existed) {
  platform::FileError error;
  if (!ReadTextFile(path, lines, encoding, &error)) {
    existed = true;
    return true;
  }
  existed = false;
  lines.clear();
  return error.notFound;
}

}  // namespace

std::u16string IniFilePath(std::u16string_view file) {
  if (file.empty()) return DefaultSettingsFile();
  return ResolvePath(file);
}

std::u16string IniFindValue(const TextLines& lines, std::u16string_view section, std::u16string_view key,
                            bool* found) {
  const Place place = Locate(lines, section, key);
  if (found) *found = place.key != kNone;
  return place.key == kNone ? std::u16string{} : ValueOf(lines[place.key]);
}

std::u16string IniValueText(std::u16string_view value) {
  const bool blankAtEnd = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
  const bool quoted = value.size() >= 2 && value.front() == u'"' && value.back() == u'"';
  if (!blankAtEnd && !quoted) return std::u16string(value);
  return u"\"" + std::u16string(value) + u"\"";
}

void IniSetValue(TextLines& lines, std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  const Place place = Locate(lines, section, key);
  std::u16string line = std::u16string(key) + u"=" + IniValueText(value);
  if (place.key != kNone) {
    lines[place.key] = std::move(line);
  } else if (place.section == kNone) {
    lines.push_back(u"[" + std::u16string(section) + u"]");
    lines.push_back(std::move(line));
  } else if (place.end == lines.size()) {
    lines.push_back(std::move(line));
  } else {
    // Keep the blank lines that separate this section from the next one
    // after the new line.
    size_t at = place.end;
    for (int k = 0; k < kBlankLinesKeptBeforeNextSection && at > place.section + 1 && IsBlankLine(lines[at - 1]); ++k)
      --at;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  }
}

bool IniRemoveValue(TextLines& lines, std::u16string_view section, std::u16string_view key) {
  const Place place = Locate(lines, section, key);
  if (key.empty()) {
    if (place.section == kNone) return false;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(place.section),
                lines.begin() + static_cast<std::ptrdiff_t>(place.end));
    return true;
  }
  if (place.key == kNone) return false;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(place.key));
  return true;
}

std::u16string IniReadValue(std::u16string_view section, std::u16string_view key, std::u16string_view file) {
  TextLines lines;
  int encoding;
  if (ReadTextFile(IniFilePath(file), lines, encoding)) return {};
  return IniFindValue(lines, section, key);
}

bool IniWriteValue(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                   std::u16string_view file) {
  const std::u16string path = IniFilePath(file);
  TextLines lines;
  int encoding = kEncodingAnsi;
  bool existed;
  if (!LoadForChange(path, lines, encoding, existed)) return false;
  IniSetValue(lines, section, key, value);
  if (!existed || encoding == kEncodingAnsi) {
    // An ANSI (or new) file stays ANSI while the new texts fit the code
    // page; otherwise it becomes UTF-8 so nothing is lost.
    encoding = SurvivesAnsi(section) && SurvivesAnsi(key) && SurvivesAnsi(value) ? kEncodingAnsiForced
                                                                                  : kEncodingUtf8;
  }
  return !WriteTextFile(path, lines, encoding);
}

bool IniDeleteValue(std::u16string_view section, std::u16string_view key, std::u16string_view file) {
  const std::u16string path = IniFilePath(file);
  TextLines lines;
  int encoding;
  bool existed;
  if (!LoadForChange(path, lines, encoding, existed) || !existed) return false;
  if (!IniRemoveValue(lines, section, key)) return false;
  // An ANSI file stays ANSI unless a line read from it no longer fits the
  // code page (an undecodable byte), which then goes out as UTF-8.
  return !WriteTextFile(path, lines, encoding);
}

}  // namespace orba
