// Cutting the program text into statements: the four lists, line numbers
// per file, escapes, member access on call results, TEXTBLOCK lines, ";"
// statements and single-line IFs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/message_language.h"
#include "engine/common/utf.h"
#include "engine/lang/load/statement_cutter.h"
#include "tests/unit/lang/loader_fake_definitions.h"

namespace orba::lang {
namespace {

using testing::FakeDefinitions;

// One cut statement flattened to UTF-8 strings so that whole programs compare with a single
// EXPECT_EQ. operator<< lets gtest print readable diffs.
struct Row {
  std::string statement;
  std::string sourceLine;  // "<line>,<source text>"
  std::string position;    // "<file>,<line>" or ""
  friend bool operator==(const Row&, const Row&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{\"" << r.statement << "\", \"" << r.sourceLine << "\", \"" << r.position << "\"}";
  }
};

// Builds one Row per statement index, pairing the statement with its source-line and position
// entries at the same index.
std::vector<Row> Rows(const Program& p) {
  std::vector<Row> rows;
  for (size_t i = 0; i < p.size(); ++i)
    rows.push_back({Utf16ToUtf8(p.statements[i]), Utf16ToUtf8(p.SourceLineEntry(i)), Utf16ToUtf8(p.PositionEntry(i))});
  return rows;
}

std::vector<std::u16string> Text(const std::vector<std::string>& lines) {
  std::vector<std::u16string> out;
  for (const auto& l : lines) out.push_back(U16(l));
  return out;
}

// Each test cuts into a fresh Program and records what the cutter hands to FakeDefinitions.
class LoaderCutter : public ::testing::Test {
 protected:
  // English messages make the expected error texts below stable. TearDown resets them again in
  // case a test switched them.
  void SetUp() override { SetMessagesInJapanese(false); }
  void TearDown() override { SetMessagesInJapanese(false); }

  std::vector<Row> Cut(const std::vector<std::string>& lines) {
    BuildStatementLists(Text(lines), program, fake);
    return Rows(program);
  }

  // program is declared before fake, so it is constructed first and the reference fake keeps is
  // valid.
  Program program;
  FakeDefinitions fake{program};
};

TEST_F(LoaderCutter, LineNumbersCountEachFileFromOne) {
  const auto rows = Cut({
      "PROCEDURE __MAIN__()",
      "X = 1; Y = 2",
      "IF A THEN B = 1 ELSE B = 2",
      "",
      "FEND",
      "FUNCTION F(A)",
      "RESULT = A",
      "FEND",
      "PROCEDURE C:\\W\\SUB.OBX()",
      "PRINT 1",
      "FEND",
      "PROCEDURE P()",
      "FEND",
  });
  const std::string ifLine = "2,IF A THEN B = 1 ELSE B = 2";
  const std::vector<Row> expected = {
      {"PROCEDURE __MAIN__()", "0,PROCEDURE __MAIN__()", "0,0"},
      {"X = 1", "1,X = 1", "0,1"},
      {"Y = 2", "1,Y = 2", "0,1"},
      {"IFB A", ifLine, "0,2"},
      {"B = 1", ifLine, "0,2"},
      {"ELSE", ifLine, "0,2"},
      {"B = 2", ifLine, "0,2"},
      {"ENDIF", ifLine, "0,2"},
      {"", "3,", ""},
      {"FEND", "3,FEND", ""},
      {"FUNCTION F(A)", "4,FUNCTION F(A)", "0,4"},
      {"RESULT = A", "5,RESULT = A", "0,5"},
      {"FEND", "6,FEND", "0,6"},
      {"PROCEDURE C:\\W\\SUB.OBX()", "0,PROCEDURE C:\\W\\SUB.OBX()", "1,0"},
      {"PRINT 1", "1,PRINT 1", "1,1"},
      {"FEND", "1,FEND", ""},
      {"PROCEDURE P()", "2,PROCEDURE P()", "1,2"},
      {"FEND", "3,FEND", "1,3"},
  };
  EXPECT_EQ(rows, expected);
  // Finish must be called after every statement exists: kinds and matched each hold one entry per
  // statement.
  EXPECT_TRUE(fake.finished);
  EXPECT_EQ(fake.kindsAtFinish, program.size());
  EXPECT_EQ(program.matched.size(), program.size());
}

// Escapes inside literals are rewritten in upper-case canonical form, so "<#cr>" becomes "<#_CR>".
// The parentheses of a call followed by "." become brackets, nested calls included. A line whose
// ")." parentheses do not balance becomes one error statement, while its source entry keeps the
// text. "(a)." inside a literal is left alone.
TEST_F(LoaderCutter, EscapesAndMemberAccessOnCallResults) {
  const auto rows = Cut({"PROCEDURE __MAIN__()", "X = \"Ab<#cr><#Tab><#dBl>\" + F(G(1).A).Name", "X = A).B(",
                         "Y = (F(A).B", "S = \"(a).\"; T = H().C", "FEND"});
  const std::vector<Row> expected = {
      {"PROCEDURE __MAIN__()", "0,PROCEDURE __MAIN__()", "0,0"},
      {"X = \"Ab<#_CR><#_TAB><#_DBL>\" + F[G[1].A].Name", "1,X = \"Ab<#_CR><#_TAB><#_DBL>\" + F(G(1).A).Name", "0,1"},
      {"__ORBA_ERROR_ARI__SyntaxError-45", "2,X = A).B(", "0,2"},
      {"__ORBA_ERROR_ARI__SyntaxError-45", "3,Y = (F(A).B", "0,3"},
      {"S = \"(a).\"", "4,S = \"(a).\"", "0,4"},
      {"T = H[].C", "4,T = H().C", "0,4"},
      {"FEND", "4,FEND", ""},
  };
  EXPECT_EQ(rows, expected);
}

// The rewrite reports false and leaves the line unchanged when parentheses are unbalanced. This
// only happens when ")." occurs outside a literal; otherwise there is nothing to check, and "X =
// (A" passes.
TEST(LoaderCallThenMember, RewritesOnlyBalancedParentheses) {
  struct Case { const char* in; const char* out; bool ok; };
  const Case cases[] = {
      {"X = F(A).B", "X = F[A].B", true},
      {"X = F(A, (B)).C.D(1).E", "X = F[A, (B)].C.D[1].E", true},
      {"X = (A)", "X = (A)", true},
      {"X = (A", "X = (A", true},  // no ")." at all: nothing to check
      {"X = \"a).\" + (B", "X = \"a).\" + (B", true},
      {"X = F(A).B + )", "X = F(A).B + )", false},
      {"X = A).B + (C)(", "X = A).B + (C)(", false},
  };
  for (const Case& c : cases) {
    std::u16string line = U16(c.in);
    EXPECT_EQ(RewriteCallThenMember(line), c.ok) << c.in;
    EXPECT_EQ(Utf16ToUtf8(line), c.out) << c.in;
  }
}

TEST_F(LoaderCutter, TextblockLinesAreNeitherRewrittenNorCut) {
  Cut({"PROCEDURE __MAIN__()", "TEXTBLOCK NOTE", "(see below).", "a).", "<#cr>; x = 1", "IF A THEN B",
       "ENDTEXTBLOCK", "FEND"});
  EXPECT_EQ(fake.collected, (std::vector<std::u16string>{u"(see below).", u"a).", u"<#cr>; x = 1", u"IF A THEN B"}));
  for (const auto& s : program.statements) EXPECT_EQ(s.find(u"__ORBA_ERROR_ARI__"), std::u16string::npos) << Utf16ToUtf8(s);
  // Emptied lines do not execute.
  EXPECT_FALSE(program.positions[2].Executes());
  EXPECT_EQ(program.sourceLines[3].line, 3);
}

// When the first statement cut from the closing line is not exactly "ENDTEXTBLOCK", every
// statement from that line becomes the same error. Here both "ENDTEXTBLOCK X" and "Y = 1" become
// that error. "ENDTEXTBLOCK;Z = 1" closes the block, and "Z = 1" stays an ordinary statement.
TEST_F(LoaderCutter, StatementsCutFromTheClosingLineMustCloseTheBlock) {
  const auto rows = Cut({"PROCEDURE __MAIN__()", "TEXTBLOCK", "ENDTEXTBLOCK X;Y = 1", "TEXTBLOCK", "ENDTEXTBLOCK;Z = 1",
                         "FEND"});
  const std::vector<Row> expected = {
      {"PROCEDURE __MAIN__()", "0,PROCEDURE __MAIN__()", "0,0"},
      {"", "1,TEXTBLOCK", ""},
      {"__ORBA_ERROR_ARI__SyntaxError-46", "2,ENDTEXTBLOCK X", "0,2"},
      {"__ORBA_ERROR_ARI__SyntaxError-46", "2,Y = 1", "0,2"},
      {"", "3,TEXTBLOCK", ""},
      {"", "4,ENDTEXTBLOCK", ""},
      {"Z = 1", "4,Z = 1", "0,4"},
      {"FEND", "4,FEND", ""},
  };
  EXPECT_EQ(rows, expected);
}

// ";" cuts a line only outside parentheses and literals, and empty parts such as "; ;" and a
// trailing ";" produce no statements. A DEF_DLL line is kept whole even though its parameter list
// holds ";".
TEST_F(LoaderCutter, WholeLinesAndParts) {
  const auto rows = Cut({"PROCEDURE __MAIN__()", "DEF_DLL F(int; int): int: x.dll", "A = F(1;2) ; ; B = \"x;y\";",
                         "X = \"open; Y = F(A).B", "FEND"});
  const std::vector<Row> expected = {
      {"PROCEDURE __MAIN__()", "0,PROCEDURE __MAIN__()", "0,0"},
      {"DEF_DLL F(int; int): int: x.dll", "1,DEF_DLL F(int; int): int: x.dll", "0,1"},
      {"A = F(1;2)", "2,A = F(1;2)", "0,2"},
      {"B = \"x;y\"", "2,B = \"x;y\"", "0,2"},
      // An unterminated string runs to the end of its line.
      {"X = \"open; Y = F(A).B", "3,X = \"open; Y = F(A).B", "0,3"},
      {"FEND", "3,FEND", ""},
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(LoaderCutter, FendInsideATextblockDoesNotMoveLineNumbers) {
  Cut({"PROCEDURE __MAIN__()", "TEXTBLOCK", "FEND", "PROCEDURE X.OBX()", "ENDTEXTBLOCK", "X = 1", "FEND",
       "FUNCTION F()", "FEND"});
  ASSERT_EQ(program.size(), 9u);
  EXPECT_EQ(Utf16ToUtf8(program.PositionEntry(5)), "0,5");
  EXPECT_EQ(Utf16ToUtf8(program.PositionEntry(7)), "0,6");
}

// In a PROCEDURE, including __MAIN__ and the module procedure reported as "M.P", a single-line IF
// that uses RESULT becomes an error naming the procedure. Inside FUNCTION F it expands normally,
// and the listener is told exactly once. "RESULTS" is a different name and expands.
TEST_F(LoaderCutter, ResultInSingleLineIfDependsOnTheEnclosingFunction) {
  const auto rows = Cut({"PROCEDURE __MAIN__()", "IF A THEN RESULT = 1", "FEND", "FUNCTION F()",
                         "IF A THEN RESULT = 1", "FEND", "MODULE M 0", "PROCEDURE P()", "IF (RESULT) THEN X = \"RESULT\"",
                         "IF A THEN RESULTS = 1", "FEND", "ENDMODULE"});
  EXPECT_EQ(rows[1].statement, "__ORBA_ERROR_ARI__There is RESULT: __MAIN__");
  EXPECT_EQ(rows[3].statement, "FUNCTION F()");
  EXPECT_EQ(rows[4].statement, "IFB A");
  EXPECT_EQ(rows[5].statement, "RESULT = 1");
  EXPECT_EQ(fake.resultNotes, 1);
  EXPECT_EQ(rows[12].statement, "__ORBA_ERROR_ARI__There is RESULT: M.P");
  EXPECT_EQ(rows[13].statement, "IFB A");
}

// 150000 parts on one line give 150000 statements plus the header and FEND. Rescanning the
// remaining line at each cut would make this quadratic. Each part's source entry holds only its
// own text, "F(A).B".
TEST_F(LoaderCutter, LongLineOfMemberCallsIsCutInLinearTime) {
  std::string line;
  const int count = 150000;
  for (int i = 0; i < count; ++i) line += "F(A).B;";
  Cut({"PROCEDURE __MAIN__()", line, "FEND"});
  ASSERT_EQ(program.size(), static_cast<size_t>(count + 2));
  EXPECT_EQ(program.statements[1], u"F[A].B");
  EXPECT_EQ(program.statements[count], u"F[A].B");
  EXPECT_EQ(program.sourceLines[count].text, u"F(A).B");
}

struct IfCase {
  const char* in;
  std::vector<std::string> out;
};

// Expands one line with a default enclosing function; the flag ExpandSingleLineIf sets is
// discarded.
std::vector<std::string> Expand(const char* text, EnclosingFunction f = {}) {
  bool result = false;
  std::vector<std::string> out;
  for (const auto& s : ExpandSingleLineIf(U16(text), f, result)) out.push_back(Utf16ToUtf8(s));
  return out;
}

// A complete single-line IF becomes IFB, then-part, ELSE, else-part, ENDIF, with the no-op
// statement filling a missing branch. A trailing ";" is dropped, THEN and ELSE inside literals are
// ignored, and the keywords are found right after ")". Without a then-part, only the IFB line is
// produced. A ";" in the body, ELSE without THEN, or a nested IF, IFB or ELSEIF yields one error
// statement.
TEST(LoaderSingleLineIf, ExpandsIntoBlockForm) {
  SetMessagesInJapanese(false);
  const std::string nop = "__DF_ORBA_SYNTAX_NOP__";
  const IfCase cases[] = {
      {"IF A THEN B = 1 ELSE B = 2", {"IFB A", "B = 1", "ELSE", "B = 2", "ENDIF"}},
      {"IF A THEN B = 1", {"IFB A", "B = 1", "ELSE", nop, "ENDIF"}},
      {"IF A THEN B = 1;", {"IFB A", "B = 1", "ELSE", nop, "ENDIF"}},
      {"IF A THEN ELSE B = 2", {"IFB A", nop, "ELSE", "B = 2", "ENDIF"}},
      {"IF (A)THEN B = F(1)ELSE C", {"IFB (A)", "B = F(1)", "ELSE", "C", "ENDIF"}},
      {"IF S = \" THEN \" THEN T = \" ELSE \"", {"IFB S = \" THEN \"", "T = \" ELSE \"", "ELSE", nop, "ENDIF"}},
      {"IF A", {"IFB A"}},
      {"IF A THEN", {"IFB A THEN"}},
      {"IF A THEN B = 1; C = 2", {"__ORBA_ERROR_ARI__The multi-declaration of the IF line is NG"}},
      {"IF A ELSE B = 2", {"__ORBA_ERROR_ARI__THEN: SyntaxError"}},
      {"IF A THEN IF B THEN C", {"__ORBA_ERROR_ARI__SyntaxError-85"}},
      {"IF A THEN IFB B", {"__ORBA_ERROR_ARI__SyntaxError-85"}},
      {"IF A THEN X ELSEIF B THEN Y", {"__ORBA_ERROR_ARI__SyntaxError-85"}},
  };
  for (const IfCase& c : cases) EXPECT_EQ(Expand(c.in), c.out) << c.in;

  // Messages are chosen when each statement is expanded, so switching the language mid-test
  // changes the next error text. The test switches back at the end so later tests see English.
  SetMessagesInJapanese(true);
  EXPECT_EQ(Expand("IF A THEN B = 1; C = 2"),
            std::vector<std::string>{"__ORBA_ERROR_ARI__IF行のマルチ宣言はNG"});
  EnclosingFunction procedure{EnclosingFunction::kProcedure, u"P"};
  EXPECT_EQ(Expand("IF A THEN RESULT = 1", procedure),
            std::vector<std::string>{"__ORBA_ERROR_ARI__PROCEDURE P: Resultは無効です"});
  SetMessagesInJapanese(false);
}

// RESULT counts only as a whole word outside literals. It must not follow "." and must not be
// followed by "[".
TEST(LoaderSingleLineIf, ResultAsAName) {
  struct Case { const char* text; bool uses; };
  const Case cases[] = {
      {"IF A THEN RESULT = 1", true},   {"IF RESULT THEN B", true},         {"IF A THEN X = F(RESULT)", true},
      {"IF A THEN RESULTS = 1", false}, {"IF A THEN X = \"RESULT\"", false}, {"IF A THEN X = M.RESULT", false},
      {"IF A THEN X = RESULT[1]", false},
  };
  for (const Case& c : cases) EXPECT_EQ(UsesResultAsName(U16(c.text)), c.uses) << c.text;
}

}  // namespace
}  // namespace orba::lang
