#include "kestrel/editor/word_classes.h"

#include <gtest/gtest.h>

#include "engine/common/utf.h"
#include "kestrel/editor/colour_runs.h"
#include "kestrel/editor/editor_settings.h"

namespace orba::kestrel {
namespace {

std::string Show(std::u16string_view s) { return Utf16ToUtf8(s); }

// Settings in which every class has a colour of its own, so that no class
// folds into another.
EditorSettings DistinctColours() {
  EditorSettings settings = DefaultEditorSettings(false);
  for (int c = kSyntax; c < kWordClassCount; ++c) settings.classes[c] = {static_cast<uint32_t>(0x100000 * c), 0};
  return settings;
}

std::u16string Runs(std::u16string_view line, const EditorSettings& settings = DistinctColours()) {
  static const WordClassifier classifier;
  return ColourRunsText(LineColourRuns(line, classifier, settings));
}

TEST(WordClassifier, ListsDecideInOrder) {
  const WordClassifier classifier;
  struct Case {
    std::u16string word;
    bool optionLine, declLine;
    int expected;
  };
  const Case cases[] = {
      {u"IFB", false, false, kSyntax},
      {u"_", false, false, kSyntax},
      {u"TRUE", false, false, kConstant},
      {u"CLK_BTN", false, false, kConstant},
      {u"IMG_MSK_BGR3", false, false, kConstant},
      {u"VK_RETURN", false, false, kConstant},
      {u"VK_NOKEY", false, false, kPlain},
      {u"PARAM_STR", false, false, kSpecialVar},
      {u"GET_WIN_DIR", false, false, kSpecialVar},
      {u"GETID", false, false, kFunction},
      {u"INT", false, true, kFunction},  // a function name before a DLL type
      {u"LONG", false, true, kSyntax},
      {u"LONG", false, false, kPlain},
      {u"EXPLICIT", true, false, kSyntax},
      {u"EXPLICIT", false, false, kPlain},
      {u"\"text\"", false, false, kString},
      {u"\"\"", false, false, kString},
      {u"\"", false, false, kPlain},
      {u"ABCDEFGHIJKLMNOPQRSTUVW", false, false, kPlain},  // 23 characters: looked up, unknown
      {u"CLK_BTNCLK_BTNCLK_BTNXYZ", false, false, kPlain},  // 24 characters: never looked up
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classifier.RawClass(c.word, c.optionLine, c.declLine), c.expected) << Show(c.word);
  }
}

TEST(WordClassifier, HelpKindTellsFunctionsAndMathematicalFunctions) {
  const WordClassifier classifier;
  EXPECT_EQ(classifier.HelpKind(u"getid"), 1);
  EXPECT_EQ(classifier.HelpKind(u"Sin"), 2);
  EXPECT_EQ(classifier.HelpKind(u"IFB"), 0);
  EXPECT_EQ(classifier.HelpKind(u"nothing"), 0);
}

TEST(LineColourRuns, ColoursWordsStringsAndComments) {
  struct Case {
    std::u16string line;
    std::u16string runs;
  };
  const Case cases[] = {
      {u"FOR i = 1 TO 10", u"1,0,3,1,10,2,"},
      {u"x = TO", u""},                            // TO only in a FOR
      {u"for\ti IN list", u"1,0,3,1,6,2,"},        // lower case and tabs
      {u"PROCEDURE p(VAR a)", u"1,0,9,1,12,3,"},  // VAR only in a parameter list
      {u"x = VAR", u""},
      {u"DEF_DLL MessageBoxA(HWND, STRING): INT: user32.dll", u"1,0,7,1,20,4,1,26,6,5,35,3,"},
      {u"OPTION EXPLICIT", u"1,0,6,1,7,8,"},
      {u"x = 1 // note", u"4,6,7,"},
      {u"PRINT \"a // b\" // c", u"1,0,5,6,6,8,4,15,4,"},
      {u"ID = GETID(\"Untitled - Notepad\", \"Notepad\")", u"5,5,5,6,11,20,6,33,9,"},
      {u"IF a THEN b = TRUE", u"1,0,2,1,5,4,2,14,4,"},
      {u"\u3000IF\u3000a", u"1,1,2,"},  // a full-width blank is a blank
      {u"\"abc\"// joined", u"6,0,5,4,5,9,"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Runs(c.line), c.runs) << Show(c.line);
}

TEST(LineColourRuns, ClassesDrawnAlikeReadAsTheLowerClass) {
  // Default settings: functions and strings are drawn as plain text.
  EditorSettings settings = DefaultEditorSettings(false);
  EXPECT_EQ(Runs(u"x = GETID(\"a\") // c", settings), u"4,15,4,");
  // Constants drawn exactly like syntax words are reported as syntax, so
  // the colours read back from a line equal the wanted ones and a line is
  // never recoloured over and over.
  settings.classes[kConstant] = settings.classes[kSyntax];
  EXPECT_EQ(Runs(u"IF TRUE THEN", settings), u"1,0,2,1,3,4,1,8,4,");
  // Touching runs of one class read back as one run.
  settings.classes[kString] = settings.classes[kComment];
  EXPECT_EQ(Runs(u"\"abc\"// c", settings), u"4,0,9,");
}

TEST(NoBreakpointLine, RefusesLinesThatNeverRun) {
  struct Case {
    std::u16string line;
    bool refused;
  };
  const Case cases[] = {
      {u"ENDIF", true},
      {u"  else  ", true},
      {u"", true},
      {u" \t\u3000", true},
      {u"// only a comment", true},
      {u"FUNCTION f()", true},
      {u"procedure p(a)", true},
      {u"CONST A = 1", true},
      {u"x = 1 + _", true},
      {u"x = 1 // note", false},
      {u"FEND", false},
      {u"ENDIF; x = 1", false},  // one statement of the line can stop
      {u"ELSE; ENDIF", true},
      {u"PRINT \"a;ENDIF\"", false},
      {u"FUNCTIONS = 1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NoBreakpointLine(c.line), c.refused) << Show(c.line);
}

}  // namespace
}  // namespace orba::kestrel
