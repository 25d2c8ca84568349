#include "kestrel/debugger/debugger_settings.h"

#include <gtest/gtest.h>

#include "engine/common/ini_file.h"
#include "tests/unit/common/temp_folder.h"

namespace orba::kestrel {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

TEST(DebuggerSettings, AFreshFileGetsVersionTimeAndKeys) {
  TempFolder folder;
  const std::u16string ini = folder / u"Kestrel.INI";
  WriteBytes(ini, "[SET]\r\nFont=Old,9\r\nTabWidth=8\r\n");
  DebuggerSettings settings = ReadDebuggerSettings(ini);
  EXPECT_FALSE(settings.position);
  EXPECT_FALSE(settings.size);
  EXPECT_EQ(settings.fileUpMsgTime, 1600);
  EXPECT_EQ(settings.KeyCode(kKeyRun), 116);  // F5
  EXPECT_EQ(settings.HintSuffix(kKeyStop), u" (F4)");
  // Without a version the old font goes; the rest stays.
  EXPECT_EQ(IniReadValue(u"SET", u"Font", ini), u"");
  EXPECT_EQ(IniReadValue(u"SET", u"TabWidth", ini), u"8");
  EXPECT_EQ(IniReadValue(u"SET", u"Version", ini), u"2.302");
  EXPECT_EQ(IniReadValue(u"SET", u"FileUpMsgTime", ini), u"1600");
  EXPECT_EQ(IniReadValue(u"SET", u"BtnStepOver", ini), u"8");
}

TEST(DebuggerSettings, FunctionKeysPlacementAndRatio) {
  TempFolder folder;
  const std::u16string ini = folder / u"Kestrel.INI";
  WriteBytes(ini,
             "[SET]\r\nVersion=2.302\r\nFont=Kept,9\r\nBtnStop=4.9\r\nBtnRun=0\r\nBtnPause=-3\r\nBtnStepIn=x\r\n"
             "BtnStepOver=12\r\nPosition=10, 20\r\nSize=800 600\r\nRatio=300,200,150\r\nFileUpMsgTime=0\r\n");
  DebuggerSettings settings = ReadDebuggerSettings(ini);
  EXPECT_EQ(settings.KeyCode(kKeyStop), 115);  // 4.9 is F4
  EXPECT_EQ(settings.KeyCode(kKeyRun), 0);
  EXPECT_EQ(settings.HintSuffix(kKeyRun), u"");
  EXPECT_EQ(settings.KeyCode(kKeyPause), 0);
  EXPECT_EQ(settings.KeyCode(kKeyStepIn), 118);  // unreadable: the default F7
  EXPECT_EQ(settings.KeyCode(kKeyStepOver), 123);
  EXPECT_EQ(settings.position, (std::array<int, 2>{10, 20}));
  EXPECT_EQ(settings.size, (std::array<int, 2>{800, 600}));
  EXPECT_EQ(settings.ratio, (std::array<int, 3>{300, 200, 150}));
  EXPECT_EQ(settings.fileUpMsgTime, 0);
  EXPECT_EQ(IniReadValue(u"SET", u"Font", ini), u"Kept,9");

  WriteWindowPlacement(ini, {1, 2}, {3, 4}, {5, 6, 7});
  settings = ReadDebuggerSettings(ini);
  EXPECT_EQ(settings.position, (std::array<int, 2>{1, 2}));
  EXPECT_EQ(settings.ratio, (std::array<int, 3>{5, 6, 7}));
}

TEST(DebuggerSettings, ARatioWithAZeroDropsSizeAndRatio) {
  TempFolder folder;
  const std::u16string ini = folder / u"Kestrel.INI";
  WriteBytes(ini, "[SET]\r\nVersion=2.302\r\nPosition=5,5\r\nSize=800,600\r\nRatio=300,0,150\r\n");
  DebuggerSettings settings = ReadDebuggerSettings(ini);
  EXPECT_TRUE(settings.position);
  EXPECT_FALSE(settings.size);
  EXPECT_FALSE(settings.ratio);
  EXPECT_EQ(IniReadValue(u"SET", u"Size", ini), u"");
  EXPECT_EQ(IniReadValue(u"SET", u"Ratio", ini), u"");
}

}  // namespace
}  // namespace orba::kestrel
