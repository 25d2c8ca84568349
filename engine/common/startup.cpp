/*
 * Derives the program folder and the settings file name from the executable's path, and at
 * start-up sets the message language and moves a settings file left beside the executable into the
 * per-user settings folder. Values() caches both derived strings in a function-local static.
 * ProgramFolder, SettingsFileName and DefaultSettingsFile therefore see the same values whether or
 * not StartUpCommonUnit ran first.
 */
#include "engine/common/startup.h"

#include "engine/common/message_language.h"
#include "engine/common/paths.h"
#include "engine/common/string_helpers.h"
#include "engine/platform/platform.h"

namespace orba {
namespace {

struct ProcessValues {
  std::u16string programFolder;
  std::u16string settingsFileName;
};

// Computed once, on first use (normally by StartUpCommonUnit), and never
// changed afterwards.
const ProcessValues& Values() {
  // A function-local static is initialised once, even with concurrent first callers, so the
  // executable path is queried only a single time.
  static const ProcessValues values = [] {
    const std::u16string program = platform::ProgramPath();
    return ProcessValues{ProgramFolderOf(program), SettingsFileNameOf(program)};
  }();
  return values;
}

// Index of the first character after the last "\" or "/", or 0 when there is none; e.g.
// "C:\App\Kestrel.exe" gives 7.
size_t FileNameStart(std::u16string_view path) {
  const size_t last = path.find_last_of(u"\\/");
  return last == std::u16string_view::npos ? 0 : last + 1;
}

// Adds a separator only when the folder is non-empty and lacks a trailing one, so an empty folder
// yields the bare name.
std::u16string InFolder(std::u16string_view folder, std::u16string_view name) {
  std::u16string out(folder);
  if (!out.empty() && out.back() != u'\\' && out.back() != u'/') out.push_back(platform::PathSeparator());
  out.append(name);
  return out;
}

}  // namespace

std::u16string ProgramFolderOf(std::u16string_view programPath) {
  return std::u16string(programPath.substr(0, FileNameStart(programPath)));
}

// Only the file-name part is searched for a dot, so a dot in a folder name is ignored; "a.b.exe"
// gives "a.b.INI", and a name without a dot just gets ".INI" appended.
std::u16string SettingsFileNameOf(std::u16string_view programPath) {
  std::u16string_view name = programPath.substr(FileNameStart(programPath));
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string_view::npos) name = name.substr(0, dot);
  return std::u16string(name) + u".INI";
}

void MoveOldSettingsFile(std::u16string_view programFolder, std::u16string_view settingsFolder,
                         std::u16string_view settingsFileName) {
  const std::u16string settingsFile = InFolder(settingsFolder, settingsFileName);
  // An existing settings file in the settings folder is never overwritten by an old one.
  if (platform::FileExists(settingsFile)) return;
  // The folder is created even when there is no old file to move.
  platform::CreateDirectories(settingsFolder);
  const std::u16string oldFile = InFolder(programFolder, settingsFileName);
  if (!platform::FileExists(oldFile)) return;
  // Never lose the user's settings: the old file goes only once copied.
  if (!platform::CopyFileTo(oldFile, settingsFile)) return;
  platform::RemoveFile(oldFile);
  // The name is compared ignoring case, so "orba.ini" also removes the old log.
  if (EqualsIgnoreCase(settingsFileName, u"ORBA.INI")) platform::RemoveFile(InFolder(programFolder, u"ORBA.LOG"));
}

void StartUpCommonUnit() {
  SetMessagesInJapanese(platform::SystemLanguageIsJapanese());
  const ProcessValues& values = Values();
  MoveOldSettingsFile(values.programFolder, SettingsFolder(true), values.settingsFileName);
}

const std::u16string& ProgramFolder() { return Values().programFolder; }

const std::u16string& SettingsFileName() { return Values().settingsFileName; }

std::u16string DefaultSettingsFile() { return InFolder(SettingsFolder(true), SettingsFileName()); }

}  // namespace orba
