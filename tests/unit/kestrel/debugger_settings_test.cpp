/*
 * Writes a Kestrel.INI into a temporary folder, reads it with ReadDebuggerSettings, and checks two
 * things: the settings returned, and what reading writes back into the file. A file without a
 * Version loses its Font and gains Version, FileUpMsgTime and key entries. Function key numbers
 * become key codes. Position, Size and Ratio are read as optional arrays, and a Ratio holding a
 * zero removes both Size and Ratio.
 */
#include "kestrel/debugger/debugger_settings.h"

#include <gtest/gtest.h>

#include "engine/common/ini_file.h"
#include "tests/unit/common/temp_folder.h"

namespace orba::kestrel {
namespace {

using testing::TempFolder;
using testing::WriteBytes;

// A Kestrel.INI holding `contents`, read as the window reads it at start.
struct SettingsFile {
  // The file is written before it is read, so the read sees these contents and may rewrite the
  // same INI.
  explicit SettingsFile(std::string_view contents) {
    WriteBytes(ini, contents);
    settings = ReadDebuggerSettings(ini);
  }
  // Members are initialised in declaration order: the folder must exist before `ini` takes its
  // path from it.
  TempFolder folder;
  const std::u16string ini = folder / u"Kestrel.INI";
  DebuggerSettings settings;
};

TEST(DebuggerSettings, AFreshFileGetsVersionTimeAndKeys) {
  SettingsFile file("[SET]\r\nFont=Old,9\r\nTabWidth=8\r\n");
  EXPECT_FALSE(file.settings.position);
  EXPECT_FALSE(file.settings.size);
  EXPECT_EQ(file.settings.fileUpMsgTime, 1600);
  // Key codes follow the Windows virtual keys, where Fn is 111 + n, so F5 gives 116.
  EXPECT_EQ(file.settings.KeyCode(kKeyRun), 116);  // F5
  EXPECT_EQ(file.settings.HintSuffix(kKeyStop), u" (F4)");
  // Without a version the old font goes; the rest stays.
  EXPECT_EQ(IniReadValue(u"SET", u"Font", file.ini), u"");
  EXPECT_EQ(IniReadValue(u"SET", u"TabWidth", file.ini), u"8");
  EXPECT_EQ(IniReadValue(u"SET", u"Version", file.ini), u"2.302");
  EXPECT_EQ(IniReadValue(u"SET", u"FileUpMsgTime", file.ini), u"1600");
  // No BtnStepOver entry was present, so the default function key number 8 (F8) is written.
  EXPECT_EQ(IniReadValue(u"SET", u"BtnStepOver", file.ini), u"8");
}

TEST(DebuggerSettings, FunctionKeysPlacementAndRatio) {
  SettingsFile file(
      "[SET]\r\nVersion=2.302\r\nFont=Kept,9\r\nBtnStop=4.9\r\nBtnRun=0\r\nBtnPause=-3\r\nBtnStepIn=x\r\n"
      "BtnStepOver=12\r\nPosition=10, 20\r\nSize=800 600\r\nRatio=300,200,150\r\nFileUpMsgTime=0\r\n");
  // A fractional number is cut to its whole part: 4.9 reads as 4, which is 111 + 4 = 115.
  EXPECT_EQ(file.settings.KeyCode(kKeyStop), 115);  // 4.9 is F4
  // Zero means no key, and then the hint suffix is empty as well.
  EXPECT_EQ(file.settings.KeyCode(kKeyRun), 0);
  EXPECT_EQ(file.settings.HintSuffix(kKeyRun), u"");
  EXPECT_EQ(file.settings.KeyCode(kKeyPause), 0);
  // Text that is not a number falls back to the key's default, F7 (118).
  EXPECT_EQ(file.settings.KeyCode(kKeyStepIn), 118);  // unreadable: the default F7
  EXPECT_EQ(file.settings.KeyCode(kKeyStepOver), 123);
  // Position is written with a comma and a blank, and Size with a blank only; both are read.
  EXPECT_EQ(file.settings.position, (std::array<int, 2>{10, 20}));
  EXPECT_EQ(file.settings.size, (std::array<int, 2>{800, 600}));
  EXPECT_EQ(file.settings.ratio, (std::array<int, 3>{300, 200, 150}));
  EXPECT_EQ(file.settings.fileUpMsgTime, 0);
  EXPECT_EQ(IniReadValue(u"SET", u"Font", file.ini), u"Kept,9");

  // Placement written here must read back unchanged on the next ReadDebuggerSettings.
  WriteWindowPlacement(file.ini, {1, 2}, {3, 4}, {5, 6, 7});
  file.settings = ReadDebuggerSettings(file.ini);
  EXPECT_EQ(file.settings.position, (std::array<int, 2>{1, 2}));
  EXPECT_EQ(file.settings.ratio, (std::array<int, 3>{5, 6, 7}));
}

TEST(DebuggerSettings, ARatioWithAZeroDropsSizeAndRatio) {
  SettingsFile file("[SET]\r\nVersion=2.302\r\nPosition=5,5\r\nSize=800,600\r\nRatio=300,0,150\r\n");
  // Only Size and Ratio are dropped, in memory and in the file; Position is kept.
  EXPECT_TRUE(file.settings.position);
  EXPECT_FALSE(file.settings.size);
  EXPECT_FALSE(file.settings.ratio);
  EXPECT_EQ(IniReadValue(u"SET", u"Size", file.ini), u"");
  EXPECT_EQ(IniReadValue(u"SET", u"Ratio", file.ini), u"");
}

}  // namespace
}  // namespace orba::kestrel
