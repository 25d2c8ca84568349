#include "kestrel/editor/breakpoint_carry.h"

#include <gtest/gtest.h>

#include "kestrel/editor/rich_text.h"
#include "kestrel/editor/word_classes.h"

namespace orba::kestrel {
namespace {

TEST(CarriedBreakpoints, StayOnTheirStatementWhenLinesAreAddedAbove) {
  TextModel model;
  model.Load({u"x = 1", u"FUNCTION f(a)", u"  RESULT = a", u"  PRINT a", u"FEND", u"PRINT f(2)"});
  model.SetMark(0, true);  // the first line has no header: not carried
  model.SetMark(3, true);
  model.SetMarkCondition(3, u"a > 1");
  model.SetMark(5, true);  // below the function: its header is the function's
  std::vector<CarriedBreakpoint> carried = SaveBreakpoints(model);
  ASSERT_EQ(carried.size(), 2u);
  EXPECT_EQ(carried[0].header, u"FUNCTION f(a)");
  EXPECT_EQ(carried[0].distance, 2);

  // Outside, two lines were added above the function and one after it.
  model.Load({u"// new", u"y = 2", u"x = 1", u"FUNCTION f(a)", u"  RESULT = a", u"  PRINT a", u"FEND", u"z = 3",
              u"PRINT f(2)"});
  RestoreBreakpoints(model, carried);
  // The line in the function follows it; the first line's mark is lost, and
  // the last line no longer sits at its distance below the header.
  EXPECT_EQ(model.MarkedLines(), std::vector<int>{5});
  EXPECT_EQ(model.MarkCondition(5), u"a > 1") << "a breakpoint's condition comes back with it";
}

TEST(CarriedBreakpoints, AChangedLineDropsItsMark) {
  TextModel model;
  model.Load({u"PROCEDURE p()", u"  a = 1", u"FEND"});
  model.SetMark(1, true);
  auto carried = SaveBreakpoints(model);
  model.Load({u"PROCEDURE p()", u"  a = 2", u"FEND"});
  RestoreBreakpoints(model, carried);
  EXPECT_TRUE(model.MarkedLines().empty());
}

TEST(RichText, ReadsColoursBackAndWritesColouredRtf) {
  EditorSettings settings = DefaultEditorSettings(false);
  // A constant run right after a syntax run drawn alike reads as one run.
  settings.classes[kConstant] = settings.classes[kSyntax];
  ColourRuns shown = {{0, 2, kSyntax}, {2, 4, kConstant}, {8, 3, kComment}};
  EXPECT_EQ(ColourRunsText(ReadBackRuns(shown, 11, settings)), u"1,0,6,4,8,3,");

  static const WordClassifier classifier;
  TextModel model;
  model.SetColourer([&](std::u16string_view line) { return LineColourRuns(line, classifier, settings); });
  model.Load({u"IF {x} THEN", u"PRINT \"é\" // c"});
  std::string rtf = ColouredRichText(model, {0, 0}, {1, 15}, settings);
  EXPECT_TRUE(rtf.starts_with("{\\rtf1"));
  EXPECT_NE(rtf.find("\\f0\\fmodern\\fprq1 Courier New;"), std::string::npos);
  EXPECT_NE(rtf.find("{\\cf2\\b IF}"), std::string::npos);      // syntax: colour 2, bold
  EXPECT_NE(rtf.find("\\{x\\}"), std::string::npos);           // braces escaped
  EXPECT_NE(rtf.find("\\u233?"), std::string::npos);           // beyond ASCII
  EXPECT_NE(rtf.find("\\par\n"), std::string::npos);
  EXPECT_NE(rtf.find("{\\cf5\\i // c}"), std::string::npos);   // comment: colour 5, italic
}

}  // namespace
}  // namespace orba::kestrel
