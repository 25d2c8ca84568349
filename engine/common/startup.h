// The start-up step of the common unit, run before anything else of a
// program, and the process-wide values it sets.
#pragma once

#include <string>
#include <string_view>

namespace orba {

// Sets the message-language flag from the system language, fixes the
// process-wide values below and, when the settings folder has no settings
// file yet, moves one left in the program folder there.
void StartUpCommonUnit();

// The folder of the running executable, with a trailing separator.
const std::u16string& ProgramFolder();
// The executable's file name with its extension changed to ".INI"
// ("Kestrel.exe" -> "Kestrel.INI").
const std::u16string& SettingsFileName();
// The settings file used when a caller names none: SettingsFileName() in
// SettingsFolder().
std::u16string DefaultSettingsFile();

// The pieces of the step, on given paths (the start-up step runs them on
// the real ones).
std::u16string ProgramFolderOf(std::u16string_view programPath);
std::u16string SettingsFileNameOf(std::u16string_view programPath);
// When `settingsFolder` holds no `settingsFileName`: creates the folder and
// moves a file of that name from `programFolder` into it (copied, and
// deleted only once the copy succeeded); for "ORBA.INI" also deletes the
// old "ORBA.LOG" beside it.
void MoveOldSettingsFile(std::u16string_view programFolder, std::u16string_view settingsFolder,
                         std::u16string_view settingsFileName);

}  // namespace orba
