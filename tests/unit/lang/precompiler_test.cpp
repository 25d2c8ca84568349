// Definitions pass and block matching, on statement lists as the loader
// cuts them.
#include <gtest/gtest.h>

#include <map>

#include "engine/common/message_language.h"
#include "engine/common/utf.h"
#include "engine/lang/load/block_matcher.h"
#include "engine/lang/load/definitions_pass.h"
#include "engine/lang/load/statement_kinds.h"

namespace orba::lang {
namespace {

// Stands in for the declaration side of the definitions pass: each call is recorded in a public
// list or map, so tests can see exactly which texts reached it. An empty returned string means
// success.
class RecordingTarget : public DeclarationTarget {
 public:
  std::vector<std::u16string> constants, publics, hashTables;
  std::map<std::u16string, std::u16string> textblocks;
  // Rejects any text without '=' with "SyntaxError-1"; the text is recorded before the check, so
  // rejected constants still appear in the list.
  std::u16string DefineConstant(std::u16string_view text) override {
    constants.emplace_back(text);
    return text.find(u'=') == std::u16string_view::npos ? u"SyntaxError-1" : u"";
  }
  // Registers the name with empty text; the body arrives later through SetTextblockText, which
  // overwrites this entry.
  std::u16string DefineTextblock(std::u16string_view name) override {
    textblocks[std::u16string(name)] = u"";
    return {};
  }
  void SetTextblockText(std::u16string_view name, std::u16string text) override {
    textblocks[std::u16string(name)] = std::move(text);
  }
  std::u16string DefinePublic(std::u16string_view item, bool, bool) override {
    publics.emplace_back(item);
    return {};
  }
  std::u16string DefineGlobalHashTables(std::u16string_view list, bool) override {
    hashTables.emplace_back(list);
    return {};
  }
  // Echoes the text as the path and fails only on empty text.
  bool ResolveLogPath(std::u16string_view text, std::u16string& path) override {
    path = std::u16string(text);
    return !text.empty();
  }
  // Returns the text unchanged, so escape handling never alters what the tests compare.
  std::u16string ExpandEscapes(std::u16string_view text) override { return std::u16string(text); }
};

// Holds everything one compile produces. The pass is built over references to these members, so
// Compile creates the object on the heap and fills it in place; kinds stays empty unless block
// matching ran.
struct Compiled {
  std::vector<std::u16string> statements;
  std::vector<int> kinds;
  Definitions definitions;
  RecordingTarget target;
};

// Runs the definitions pass over every statement, then block matching.
std::unique_ptr<Compiled> Compile(const std::vector<std::string>& lines) {
  auto c = std::make_unique<Compiled>();
  DefinitionsPass pass(c->statements, c->definitions, c->target);
  // Each statement is appended before OnStatement receives its index, so the pass can read the
  // text it is given and rewrite it in place.
  for (const auto& line : lines) {
    c->statements.push_back(U16(line));
    pass.OnStatement(c->statements.size() - 1);
  }
  // Block matching and the constructor check run only when Finish reports success; otherwise only
  // the definitions, including immediateError, carry the outcome.
  if (pass.Finish()) {
    MatchBlocks(c->statements, c->kinds);
    CheckConstructors(c->statements, c->definitions);
  }
  return c;
}

std::string S(const std::u16string& s) { return Utf16ToUtf8(s); }

// The first statement holding an error, without the marker; "" if none.
std::string FirstError(const Compiled& c) {
  // rfind at position 0 tests for the marker as a prefix, so a marker later in a statement is
  // ignored. An error in a statement takes precedence over the immediate error.
  for (const auto& s : c.statements)
    if (s.rfind(kErrorMarker, 0) == 0) return S(s.substr(std::u16string(kErrorMarker).size()));
  return c.definitions.immediateError ? S(c.definitions.immediateError->message) : "";
}

class Precompiler : public ::testing::Test {
 protected:
  // The message language is a global setting that BlockErrorsInBothLanguages switches, so every
  // test starts and ends in English.
  void SetUp() override { SetMessagesInJapanese(false); }
  void TearDown() override { SetMessagesInJapanese(false); }
};

TEST_F(Precompiler, OneLineScriptHasHeaderStatementAndFend) {
  auto c = Compile({"PROCEDURE __MAIN__()", "X = 1", "FEND"});
  EXPECT_EQ(c->kinds, (std::vector<int>{kPlain, kPlain, kFend}));
  EXPECT_EQ(S(c->statements[1]), "X = 1");
  // Function lookup ignores letter case, and header is the index of the PROCEDURE statement, 0
  // here.
  ASSERT_NE(c->definitions.functions.Find(u"__MAIN__"), nullptr);
  EXPECT_EQ(c->definitions.functions.Find(u"__main__")->header, 0u);
}

TEST_F(Precompiler, IfbOperandCarriesDistancesAndMissingParts) {
  std::vector<std::string> lines(20, "X = 1");
  lines[0] = "PROCEDURE __MAIN__()";
  lines[10] = "IFB A THEN";
  lines[12] = "ELSE";
  lines[15] = "ENDIF";
  lines[19] = "FEND";
  auto c = Compile(lines);
  EXPECT_EQ(FirstError(*c), "");
  // The operand lists the condition, then distances to the next ELSEIF, the ELSE and the ENDIF: 12
  // − 10 = 2 and 15 − 10 = 5. With no ELSEIF the first distance is −11, which lands on index 10 −
  // 11 = −1, the mark of a missing part.
  EXPECT_EQ(S(c->statements[10]), "A`-11`2`5");
  EXPECT_EQ(c->kinds[10], kIfb);
  EXPECT_EQ(c->kinds[12], kElse);
  EXPECT_EQ(c->kinds[15], kEndif);
  // Once matched, ELSE keeps no text of its own.
  EXPECT_EQ(S(c->statements[12]), "");
}

TEST_F(Precompiler, ElseIfChainsPointToTheirPartners) {
  auto c = Compile({"PROCEDURE __MAIN__()", "IFB A", "X = 1", "ELSEIF B", "X = 2", "ELSE", "X = 3", "ENDIF", "FEND"});
  EXPECT_EQ(FirstError(*c), "");
  // From the IFB at 1: ELSEIF at 3, ELSE at 5 and ENDIF at 7 give 2, 4 and 6. The ELSEIF has no
  // later ELSEIF, so its first distance is −4 (3 − 4 = −1), followed by 2 and 4 to ELSE and ENDIF.
  EXPECT_EQ(S(c->statements[1]), "A`2`4`6");
  EXPECT_EQ(S(c->statements[3]), "B`-4`2`4");
}

TEST_F(Precompiler, LoopOperands) {
  auto c = Compile({"PROCEDURE __MAIN__()", "FOR I = 1 TO 10 STEP 2", "FOR J = AUTO TO 5", "NEXT", "NEXT",
                    "FOR X IN A", "NEXT", "WHILE X < 3", "WEND", "REPEAT", "UNTIL X > 3", "FEND"});
  EXPECT_EQ(FirstError(*c), "");
  // FOR operands are variable, start, end, step and the distance to the matching NEXT: the outer
  // FOR at 1 has its NEXT at 4, so 3. The inner FOR omits STEP, gets step 1, and its NEXT is one
  // statement on.
  EXPECT_EQ(S(c->statements[1]), "I`1`10`2`3");
  EXPECT_EQ(S(c->statements[2]), "J`AUTO`5`1`1");
  // FOR IN keeps variable, collection and the distance 1 to its NEXT, and gets a kind of its own.
  EXPECT_EQ(S(c->statements[5]), "X`A`1");
  EXPECT_EQ(c->kinds[5], kForIn);
  EXPECT_EQ(S(c->statements[7]), "X < 3`1");
  // REPEAT has no condition, so its operand is empty before the distance 1 to UNTIL; UNTIL keeps
  // only its condition.
  EXPECT_EQ(S(c->statements[9]), "`1");
  EXPECT_EQ(S(c->statements[10]), "X > 3");
  EXPECT_EQ(c->kinds[10], kUntil);
}

TEST_F(Precompiler, SelectAndTryOperands) {
  auto c = Compile({"PROCEDURE __MAIN__()", "SELECT X", "CASE 1, 2", "Y = 1", "DEFAULT", "Y = 2", "SELEND",
                    "TRY", "Y = 3", "EXCEPT", "Y = 4", "ENDTRY", "FEND"});
  EXPECT_EQ(FirstError(*c), "");
  // SELECT holds the selector and, per branch, the distance from SELECT with that branch's text:
  // CASE at 2 is 1 away, DEFAULT at 4 is 3, SELEND at 6 is 5. The CASE statement keeps only its
  // values.
  EXPECT_EQ(S(c->statements[1]), "X`1,1, 2`3,DEFAULT`5,SELEND");
  EXPECT_EQ(S(c->statements[2]), "1, 2");
  EXPECT_EQ(c->kinds[4], kDefault);
  EXPECT_EQ(S(c->statements[7]), "1 2 2");
}

TEST_F(Precompiler, KeywordStatementsLoseTheirKeyword) {
  auto c = Compile({"PROCEDURE __MAIN__()", "PRINT 1 + 2", "BREAK 2", "EXITEXIT 3", "__DF_ORBA_SYNTAX_NOP__",
                    "ENDWITH X", "FEND"});
  // Keyword statements are reduced to their operand and are identified by kind instead.
  EXPECT_EQ(S(c->statements[1]), "1 + 2");
  EXPECT_EQ(c->kinds[1], kPrint);
  EXPECT_EQ(S(c->statements[2]), "2");
  EXPECT_EQ(c->kinds[3], kExitExit);
  EXPECT_EQ(c->kinds[4], kNop);
  // ENDWITH with no open WITH becomes a statement holding the error marker and message in place of
  // its text.
  EXPECT_EQ(S(c->statements[5]), "__ORBA_ERROR_ARI__SyntaxError-49");
}

TEST_F(Precompiler, BlockErrorsInBothLanguages) {
  struct Case {
    std::vector<std::string> body;
    std::string english, japanese;
  };
  const Case cases[] = {
      {{"ENDIF"}, "No corresponding IFB", "対応する IFB が無い"},
      {{"IFB A", "FOR I = 1 TO 3", "ENDIF", "NEXT"}, "IFB(IF)-ENDIF steps over the loop or block: FOR I = 1 TO 3",
       "IFB(IF)-ENDIF がループかブロックを跨いでいる、もしくはブロックの対応が取れていない: FOR I = 1 TO 3"},
      {{"IFB A"}, "It doesn't have ENDIF toward IFB", "IFB に対しENDIF が無い"},
      {{"IFB A", "ELSE", "ELSE", "ENDIF"}, "ELSE Multiplex definition", "ELSE多重定義"},
      {{"FOR I = 1", "NEXT"}, "It doesn't have \"TO\"", "TOが無い"},
      {{"FOR = 1 TO 2", "NEXT"}, "SyntaxError-50", "変数が無い"},
      {{"FOR I = 1 TO 2", "NEXT I"}, "Must describe nothing to NEXT", "NEXT の後に記述はできません"},
      {{"WHILE A"}, "It doesn't have WEND toward WHILE", "WHILE に対しWEND が無い"},
      {{"SELECT A", "DEFAULT", "DEFAULT", "SELEND"}, "DEFAULT Multiplex definition", "DEFAULT 多重定義 or SyntaxError"},
      {{"TRY", "X = 1", "ENDTRY"}, "It doesn't have FINALLY or EXCEPT toward TRY", "TRY に対し FINALLY, EXCEPT が無い"},
      {{"WHILE A", "TRY", "FINALLY", "BREAK", "ENDTRY", "WEND"},
       "\"Break\", \"Continue\", and \"Exit\" cannot be used in the part FINALLY",
       "FINALLY部では Break, Continue, Exit は使えません"},
      {{"OPTION NOSUCH"}, "OPTION:SyntaxError", "OPTION指定に間違いがあります"},
      {{"ENDTEXTBLOCK"}, "It doesn't pair with \"TEXTBLOCK\"", "TEXTBLOCK文と対になっていない"},
      {{"DEF_DLL F(int, string[]):int:x.dll"}, "string[] cannot specify the array", "string[] は配列指定できません"},
      {{"DEF_DLL F(quux):int:x.dll"}, "DEF_DLL:SyntaxError:quux", "DEF_DLLの定義に間違いがあります:quux"},
  };
  // Each body is wrapped in a __MAIN__ procedure, and its first line labels any failure, so a
  // failing case can be found in either language pass.
  for (const bool japanese : {false, true}) {
    SetMessagesInJapanese(japanese);
    for (const auto& c : cases) {
      std::vector<std::string> lines{"PROCEDURE __MAIN__()"};
      lines.insert(lines.end(), c.body.begin(), c.body.end());
      lines.push_back("FEND");
      // Every case is compiled afresh, so its messages come out in the language that was just set.
      EXPECT_EQ(FirstError(*Compile(lines)), japanese ? c.japanese : c.english) << c.body[0];
    }
  }
}

TEST_F(Precompiler, FunctionDefinitions) {
  auto c = Compile({"PROCEDURE __MAIN__()", "FEND", "FUNCTION F(A)", "RESULT = A", "FEND", "FUNCTION G()",
                    "X = 1", "FEND", "PROCEDURE P()", "RESULT = 1", "FEND", "PROCEDURE F()", "FEND"});
  EXPECT_EQ(c->definitions.functions.Find(u"F")->kind, FunctionKind::kFunction);
  // Errors go to different statements: a FUNCTION without RESULT at its FEND (7), a PROCEDURE
  // using RESULT at the RESULT line (9), and a second F at its header (11), even though the first
  // F is a FUNCTION and this one a PROCEDURE.
  EXPECT_EQ(S(c->statements[7]), "__ORBA_ERROR_ARI__It doesn't have RESULT: G");
  EXPECT_EQ(S(c->statements[9]), "__ORBA_ERROR_ARI__There is RESULT: P");
  EXPECT_EQ(S(c->statements[11]), "__ORBA_ERROR_ARI__It is multiplex definition: F");
}

TEST_F(Precompiler, UnclosedFunctionIsReportedAtOnce) {
  // Q opens while P is still open. This is reported through immediateError, naming Q and its
  // statement 3.
  auto c = Compile({"PROCEDURE __MAIN__()", "FEND", "PROCEDURE P()", "PROCEDURE Q()", "FEND"});
  ASSERT_TRUE(c->definitions.immediateError);
  EXPECT_EQ(S(c->definitions.immediateError->message), "Function/Procedure is nest or not closed: Q");
  EXPECT_EQ(c->definitions.immediateError->statement, 3u);
}

TEST_F(Precompiler, ModulesQualifyTheirMembers) {
  // Inside MODULE M every declared name gets the prefix "M.", the procedure named after the module
  // is stored as M.M, and DIM entries go to DefinePublic.
  auto c = Compile({"PROCEDURE __MAIN__()", "FEND", "MODULE M 0", "CONST K = 1", "DIM V = 2, A[] = 1, 2",
                    "PUBLIC HASHTBL H = HASH_SORT", "TEXTBLOCK T", "line one", "line two", "ENDTEXTBLOCK",
                    "PROCEDURE M()", "FEND", "ENDMODULE"});
  EXPECT_EQ(FirstError(*c), "");
  EXPECT_TRUE(c->definitions.modules.Contains(u"M"));
  EXPECT_NE(c->definitions.functions.Find(u"M.M"), nullptr);
  EXPECT_EQ(c->target.constants, (std::vector<std::u16string>{u"M.K = 1"}));
  EXPECT_EQ(c->target.publics, (std::vector<std::u16string>{u"M.V = 2", u"M.A[] = 1, 2"}));
  // The hash table text is rebuilt from the qualified name and the rest of the entry, leaving no
  // blank before '='.
  EXPECT_EQ(c->target.hashTables, (std::vector<std::u16string>{u"M.H= HASH_SORT"}));
  // Textblock lines are joined with CR LF, with none after the last line.
  EXPECT_EQ(c->target.textblocks[u"M.T"], u"line one\r\nline two");
  // Statements 2 to 9, MODULE through ENDTEXTBLOCK, are consumed by the pass and left empty.
  for (size_t i = 2; i <= 9; ++i) EXPECT_EQ(S(c->statements[i]), "") << i;
}

TEST_F(Precompiler, PublicListKeepsArrayInitialisersWhole) {
  // Commas split the list only up to an array with an initialiser, which keeps the remaining
  // commas as its values.
  auto c = Compile({"PROCEDURE __MAIN__()", "PUBLIC A[3], B = 5, C[] = 1, 2", "FEND"});
  EXPECT_EQ(c->target.publics, (std::vector<std::u16string>{u"A[3]", u"B = 5", u"C[] = 1, 2"}));
}

TEST_F(Precompiler, ModuleErrors) {
  // The constructor, the function named after its module, must take no arguments.
  EXPECT_EQ(FirstError(*Compile({"PROCEDURE __MAIN__()", "FEND", "MODULE M 0", "FUNCTION M(A)", "RESULT = 1",
                                 "FEND", "ENDMODULE"})),
            "Argument is not put on the constructor function");
  EXPECT_EQ(FirstError(*Compile({"PROCEDURE __MAIN__()", "FEND", "MODULE THIS 0", "ENDMODULE"})),
            "prohibition word: THIS");
  EXPECT_EQ(FirstError(*Compile({"PROCEDURE __MAIN__()", "FEND", "MODULE M 0"})),
            "ENDMODULE(ENDCLASS) is not defined: MODULE(CLASS)M");
  // An ENDMODULE with no open MODULE gets a bare syntax error.
  EXPECT_EQ(FirstError(*Compile({"PROCEDURE __MAIN__()", "FEND", "ENDMODULE"})), "SyntaxError-35");
}

TEST_F(Precompiler, Options) {
  // POSITION takes two comma-separated numbers and DEFAULTFONT a quoted "name,size"; the commas
  // inside them must not be read as separators between options.
  auto c = Compile({"PROCEDURE __MAIN__()", "OPTION EXPLICIT, SAMESTR", "OPTION POSITION=10,-20, LOGLINES=50",
                    "OPTION DEFAULTFONT=\"MS UI Gothic,12\", DLGTITLE=\"My Title\"", "FEND"});
  EXPECT_EQ(FirstError(*c), "");
  const auto& o = c->definitions.options;
  EXPECT_TRUE(o.explicitDeclarations && o.sameStr && o.positionSet);
  // Options that are not named keep their defaults, as shortCircuit staying off shows.
  EXPECT_FALSE(o.shortCircuit);
  EXPECT_EQ(o.positionX, 10);
  EXPECT_EQ(o.positionY, -20);
  EXPECT_EQ(o.logLines, 50);
  EXPECT_EQ(o.defaultFontName, u"MS UI Gothic");
  EXPECT_EQ(o.defaultFontSize, 12);
  EXPECT_EQ(o.dialogTitle, u"My Title");
  // A negative LOGLINES is refused with the general OPTION error.
  EXPECT_EQ(FirstError(*Compile({"PROCEDURE __MAIN__()", "OPTION LOGLINES=-1", "FEND"})), "OPTION:SyntaxError");
}

}  // namespace
}  // namespace orba::lang
