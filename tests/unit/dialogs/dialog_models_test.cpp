// What the dialogs show and return, apart from their windows: the message
// box's buttons and text, the links, the selection box's choices and result
// forms, the pop-up menu's tree, the balloon's outline and colours, and the
// places of the boxes and the print window.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/builtins/dialogs/balloon_model.h"
#include "engine/builtins/dialogs/dialog_placement.h"
#include "engine/builtins/dialogs/message_box_model.h"
#include "engine/builtins/dialogs/popup_menu_model.h"
#include "engine/builtins/dialogs/select_box_model.h"
#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/families.h"
#include "engine/common/message_language.h"
#include "engine/common/text_file.h"
#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"
#include "engine/platform/platform.h"
#include "tests/unit/lang/capturing_host.h"

namespace orba::builtins::dialogs {
namespace {

using Texts = std::vector<std::u16string>;

// Compares script values by their plain text, whatever their variant type.
std::u16string TextOf(const lang::Value& value) { return lang::ValueToText(value, lang::TextForm::Plain); }

// Values 0 and -5, and 128 + 256 (no bit below 128 set), all fall back to OK, while 127 + 128
// still gives the seven buttons. With the flag set, captions are in Japanese with access keys, but
// Cancel stays English.
TEST(MessageBoxModel, ButtonsComeInTheFixedOrderAndNothingKnownMeansOk) {
  EXPECT_EQ(MessageBoxButtons(0), std::vector<MessageButton>{kButtonOk});
  EXPECT_EQ(MessageBoxButtons(-5), std::vector<MessageButton>{kButtonOk});
  EXPECT_EQ(MessageBoxButtons(128 + 256), std::vector<MessageButton>{kButtonOk});
  EXPECT_EQ(MessageBoxButtons(kButtonNo + kButtonYes), (std::vector<MessageButton>{kButtonYes, kButtonNo}));
  EXPECT_EQ(MessageBoxButtons(127 + 128), (std::vector<MessageButton>{kButtonYes, kButtonNo, kButtonOk, kButtonCancel,
                                                                     kButtonAbort, kButtonRetry, kButtonIgnore}));
  EXPECT_EQ(MessageButtonCaption(kButtonYes, true), u"はい(&Y)");
  EXPECT_EQ(MessageButtonCaption(kButtonIgnore, true), u"無視(&I)");
  EXPECT_EQ(MessageButtonCaption(kButtonRetry, false), u"Retry");
  EXPECT_EQ(MessageButtonCaption(kButtonCancel, true), u"Cancel");
}

// Longer text is cut to kMessageTextLimit units and gets "..." appended, so the result is three
// units over the limit.
TEST(MessageBoxModel, LongTextIsCutWithDots) {
  EXPECT_EQ(MessageBoxText(u""), u"");
  const std::u16string exact(kMessageTextLimit, u'x');
  EXPECT_EQ(MessageBoxText(exact), exact);
  EXPECT_EQ(MessageBoxText(std::u16string(100000, u'y')), std::u16string(kMessageTextLimit, u'y') + u"...");
}

// Each http, https or mailto address becomes its own run, matched regardless of case, and ends
// before a space or line break. A lone CR or LF in the text around it becomes CRLF.
TEST(MessageBoxModel, LinksAreRunsOfTheirOwnAndLineBreaksBecomeCrLf) {
  const std::vector<TextRun> runs =
      SplitLinks(u"see http://a.example/x?y=1 or\nMAILTO:me@example.org\rand https://b.example");
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[0].text, u"see ");
  EXPECT_FALSE(runs[0].link);
  EXPECT_EQ(runs[1].text, u"http://a.example/x?y=1");
  EXPECT_TRUE(runs[1].link);
  EXPECT_EQ(runs[2].text, u" or\r\n");
  EXPECT_EQ(runs[3].text, u"MAILTO:me@example.org");
  EXPECT_TRUE(runs[3].link);
  EXPECT_EQ(runs[4].text, u"\r\nand ");
  EXPECT_EQ(runs[5].text, u"https://b.example");
  EXPECT_TRUE(SplitLinks(u"").empty());
  EXPECT_EQ(SplitLinks(u"ftp://x\r\n").size(), 1u);
}

// The first entry is the message and the rest are choices, with empty ones dropped. The bit form
// with checks keeps kMaxBitChoices choices, so of c0 to c9999 the last one kept is c30. Adding
// kSelectTexts, or using the list form, keeps all 10000.
TEST(SelectBoxModel, EmptyChoicesAreDroppedAndBitFormsKeep31) {
  Texts entries = {u"pick", u"a", u"", u"b"};
  SelectItems items = MakeSelectItems(entries, kSelectButtons);
  EXPECT_EQ(items.message, u"pick");
  EXPECT_EQ(items.choices, (Texts{u"a", u"b"}));
  EXPECT_TRUE(MakeSelectItems({}, kSelectChecks).choices.empty());
  Texts many = {u""};
  for (int i = 0; i < 10000; ++i) many.push_back(u"c" + Utf8ToUtf16(std::to_string(i)));
  EXPECT_EQ(MakeSelectItems(many, kSelectChecks).choices.size(), kMaxBitChoices);
  EXPECT_EQ(MakeSelectItems(many, kSelectChecks).choices.back(), u"c30");
  EXPECT_EQ(MakeSelectItems(many, kSelectChecks + kSelectTexts).choices.size(), 10000u);
  EXPECT_EQ(MakeSelectItems(many, kSelectList + kSelectNumbers).choices.size(), 10000u);
}

// Buttons give the 1-based choice number, so index 1 gives 2, as an I4. Checks give a bit sum:
// indexes 0 and 2 give 1 + 4 = 5. kSelectTexts joins the texts with tabs. kSelectNumbers gives
// 0-based indexes: a double for one, a tab-joined text for several.
TEST(SelectBoxModel, ResultForms) {
  const Texts choices = {u"a", u"b", u"c"};
  EXPECT_EQ(TextOf(SelectResult(kSelectButtons, choices, {1})), u"2");
  EXPECT_EQ(SelectResult(kSelectButtons, choices, {1}).Type(), lang::vt::kI4);
  EXPECT_EQ(TextOf(SelectResult(kSelectChecks, choices, {0, 2})), u"5");
  EXPECT_EQ(TextOf(SelectResult(kSelectChecks, choices, {})), u"0");
  EXPECT_EQ(TextOf(SelectResult(kSelectButtons + kSelectTexts, choices, {1})), u"b");
  EXPECT_EQ(TextOf(SelectResult(kSelectChecks + kSelectTexts, choices, {0, 2})), u"a\tc");
  EXPECT_EQ(TextOf(SelectResult(kSelectChecks + kSelectTexts, choices, {})), u"");
  const lang::Value one = SelectResult(kSelectRadios + kSelectNumbers, choices, {2});
  EXPECT_TRUE(one.IsDouble());
  EXPECT_EQ(TextOf(one), u"2");
  EXPECT_EQ(TextOf(SelectResult(kSelectList + kSelectNumbers, choices, {0, 1, 2})), u"0\t1\t2");
  // SLCT_STR wins over SLCT_NUM; the 31st choice has the highest bit.
  EXPECT_EQ(TextOf(SelectResult(kSelectTexts + kSelectNumbers, choices, {0})), u"a");
  // Index 30 is bit 1 << 30 = 1073741824.
  Texts thirtyOne(31, u"x");
  EXPECT_EQ(TextOf(SelectResult(kSelectChecks, thirtyOne, {30})), u"1073741824");
}

// The items passed to BuildMenuEntries, and for each resulting entry its caption and the index of
// its parent entry (-1 at the top level).
struct MenuCase {
  Texts items;
  std::vector<std::pair<std::u16string, int>> expected;  // caption, parent
};

// A leading "{" makes the item the first child of the entry before it, and each trailing "}"
// closes one level. The braces leave the caption. "aaa" gets no key because its only letter
// matches the A already used, ignoring case, and a literal "&" is doubled.
TEST(PopupMenuModel, BracesMakeSubmenusNumberedInOrder) {
  const MenuCase cases[] = {
      // The Part's example: File, {Open, Save} and Quit.
      {{u"File", u"{Open", u"Save}", u"Quit"}, {{u"&File", -1}, {u"&Open", 0}, {u"&Save", 0}, {u"&Quit", -1}}},
      // Unbalanced: a "{" on the first item opens nothing, extra "}" close nothing.
      {{u"{A", u"B}}}", u"C"}, {{u"&A", -1}, {u"&B", -1}, {u"&C", -1}}},
      // A submenu left open ends with the list.
      {{u"A", u"{B", u"C"}, {{u"&A", -1}, {u"&B", 0}, {u"&C", 0}}},
      // Two levels closed by one item.
      {{u"A", u"{B", u"{C}}", u"D"}, {{u"&A", -1}, {u"&B", 0}, {u"&C", 1}, {u"&D", -1}}},
      // Access keys: the first character no sibling uses; "&" stays a character.
      {{u"Apple", u"Apricot", u"A&B", u"aaa"}, {{u"&Apple", -1}, {u"A&pricot", -1}, {u"A&&&B", -1}, {u"aaa", -1}}},
      // Escapes are expanded.
      {{u"x<#TAB>y", u"<#DBL>q<#_DBL>"}, {{u"&x\ty", -1}, {u"\"&q\"", -1}}},
  };
  for (const MenuCase& c : cases) {
    const std::vector<MenuEntry> entries = BuildMenuEntries(c.items);
    ASSERT_EQ(entries.size(), c.expected.size()) << Utf16ToUtf8(c.items[0]);
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].caption, c.expected[i].first) << i;
      EXPECT_EQ(entries[i].parent, c.expected[i].second) << Utf16ToUtf8(c.expected[i].first);
    }
  }
}

// Items L1 to L19 each ask for one more level, but nesting stops at kMaxMenuLevels. From entry 16
// on, items join entry 14's submenu as siblings of entry 15.
TEST(PopupMenuModel, NestingStopsAtFifteenLevels) {
  Texts items = {u"L0"};
  for (int i = 1; i < 20; ++i) items.push_back(u"{L" + Utf8ToUtf16(std::to_string(i)));
  const std::vector<MenuEntry> entries = BuildMenuEntries(items);
  ASSERT_EQ(entries.size(), 20u);
  int depth = 0;
  // Counts parents until reaching -1. From entry 19 these are 14, 13, … 0, fifteen in all.
  for (int at = entries.back().parent; at >= 0; at = entries[static_cast<size_t>(at)].parent) ++depth;
  EXPECT_EQ(depth, kMaxMenuLevels);
  EXPECT_TRUE(entries[14].ownsSubmenu);
  EXPECT_FALSE(entries[15].ownsSubmenu);
  EXPECT_EQ(entries[16].parent, 14);
}

// Shapes outside 0 to 4 become 0. The label sits 10 across and 10 down; shapes 1 and 2 add or take
// 5 on the vertical offset, and shapes 3 and 4 do the same horizontally.
TEST(BalloonModel, ShapesPutTheLabelBesideTheirPointer) {
  EXPECT_EQ(NormalizedShape(7), 0);
  EXPECT_EQ(NormalizedShape(-1), 0);
  EXPECT_EQ(LabelOffset(0), (Point{10, 10}));
  EXPECT_EQ(LabelOffset(1), (Point{10, 15}));
  EXPECT_EQ(LabelOffset(2), (Point{10, 5}));
  EXPECT_EQ(LabelOffset(3), (Point{15, 10}));
  EXPECT_EQ(LabelOffset(4), (Point{5, 10}));
  // Shape 1: the body starts 10 down, the pointer reaches the top edge
  // within the first third.
  const auto up = BalloonOutline(1, 120, 60);
  EXPECT_EQ(up[0], (Point{0, 10}));
  EXPECT_EQ(up[1].y, 0);
  EXPECT_LE(up[2].x, 40);
  const auto right = BalloonOutline(4, 120, 60);
  EXPECT_EQ(right[3].x, 120);
  EXPECT_EQ(right[1], (Point{110, 0}));
}

// Alpha 0 is opaque, in kBalloonYellow unless the second argument gives a colour. A positive alpha
// is translucent with 255 minus the value, floored at 8: 128 gives 127, while 255 and above give
// 8. -1 is keyed one below the yellow and draws an outline, and -2 draws none.
TEST(BalloonModel, TransparencyKinds) {
  EXPECT_EQ(BalloonLookOf(0, 0, 0).kind, BalloonLook::Kind::kOpaque);
  EXPECT_EQ(BalloonLookOf(0, 0, 0).windowColour, kBalloonYellow);
  EXPECT_EQ(BalloonLookOf(0, 0x123456, 0).windowColour, 0x123456u);
  const BalloonLook half = BalloonLookOf(0, 0, 128);
  EXPECT_EQ(half.kind, BalloonLook::Kind::kTranslucent);
  EXPECT_EQ(half.alpha, 127);
  EXPECT_EQ(BalloonLookOf(0, 0, 255).alpha, 8);
  EXPECT_EQ(BalloonLookOf(0, 0, 100000).alpha, 8);
  const BalloonLook keyed = BalloonLookOf(0, 0, -1);
  EXPECT_EQ(keyed.kind, BalloonLook::Kind::kKeyed);
  EXPECT_TRUE(keyed.outline);
  EXPECT_EQ(keyed.windowColour, kBalloonYellow - 1);
  EXPECT_FALSE(BalloonLookOf(0, 0, -2).outline);
  // The key colour never equals the text colour.
  EXPECT_NE(BalloonLookOf(0x000001, 0x000000 + 0x100, -1).windowColour, 0x000001u);
  EXPECT_NE(BalloonLookOf(0x101, 0x100, -1).windowColour, 0x101u);
  EXPECT_EQ(BalloonLookOf(0, 0, -3).kind, BalloonLook::Kind::kOpaque);
}

// Centring uses the monitor: (1280 - 200) / 2 = 540 and (1000 - 100) / 2 = 450. A very negative
// position such as -999999 also centres. A far-off box is clamped onto the desktop at 1280 - 200 =
// 1080 across and 0 down, and a box larger than the desktop goes to 0, 0.
TEST(Placement, CentredLastPlaceGivenAndKeptReachable) {
  const Rect monitor{0, 0, 1280, 1000};
  const Rect desktop{0, 0, 1280, 1024};
  const std::optional<Placed> none;
  const Placed centred = PlaceBox(BoxPosition::FromArguments(false, 0, 0), 200, 100, monitor, none, desktop);
  EXPECT_EQ(centred.left, 540);
  EXPECT_EQ(centred.top, 450);
  EXPECT_EQ(BoxPosition::FromArguments(true, -999999, -999999).kind, BoxPosition::Kind::kCentred);
  // (-1, -1): the last place, centred before the first use.
  const BoxPosition last = BoxPosition::FromArguments(true, -1, -1);
  EXPECT_EQ(PlaceBox(last, 200, 100, monitor, none, desktop).left, 540);
  EXPECT_EQ(PlaceBox(last, 200, 100, monitor, Placed{30, 40}, desktop).top, 40);
  const Placed given = PlaceBox(BoxPosition::FromArguments(true, 10, 20), 200, 100, monitor, none, desktop);
  EXPECT_EQ(given.left, 10);
  EXPECT_EQ(given.top, 20);
  // Far off the screen: brought back where it can be answered.
  const Placed far = PlaceBox(BoxPosition::FromArguments(true, 99999999, -99999999), 200, 100, monitor, none, desktop);
  EXPECT_EQ(far.left, 1080);
  EXPECT_EQ(far.top, 0);
  const Placed big = PlaceBox(BoxPosition::FromArguments(true, 500, 500), 2000, 1500, monitor, none, desktop);
  EXPECT_EQ(big.left, 0);
  EXPECT_EQ(big.top, 0);
}

// A window on the desktop is left alone. One far off is moved with its size kept: from the left it
// ends at left -200, and from beyond the corner at 1220, 964. KeepPrintWindowShown keeps 40 units
// on screen by default (1280 - 40 = 1240, 1024 - 40 = 984), or the margin passed, such as 20.
TEST(Placement, PrintWindowStaysFindable) {
  const Rect desktop{0, 0, 1280, 1024};
  const Rect inside = KeepPrintWindowInside(Rect{100, 100, 500, 400}, desktop);
  EXPECT_EQ(inside.left, 100);
  const Rect left = KeepPrintWindowInside(Rect{-5000, -50, -4600, 250}, desktop);
  EXPECT_EQ(left.left, -200);
  EXPECT_EQ(left.top, 0);
  const Rect right = KeepPrintWindowInside(Rect{5000, 5000, 5400, 5300}, desktop);
  EXPECT_EQ(right.left, 1220);
  EXPECT_EQ(right.top, 964);
  EXPECT_EQ(right.Width(), 400);
  const Rect shown = KeepPrintWindowShown(Rect{1280, 2000, 1680, 2300}, desktop);
  EXPECT_EQ(shown.left, 1240);
  EXPECT_EQ(shown.top, 984);
  EXPECT_EQ(KeepPrintWindowShown(Rect{1300, 0, 1320, 10}, desktop).left, 1260);
  EXPECT_EQ(KeepPrintWindowShown(Rect{1300, 0, 1700, 300}, desktop, 20).left, 1260);
}

#ifndef _WIN32
// The windows exist only in the Windows build: the other builds say so.
TEST(DialogFunctions, AreNotAvailableOnThisPlatform) {
  // English messages make the printed errors comparable as text.
  SetMessagesInJapanese(false);
  lang::CapturingHost host;
  lang::TUScript engine(host);
  // Registering every family and attaching the engine makes the dialog built-ins callable from the
  // script.
  BuiltinRegistry registry;
  RegisterAllFamilies(registry);
  registry.AttachEngine(engine);
  // A random name keeps parallel runs apart, and the file is removed after the run.
  const std::u16string path = platform::TempFolder() + u"/orba_dialogs_native_" +
                              Utf8ToUtf16(std::to_string(std::random_device{}())) + u".OBX";
  Texts lines;
  // Each call sits in TRY, so its error is printed and the script goes on; the expected output
  // follows this order.
  for (const char16_t* call : {u"MSGBOX(\"x\")", u"INPUT(\"x\")", u"SLCTBOX(SLCT_BTN, 0, \"x\", \"a\")",
                               u"FUKIDASI(\"x\")", u"POPUPMENU(\"a\")", u"LOGPRINT(TRUE)",
                               u"SETHOTKEY(VK_F9, MOD_CONTROL, \"P\")"}) {
    lines.push_back(u"TRY");
    lines.push_back(std::u16string(u"  ") + call);
    lines.push_back(u"EXCEPT");
    lines.push_back(u"  PRINT TRY_ERRMSG");
    lines.push_back(u"ENDTRY");
  }
  // STOPFORM raises no error, so the PRINT after it runs and the script finishes.
  lines.push_back(u"STOPFORM(1, 2)");
  lines.push_back(u"PRINT \"STOPFORM does nothing\"");
  lines.push_back(u"PROCEDURE P()");
  lines.push_back(u"FEND");
  ASSERT_FALSE(WriteTextFile(path, lines, kEncodingUtf8));
  EXPECT_EQ(engine.RunFile(path, {}), lang::RunResult::kFinished);
  platform::RemoveFile(path);
  EXPECT_EQ(host.printed, (Texts{u"MSGBOX: not available on this platform", u"INPUT: not available on this platform",
                                 u"SLCTBOX: not available on this platform", u"FUKIDASI: not available on this platform",
                                 u"POPUPMENU: not available on this platform",
                                 u"LOGPRINT: not available on this platform",
                                 u"SETHOTKEY: not available on this platform", u"STOPFORM does nothing"}));
}
#endif

}  // namespace
}  // namespace orba::builtins::dialogs
