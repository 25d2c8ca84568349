/*
 * Exercises the editor's text model. It loads lines and splits any over 1020 characters with a
 * trailing _ continuation. It replaces ranges that span lines and counts each line end as two
 * characters in offsets. It groups typing and deleting into undo steps. It keeps line marks with
 * conditions that follow their lines through edits and undo. It searches from a caret without
 * regard to case, and caches per-line colour runs until a line changes.
 */
#include "kestrel/editor/text_model.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/common/utf.h"

namespace orba::kestrel {
namespace {

// Converts to UTF-8 so a failing case can be printed in the gtest message.
std::string Show(std::u16string_view s) { return Utf16ToUtf8(s); }

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

TEST(SplitLongLines, CutsAtTheLanguageLineLimitWithContinuations) {
  const std::u16string a1020 = Repeat(u'a', 1020);
  struct Case {
    const char* what;
    std::u16string line;
    TextLines expected;
  };
  // A line of exactly 1020 characters is left alone. A longer one becomes pieces of 1020
  // characters plus _, and a rest that would be only the lone _ is dropped. For 2500 characters
  // that gives 1020, 1020 and 460.
  const Case cases[] = {
      {"1020 characters stay", a1020, {a1020}},
      {"1021 characters: the 1021st goes to the next line", a1020 + u"b", {a1020 + u"_", u"b"}},
      {"a line already ending in the continuation stays", a1020 + u"_", {a1020 + u"_"}},
      {"2500 characters: three lines", Repeat(u'x', 2500),
       {Repeat(u'x', 1020) + u"_", Repeat(u'x', 1020) + u"_", Repeat(u'x', 460)}},
      {"a rest of a lone continuation is dropped", a1020 + a1020 + u"_", {a1020 + u"_", a1020 + u"_"}},
  };
  for (const Case& c : cases) {
    // The lines before and after check that splitting touches only the long line and puts its
    // pieces in its place.
    TextLines lines = {u"before", c.line, u"after"};
    SplitLongLines(lines);
    TextLines expected = c.expected;
    expected.insert(expected.begin(), u"before");
    expected.push_back(u"after");
    EXPECT_EQ(lines, expected) << c.what;
  }
}

TEST(SplitLongLines, OneMegabyteLineSplitsInLinearTime) {
  // 1 << 20 is 1048576 characters, which make 1028 full pieces of 1020 (1048560) and a rest of 16,
  // so 1029 lines.
  TextLines lines = {Repeat(u'z', 1 << 20)};
  auto start = std::chrono::steady_clock::now();
  SplitLongLines(lines);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(lines.size(), (size_t{1} << 20) / 1020 + 1);
  EXPECT_EQ(lines.back().size(), (size_t{1} << 20) % 1020);
  EXPECT_LT(took, std::chrono::seconds(2));  // a quadratic split takes minutes
}

TEST(TextModel, LoadKeepsAtLeastOneLineAndSplitsLongLines) {
  TextModel model;
  // An empty load still gives one empty line, so Line(0) is valid.
  model.Load({});
  EXPECT_EQ(model.LineCount(), 1);
  EXPECT_EQ(model.Line(0), u"");
  // 2500 characters give 3 lines as in SplitLongLines, and a load does not count as a
  // modification.
  model.Load({Repeat(u'q', 2500)});
  EXPECT_EQ(model.LineCount(), 3);
  EXPECT_FALSE(model.IsModified());
}

TEST(TextModel, ReplaceAcrossLinesAndOffsetsCountLineEndsAsTwo) {
  TextModel model;
  model.Load({u"first", u"second", u"third"});
  EXPECT_EQ(model.OffsetOf({1, 2}), 9);  // "first" + CR LF + "se"
  EXPECT_EQ(model.PosOf(9), (TextPos{1, 2}));
  EXPECT_EQ(model.PosOf(6), (TextPos{0, 5}));  // inside the line end: its end
  // 5 + 2 + 6 + 2 + 5 = 20; no line end is counted after the last line.
  EXPECT_EQ(model.TextLength(), 5 + 2 + 6 + 2 + 5);

  TextPos end = model.Replace({0, 3}, {2, 2}, u"X\r\nY\rZ\nW");
  EXPECT_EQ(end, (TextPos{3, 1}));
  EXPECT_EQ(model.Lines(), (TextLines{u"firX", u"Y", u"Z", u"Wird"}));
  EXPECT_EQ(model.OffsetOf({3, 0}), 4 + 2 + 1 + 2 + 1 + 2);
  // Text gives line ends as CR LF, whatever ending was inserted.
  EXPECT_EQ(model.Text({0, 2}, {1, 1}), u"rX\r\nY");
  EXPECT_TRUE(model.IsModified());
}

TEST(TextModel, TypingIsOneUndoStepAndRedoRepeatsIt) {
  TextModel model;
  model.Load({u"x = 1"});
  TextPos at{0, 5};
  // The two typed characters merge into one undo step; BreakUndoGroup then makes 4 a step of its
  // own.
  for (char16_t c : std::u16string(u"23")) at = model.Replace(at, at, std::u16string(1, c), EditKind::kTyping);
  model.BreakUndoGroup();
  at = model.Replace(at, at, u"4", EditKind::kTyping);
  EXPECT_EQ(model.Line(0), u"x = 1234");

  auto range = model.Undo();
  ASSERT_TRUE(range);
  EXPECT_EQ(model.Line(0), u"x = 123");
  // Undo returns the range of the restored text; after 4 is undone it starts at column 7, where 4
  // stood.
  EXPECT_EQ(range->first, (TextPos{0, 7}));
  model.Undo();
  EXPECT_EQ(model.Line(0), u"x = 1");
  EXPECT_FALSE(model.CanUndo());
  model.Redo();
  EXPECT_EQ(model.Line(0), u"x = 123");
  // A new edit forgets what could be redone.
  model.Replace({0, 0}, {0, 1}, u"y");
  EXPECT_FALSE(model.CanRedo());
  EXPECT_EQ(model.Line(0), u"y = 123");
}

TEST(TextModel, BackspacesJoinOneUndoStep) {
  TextModel model;
  model.Load({u"abcdef"});
  // Deletes f, e and d from right to left as three kDeleting edits; they join one group, so a
  // single Undo restores all three.
  for (int col = 6; col > 3; --col) model.Replace({0, col - 1}, {0, col}, u"", EditKind::kDeleting);
  EXPECT_EQ(model.Line(0), u"abc");
  model.Undo();
  EXPECT_EQ(model.Line(0), u"abcdef");
  EXPECT_FALSE(model.CanUndo());
}

// Marks follow the text of their line.
TEST(TextModel, AMarkCarriesAConditionUntilItIsCleared) {
  TextModel model;
  model.Load({u"a = 1", u"b = 2"});
  model.SetMarkCondition(0, u"A = 1");
  EXPECT_EQ(model.MarkCondition(0), u"") << "an unmarked line takes no condition";
  model.SetMark(0, true);
  model.SetMarkCondition(0, u"A = 1");
  // Clearing the mark and setting it again drops the condition set in between.
  model.SetMark(0, false);
  model.SetMark(0, true);
  EXPECT_EQ(model.MarkCondition(0), u"") << "a cleared mark forgets its condition";
  // A line past the end of the text reads as having no condition.
  EXPECT_EQ(model.MarkCondition(5), u"");
}

TEST(TextModel, MarksMoveWithTheirLines) {
  struct Case {
    const char* what;
    TextPos from, to;
    std::u16string text;
    std::vector<int> marked;  // after the edit; line 2 ("c = 3") is marked before
  };
  // The cases show the rule. A mark moves when lines are inserted or removed above it, including
  // an insertion at column 0 of the marked line. It stays for an Enter at the end of its line or
  // for typing inside the line. It is lost when its line is joined to a non-empty line above or is
  // deleted.
  const Case cases[] = {
      {"Enter at the end of the line above", {1, 5}, {1, 5}, u"\n", {3}},
      {"a line inserted at the start of the marked line", {2, 0}, {2, 0}, u"new\n", {3}},
      {"two lines pasted above", {1, 0}, {1, 0}, u"p\nq\n", {4}},
      {"Enter at the end of the marked line", {2, 5}, {2, 5}, u"\n", {2}},
      {"typing inside the marked line", {2, 1}, {2, 1}, u"zz", {2}},
      {"the line above removed", {1, 0}, {2, 0}, u"", {1}},
      {"Backspace at the start of the marked line", {1, 5}, {2, 0}, u"", {}},
      {"an empty line above removed by Backspace", {0, 5}, {1, 0}, u"", {1}},
      {"the marked line removed", {2, 0}, {3, 0}, u"", {}},
  };
  for (const Case& c : cases) {
    TextModel model;
    model.Load({u"a = 1", u"b = 2", u"c = 3", u"d = 4"});
    if (std::string(c.what).starts_with("an empty")) model.Load({u"a = 1", u"", u"c = 3", u"d = 4"});
    model.SetMark(2, true);
    model.SetMarkCondition(2, u"C > 2");
    model.Replace(c.from, c.to, c.text);
    EXPECT_EQ(model.MarkedLines(), c.marked) << c.what;
    // A breakpoint's condition travels with its mark.
    for (int line = 0; line < model.LineCount(); ++line)
      EXPECT_EQ(model.MarkCondition(line), model.HasMark(line) ? u"C > 2" : u"") << c.what << " line " << line;
    // Undo puts the mark back on its line, with its condition.
    model.Undo();
    EXPECT_EQ(model.MarkedLines(), std::vector<int>{2}) << c.what << " (undone)";
    EXPECT_EQ(model.MarkCondition(2), u"C > 2") << c.what << " (undone)";
  }
}

TEST(TextModel, MarksOutsideTheTextReadAsUnmarked) {
  TextModel model;
  model.Load({u"one"});
  // SetMark ignores lines outside the text, past the end or negative.
  model.SetMark(5, true);
  model.SetMark(-1, true);
  EXPECT_FALSE(model.HasMark(5));
  EXPECT_FALSE(model.HasMark(-1));
  EXPECT_TRUE(model.MarkedLines().empty());
}

TEST(TextModel, SearchDownAndUpFromTheCaret) {
  TextModel model;
  model.Load({u"getid getid", u"nothing here", u"x = GetId()"});
  struct Case {
    bool down;
    TextPos caret;
    std::u16string text;
    std::optional<TextPos> found;
  };
  // Search ignores case. Down needs a match starting after the caret. Up takes the last match that
  // ends at or before the caret, so from column 8 the match at 6, which ends at 11, is skipped. An
  // empty search text finds nothing.
  const Case cases[] = {
      {true, {0, 0}, u"GETID", TextPos{0, 6}},  // the caret's own match is skipped
      {true, {0, 6}, u"getid", TextPos{2, 4}},
      {true, {2, 4}, u"getid", std::nullopt},
      {false, {2, 4}, u"getid", TextPos{0, 6}},  // only before the caret on its line
      {false, {2, 11}, u"getid", TextPos{2, 4}},
      {false, {0, 8}, u"getid", TextPos{0, 0}},  // the last occurrence before the caret
      {false, {0, 11}, u"getid", TextPos{0, 6}},
      {true, {0, 0}, u"", std::nullopt},
      {true, {0, 0}, u"absent", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model.Search(c.down, c.text, c.caret), c.found)
        << (c.down ? "down " : "up ") << Show(c.text) << " from " << c.caret.line << "," << c.caret.col;
  }
}

TEST(TextModel, RunsAreComputedOnceAndForgottenWhenTheLineChanges) {
  TextModel model;
  int calls = 0;
  // The colourer counts its calls and returns one kSyntax run covering the whole line.
  model.SetColourer([&](std::u16string_view line) {
    ++calls;
    return ColourRuns{{0, static_cast<uint16_t>(line.size()), kSyntax}};
  });
  model.Load({u"ab", u"cde"});
  model.ColourAll();
  // The second ColourAll reuses the cached runs of both lines, so calls stays at 2.
  model.ColourAll();
  EXPECT_EQ(calls, 2);
  model.Replace({1, 3}, {1, 3}, u"f");
  EXPECT_EQ(model.RunsOf(1)[0].length, 4);
  EXPECT_EQ(model.RunsOf(0)[0].length, 2);
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace orba::kestrel
