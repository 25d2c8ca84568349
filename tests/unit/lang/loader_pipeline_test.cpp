// Files on disk through assembly, cutting, the definitions pass and block
// matching: the loader's statements are what the precompiler expects.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/common/message_language.h"
#include "engine/common/utf.h"
#include "engine/lang/load/block_matcher.h"
#include "engine/lang/load/definitions_pass.h"
#include "engine/lang/load/script_loader.h"
#include "engine/lang/load/statement_cutter.h"
#include "engine/lang/load/statement_kinds.h"
#include "tests/unit/lang/loader_fixture.h"

namespace orba::lang {
namespace {

using testing::CurrentDirectoryGuard;
using testing::RecordingHost;
using testing::ScriptFolder;

// Records only TEXTBLOCK names and texts. Every other declaration returns an empty text, log paths
// resolve to their own text, and escapes are returned unchanged.
class Declarations : public DeclarationTarget {
 public:
  std::u16string DefineConstant(std::u16string_view) override { return {}; }
  std::u16string DefineTextblock(std::u16string_view name) override {
    // operator[] creates an empty entry, so a TEXTBLOCK declared but never given text still
    // appears in the map.
    textblocks[std::u16string(name)];
    return {};
  }
  void SetTextblockText(std::u16string_view name, std::u16string text) override {
    textblocks[std::u16string(name)] = std::move(text);
  }
  std::u16string DefinePublic(std::u16string_view, bool, bool) override { return {}; }
  std::u16string DefineGlobalHashTables(std::u16string_view, bool) override { return {}; }
  bool ResolveLogPath(std::u16string_view text, std::u16string& path) override {
    path = std::u16string(text);
    return true;
  }
  std::u16string ExpandEscapes(std::u16string_view text) override { return std::u16string(text); }

  std::map<std::u16string, std::u16string> textblocks;
};

// How the engine joins the two halves of the precompiler.
class PrecompilerListener : public StatementListener {
 public:
  // definitions and target are declared before pass_, so they are constructed before pass_
  // receives them.
  explicit PrecompilerListener(Program& program) : program_(program), pass_(program.statements, definitions, target) {}
  void OnStatement(size_t index) override { pass_.OnStatement(index); }
  bool InTextblock() const override { return pass_.InTextblock(); }
  void NoteResultInFunction() override { pass_.NoteResult(); }
  // Blocks are matched only when the definitions pass reports success from Finish; otherwise kinds
  // stay as the pass left them.
  void Finish() override {
    if (pass_.Finish()) MatchBlocks(program_.statements, program_.kinds);
  }

  Definitions definitions;
  Declarations target;

 private:
  Program& program_;
  DefinitionsPass pass_;
};

class LoaderPipeline : public ::testing::Test {
 protected:
  void SetUp() override { SetMessagesInJapanese(false); }

  // Assembles and precompiles; returns the first problem ("" when none).
  std::string Compile(const std::u16string& main) {
    // The order is: assemble the files from disk, copy the file list into program, then cut with
    // the listener. An immediate error from the definitions pass is reported first. After that,
    // the first statement carrying the error prefix is reported.
    RecordingHost host;
    const AssembledProgram text = AssembleProgram(main, false, host);
    if (text.failed) return "assembly: " + Utf16ToUtf8(text.message);
    program.files = text.files;
    BuildStatementLists(text.lines, program, listener);
    if (listener.definitions.immediateError) return Utf16ToUtf8(listener.definitions.immediateError->message);
    for (const auto& s : program.statements)
      if (s.starts_with(u"__ORBA_ERROR_ARI__")) return Utf16ToUtf8(s);
    return {};
  }

  ScriptFolder folder;
  Program program;
  // program is declared before listener, so the Program reference passed here is already
  // constructed.
  PrecompilerListener listener{program};
};

// A one-line script is wrapped in PROCEDURE __MAIN__() and closed by an empty entry of kind kFend.
// __MAIN__ must be registered as a function.
TEST_F(LoaderPipeline, OneLineScript) {
  ASSERT_EQ(Compile(folder.Write("one.obx", {"x = 1"})), "");
  EXPECT_EQ(program.statements, (std::vector<std::u16string>{u"PROCEDURE __MAIN__()", u"X = 1", u""}));
  EXPECT_EQ(program.kinds, (std::vector<int>{kPlain, kPlain, kFend}));
  ASSERT_NE(listener.definitions.functions.Find(u"__MAIN__"), nullptr);
  EXPECT_EQ(program.files.size(), 1u);
}

// The five expanded statements match like a block IF between FOR and NEXT, and all keep position
// "0,2". Matching appends the shown suffix to the IFB statement.
TEST_F(LoaderPipeline, SingleLineIfsMatchAsBlocks) {
  ASSERT_EQ(Compile(folder.Write("if.obx", {"for i = 1 to 3", "  if i = 2 then print i else print 0", "next",
                                            "if i then", "print 1", "endif"})),
            "");
  // FOR, then the five statements of the single-line IF, then NEXT.
  EXPECT_EQ(program.kinds[1], kFor);
  EXPECT_EQ(program.kinds[2], kIfb);
  EXPECT_EQ(program.statements[2], u"I = 2`-3`2`4");
  EXPECT_EQ(program.kinds[4], kElse);
  EXPECT_EQ(program.kinds[6], kEndif);
  EXPECT_EQ(program.kinds[7], kNext);
  for (size_t i = 2; i <= 6; ++i) EXPECT_EQ(program.PositionEntry(i), u"0,2") << i;
  // "IF x THEN" alone opens a block that ENDIF closes.
  EXPECT_EQ(program.kinds[8], kIfb);
  EXPECT_EQ(program.kinds[10], kEndif);
}

// The guard makes the folder current, because the main file's CALL names a file relative to it.
// The TEXTBLOCK's lines are joined with CR LF. Statements from sub.obx are numbered by their own
// file (index 1) and line.
TEST_F(LoaderPipeline, TextblockKeepsItsTextAndIncludedFilesKeepTheirLines) {
  const auto main = folder.Write("main.obx", {"call sub(1, \"A\")", "textblock note", "See (below).", "a).",
                                              "endtextblock", "x = f(1).name"});
  folder.Write("sub.obx", {"", "y = 2"});
  CurrentDirectoryGuard cwd(folder.path());
  ASSERT_EQ(Compile(main), "");
  EXPECT_EQ(listener.target.textblocks[u"NOTE"], u"See (below).\r\na).");
  EXPECT_EQ(program.kinds[1], kCallFile);
  EXPECT_EQ(program.PositionEntry(6), u"0,6");
  EXPECT_EQ(program.statements[6], u"X = F[1].name");
  // sub.obx: an empty line 1, then "Y = 2" on line 2 of file 1.
  EXPECT_EQ(program.statements[10], u"Y = 2");
  EXPECT_EQ(program.PositionEntry(10), u"1,2");
  EXPECT_EQ(program.SourceLineEntry(10), u"2,Y = 2");
}

// A TEXTBLOCK left open at the end of the included file is reported by the definitions pass with
// this message.
TEST_F(LoaderPipeline, UnterminatedTextblockIsReported) {
  const auto main = folder.Write("main.obx", {"call sub", "x = 1"});
  folder.Write("sub.obx", {"textblock", "never closed"});
  CurrentDirectoryGuard cwd(folder.path());
  EXPECT_EQ(Compile(main), "ENDTEXTBLOCK is not defined");
}

}  // namespace
}  // namespace orba::lang
