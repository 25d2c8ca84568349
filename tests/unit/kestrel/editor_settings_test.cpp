/*
 * Checks how editor settings are read from and written to an INI file. A file without the settings
 * section gives a struct equal to DefaultEditorSettings. Values in the section override the
 * defaults one by one, and a part that doesn't parse keeps its default. A write followed by a read
 * gives back an equal struct, and the LineSpace key, which the struct only reads, stays in the
 * file. Each test writes its bytes into a fresh TempFolder, so tests share no files.
 */
#include "kestrel/editor/editor_settings.h"

#include <gtest/gtest.h>

#include "engine/common/ini_file.h"
#include "tests/unit/common/temp_folder.h"

namespace orba::kestrel {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

TEST(EditorSettings, MissingSectionGivesTheDefaults) {
  TempFolder folder;
  // Only an [Other] section is present, and its TabWidth=8 must not be taken, which is why
  // tabWidth is still expected to be 4 below.
  WriteBytes(folder / u"Kestrel.INI", "[Other]\r\nTabWidth=8\r\n");
  EditorSettings settings = ReadEditorSettings(folder / u"Kestrel.INI", false);
  EXPECT_EQ(settings, DefaultEditorSettings(false));
  EXPECT_EQ(settings.fontName, u"Courier New");
  EXPECT_EQ(settings.fontSize, 10);
  EXPECT_EQ(settings.tabWidth, 4);
  EXPECT_EQ(settings.background, 0xFFFFFFu);
  EXPECT_EQ(settings.textColour, 0u);
  EXPECT_EQ(settings.classes[kSyntax], (ClassStyle{0x000000, kEffectBold}));
  EXPECT_EQ(settings.classes[kConstant], (ClassStyle{0xC00000, 0}));
  EXPECT_EQ(settings.classes[kSpecialVar], (ClassStyle{0xE22B8A, 0}));
  EXPECT_EQ(settings.classes[kComment], (ClassStyle{0x808000, kEffectItalic}));
  // The second argument picks the default font: with true and no file at all a different font name
  // comes back, while false gave Courier New above.
  EXPECT_EQ(ReadEditorSettings(folder / u"absent.INI", true).fontName, u"ＭＳ ゴシック");
}

TEST(EditorSettings, ValuesAreReadWithTheirSeparatorsAndLimits) {
  TempFolder folder;
  // Each line tests one parsing rule. Font is split at the comma and trimmed. Color takes two $
  // hex values separated by a blank. Syntax uses a blank between decimal numbers. An entry with a
  // missing or unparsable part keeps that part's default.
  WriteBytes(folder / u"Kestrel.INI",
             "[SET]\r\nTabWidth=8\r\nFont= Lucida Console , 5 \r\nColor=$FFFFF0 $000080\r\n"
             "Syntax=255 3\r\nConstant=$00FF00\r\nComment=xyz,1\r\nString=16711680,x\r\n"
             "LineSpace=20\r\n");
  EditorSettings settings = ReadEditorSettings(folder / u"Kestrel.INI", false);
  EXPECT_EQ(settings.tabWidth, 8);
  EXPECT_EQ(settings.fontName, u"Lucida Console");
  EXPECT_EQ(settings.fontSize, 8);  // below 8 becomes 8
  EXPECT_EQ(settings.background, 0xFFFFF0u);
  EXPECT_EQ(settings.textColour, 0x000080u);
  // Syntax=255 3 reads as colour 255 in decimal and effects 3, which equals kEffectBold |
  // kEffectItalic.
  EXPECT_EQ(settings.classes[kSyntax], (ClassStyle{255, kEffectBold | kEffectItalic}));
  EXPECT_EQ(settings.classes[kConstant], (ClassStyle{0x00FF00, 0}));  // effects missing: default
  EXPECT_EQ(settings.classes[kComment], (ClassStyle{0x808000, 1}));   // colour not a number: default
  EXPECT_EQ(settings.classes[kString], (ClassStyle{0xFF0000, 0}));
  // LineSpace has no field checked here; it is read back through LineSpacePercent.
  EXPECT_EQ(settings.LineSpacePercent(), 20);
}

TEST(EditorSettings, WritingKeepsLineSpaceAndReadsBackTheSame) {
  TempFolder folder;
  const std::u16string ini = folder / u"Kestrel.INI";
  // The file holds only a LineSpace value, so the write below has to keep a key that no assignment
  // touched.
  WriteBytes(ini, "[SET]\r\nLineSpace=15\r\n");
  EditorSettings settings = ReadEditorSettings(ini, false);
  settings.tabWidth = 16;
  settings.fontName = u"Consolas";
  settings.fontSize = 12;
  settings.classes[kString] = {0x0000FF, kEffectItalic};
  settings.dialogFontName = u"Tahoma";
  settings.dialogFontSize = 9;
  // ASSERT rather than EXPECT: the reads below mean nothing if the file was not written.
  ASSERT_TRUE(WriteEditorSettings(settings, ini));
  EXPECT_EQ(IniReadValue(u"SET", u"LineSpace", ini), u"15");
  // Colours are written as decimals joined by a comma: 0xFFFFFF is 16777215 and the text colour is
  // 0, though the reader also accepts $ hex.
  EXPECT_EQ(IniReadValue(u"SET", u"Color", ini), u"16777215,0");
  // The style {0x0000FF, kEffectItalic} comes back as 255,2, so kEffectItalic is stored as 2.
  EXPECT_EQ(IniReadValue(u"SET", u"String", ini), u"255,2");
  // Round trip: every field assigned above, the dialog font included, must read back equal.
  EXPECT_EQ(ReadEditorSettings(ini, false), settings);
  // The raw bytes are checked because the font is stored as name and size in one key, with no
  // blank after the comma.
  EXPECT_NE(ReadBytes(ini).find("Font=Consolas,12"), std::string::npos);
}

}  // namespace
}  // namespace orba::kestrel
