/*
 * Checks the common unit's start-up steps: deriving the program folder and settings file name from
 * a program path, and moving an old settings file from the program folder into the settings
 * folder. It also checks the process-wide values StartUpCommonUnit sets. The move tests build
 * their folders under one TempFolder through MoveScene. The last test points XDG_CONFIG_HOME at a
 * temporary folder outside Windows, so the real per-user folder is left alone.
 */
#include "engine/common/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/common/message_language.h"
#include "engine/common/paths.h"
#include "engine/common/utf.h"
#include "tests/unit/common/temp_folder.h"

namespace orba {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

TEST(StartUp, DerivesTheProgramFolderAndSettingsFileName) {
  struct Case {
    std::u16string program, folder, settings;
  };
  // The folder keeps its trailing separator. The settings name replaces the last extension with an
  // upper-case INI, or adds it when there is none; a dot in a folder name is not taken for an
  // extension.
  const Case cases[] = {
      {u"C:\\Tools\\ORBA\\Kestrel.exe", u"C:\\Tools\\ORBA\\", u"Kestrel.INI"},
      {u"C:\\a.b\\ORBA.EXE", u"C:\\a.b\\", u"ORBA.INI"},
      {u"/usr/local/bin/orba", u"/usr/local/bin/", u"orba.INI"},
      {u"C:\\x.y\\prog", u"C:\\x.y\\", u"prog.INI"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgramFolderOf(c.program), c.folder);
    EXPECT_EQ(SettingsFileNameOf(c.program), c.settings);
  }
}

// Creates the program folder but leaves the settings folder missing, so each test shows what
// MoveOldSettingsFile creates.
struct MoveScene {
  TempFolder root;
  std::u16string program = root / u"program";
  std::u16string settings = root / u"appdata" + platform::PathSeparator() + u"ORBA";
  MoveScene() { platform::CreateDirectories(program); }
  std::u16string InProgram(std::u16string_view name) { return program + platform::PathSeparator() + std::u16string(name); }
  std::u16string InSettings(std::u16string_view name) {
    return settings + platform::PathSeparator() + std::u16string(name);
  }
};

TEST(StartUp, MovesAnOldSettingsFileIntoTheSettingsFolder) {
  MoveScene scene;
  WriteBytes(scene.InProgram(u"ORBA.INI"), "[Log]\r\nFile=x\r\n");
  WriteBytes(scene.InProgram(u"ORBA.LOG"), "old log");
  // Moving this settings name also removes the log file beside it in the program folder.
  MoveOldSettingsFile(scene.program, scene.settings, u"ORBA.INI");
  EXPECT_EQ(ReadBytes(scene.InSettings(u"ORBA.INI")), "[Log]\r\nFile=x\r\n");
  EXPECT_FALSE(platform::FileExists(scene.InProgram(u"ORBA.INI")));
  EXPECT_FALSE(platform::FileExists(scene.InProgram(u"ORBA.LOG")));
}

TEST(StartUp, KeepsTheLogOfOtherProgramsAndAnExistingSettingsFile) {
  MoveScene scene;
  WriteBytes(scene.InProgram(u"Kestrel.INI"), "old");
  WriteBytes(scene.InProgram(u"ORBA.LOG"), "log");
  // For another settings name, the log file in the program folder stays in place.
  MoveOldSettingsFile(scene.program, scene.settings, u"Kestrel.INI");
  EXPECT_EQ(ReadBytes(scene.InSettings(u"Kestrel.INI")), "old");
  EXPECT_TRUE(platform::FileExists(scene.InProgram(u"ORBA.LOG")));

  // The settings folder already has its file: the program folder's stays.
  WriteBytes(scene.InProgram(u"Kestrel.INI"), "older");
  MoveOldSettingsFile(scene.program, scene.settings, u"Kestrel.INI");
  EXPECT_EQ(ReadBytes(scene.InSettings(u"Kestrel.INI")), "old");
  EXPECT_EQ(ReadBytes(scene.InProgram(u"Kestrel.INI")), "older");
}

TEST(StartUp, CreatesTheSettingsFolderEvenWithNothingToMove) {
  MoveScene scene;
  // Even with nothing to move, the call creates the settings folder.
  MoveOldSettingsFile(scene.program, scene.settings, u"ORBA.INI");
  EXPECT_TRUE(platform::DirectoryExists(scene.settings));
  EXPECT_FALSE(platform::FileExists(scene.InSettings(u"ORBA.INI")));
}

TEST(StartUp, SetsTheProcessValuesAndTheMessageLanguage) {
#ifndef _WIN32
  // Keep the real per-user folder out of the test.
  TempFolder config;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", Utf16ToUtf8(config.path()).c_str(), 1);
#endif
  // The message language is first set to the opposite of the system's, so the check after start-up
  // shows StartUpCommonUnit set it.
  SetMessagesInJapanese(!platform::SystemLanguageIsJapanese());
  StartUpCommonUnit();
  EXPECT_EQ(MessagesInJapanese(), platform::SystemLanguageIsJapanese());
  EXPECT_TRUE(platform::DirectoryExists(SettingsFolder(true)));
  EXPECT_EQ(ProgramFolder(), ProgramFolderOf(platform::ProgramPath()));
  EXPECT_EQ(ProgramFolder().back(), platform::PathSeparator());
  // The program folder ends with a separator, so the test executable's name is appended directly,
  // with .exe only where the separator is a backslash.
  EXPECT_TRUE(platform::FileExists(ProgramFolder() + u"orba_unit_tests" +
                                   (platform::PathSeparator() == u'\\' ? u".exe" : u"")));
  // The settings file name comes from the test executable's own name.
  EXPECT_EQ(SettingsFileName(), u"orba_unit_tests.INI");
  EXPECT_EQ(DefaultSettingsFile(), SettingsFolder(true) + platform::PathSeparator() + u"orba_unit_tests.INI");
#ifndef _WIN32
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
#endif
}

}  // namespace
}  // namespace orba
