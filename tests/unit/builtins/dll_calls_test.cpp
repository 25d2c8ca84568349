// DEF_DLL calls run by the engine where a script test cannot show them: the
// structure-size message box (a dialog would block the test program).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/message_box.h"
#include "engine/common/message_language.h"
#include "tests/unit/builtins/script_runner.h"

namespace orba::builtins {
namespace {

TEST(DllCalls, AnInlineTextPastTheStructureShowsTheSizeMessageAndMakesNoCall) {
  for (const bool japanese : {false, true}) {
    SetMessagesInJapanese(japanese);
    std::vector<std::u16string> boxes;
    SetMessageBoxHandler([&](std::u16string_view text, std::u16string_view, unsigned) {
      boxes.emplace_back(text);
      return kIdOk;
    });
    testing::ScriptRunner runner;
    // lstrlenA would crash on a structure's address; it is never called.
    EXPECT_EQ(runner.Run({u"DEF_DLL lstrlenA({INT, STRING}): INT: kernel32.dll", u"T = \"\"",
                          u"FOR I = 1 TO 2045", u"  T = T + \"x\"", u"NEXT", u"PRINT lstrlenA(1, T)",
                          u"PRINT LENGTH(T)"}),
              lang::RunResult::kFinished);
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(runner.host.printed, (std::vector<std::u16string>{u"0", u"2045"}));
    EXPECT_EQ(boxes, std::vector<std::u16string>{japanese ? u"構造体の大きさは2048バイトまでです"
                                                           : u"size of structure is up to 2048byte"});
  }
  SetMessagesInJapanese(false);
}

}  // namespace
}  // namespace orba::builtins
