/*
 * Checks how a load command line is split into a script path and its parameters, and how a path is
 * shortened for a tab caption.
 */
#include "kestrel/debugger/load_command.h"

#include <gtest/gtest.h>

namespace orba::kestrel {
namespace {

TEST(LoadCommand, PathAndParametersAreTakenApart) {
  struct Case {
    std::u16string command, path;
    std::vector<std::u16string> parameters;
  };
  // Relative paths are resolved against this folder, which ends with a separator.
  const std::u16string program = u"C:\\Prog\\ORBA\\";
  const Case cases[] = {
      {u"C:\\W\\A.OBX", u"C:\\W\\A.OBX", {}},
      // -r5 is a restart count, not a parameter; quotes keep "b c" together.
      {u"C:\\W\\A.OBX -r5 a \"b c\"", u"C:\\W\\A.OBX", {u"a", u"b c"}},
      {u"  C:\\My Scripts\\a.obx  x  ", u"C:\\My Scripts\\a.obx", {u"x"}},
      {u"\"C:\\My Scripts\\a.obx\" -R12 -rx \"\"", u"C:\\My Scripts\\a.obx", {u"-rx"}},
      {u"C:\\W\\A", u"C:\\W\\A.OBX", {}},
      {u"C:\\W.X\\readme.txt", u"C:\\W.X\\readme.OBX", {}},
      {u".\\tools\\t.obx", u"C:\\Prog\\ORBA\\tools\\t.obx", {}},
      {u"../lib/t.obx p", u"C:\\Prog\\lib/t.obx", {u"p"}},
  };
  for (const Case& c : cases) {
    LoadCommand parsed = ParseLoadCommand(c.command, program);
    EXPECT_EQ(parsed.path, c.path);
    EXPECT_EQ(parsed.parameters, c.parameters);
  }
}

TEST(LoadCommand, TabCaptionDropsFolderAndExtension) {
  // Only an .OBX extension is dropped, in either case; notes.txt keeps its extension.
  EXPECT_EQ(TabCaption(u"C:\\W\\MAIN.OBX"), u"MAIN");
  EXPECT_EQ(TabCaption(u"C:\\W\\lib.obx"), u"lib");
  EXPECT_EQ(TabCaption(u"/tmp/x/notes.txt"), u"notes.txt");
  EXPECT_EQ(FileNameOf(u"C:\\W\\MAIN.OBX"), u"MAIN.OBX");
}

}  // namespace
}  // namespace orba::kestrel
