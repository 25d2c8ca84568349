// Item names as scripts write them: normal forms, the matching rules, item
// paths, and which real classes count as which kind of control.
#include <gtest/gtest.h>

#include "engine/automation/controls/control_collection.h"
#include "engine/automation/controls/item_names.h"
#include "engine/automation/controls/remote_layouts.h"

namespace orba::automation {
namespace {

TEST(ItemNames, NormalForms) {
  const struct {
    std::u16string_view text, normal;
  } cases[] = {
      {u"&Open...", u"Open"},
      {u"Open(&O)...", u"Open"},           // dots first, then the accelerator
      {u"Save As(_A)", u"Save As"},
      {u"名前を付けて保存(&A)...", u"名前を付けて保存"},
      {u"Find...\tCtrl+F", u"Find"},       // shortcut text after a tab
      {u"  Name:  ", u"Name"},
      {u"File name: .", u"File name"},
      {u"(F)", u"(F)"},                    // 3 characters: the accelerator stays
      {u"A(F)", u"A"},
      {u"..", u".."},                      // 2 characters: the dots stay
      {u"...", u""},
      {u"R&&D", u"RD"},                    // every ampersand goes
      {u"Tom & Jerry", u"Tom  Jerry"},
      {u"", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NormaliseItemName(c.text), c.normal) << std::string(c.text.begin(), c.text.end());
}

TEST(ItemNames, Matching) {
  const struct {
    std::u16string_view candidate, search;
    bool partial, matches;
  } cases[] = {
      {u"Push", u"PUSH", false, true},             // case is ignored
      {u"Push ", u"PUSH", false, true},            // the candidate trimmed
      {u"Push", u"PUS", false, false},
      {u"Push", u"PUS", true, true},               // CLK_SHORT: contained
      {u"Push", u"", true, true},                  // an empty partial search matches all
      {u"Push", u"", false, false},
      {u"Ｐｕｓｈ", u"PUSH", false, true},          // half-width retry
      {u"ＰＵＳＨ ＭＥ", u"SH M", true, true},
      {u"ｶﾀｶﾅ", u"カタカナ", false, true},
      {u"Other", u"PUSH", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchItemName(c.candidate, c.search, c.partial), c.matches)
        << std::string(c.candidate.begin(), c.candidate.end()) << " / "
        << std::string(c.search.begin(), c.search.end());
  // A 10,000-character name is an ordinary name.
  const std::u16string huge(10000, u'x');
  EXPECT_TRUE(MatchItemName(huge, huge, false));
  EXPECT_FALSE(MatchItemName(huge, huge + u"y", true));
}

TEST(ItemNames, Paths) {
  using Parts = std::vector<std::u16string>;
  EXPECT_EQ(SplitItemPath(u"File\\Open"), (Parts{u"File", u"Open"}));
  EXPECT_EQ(SplitItemPath(u"\\Root\\\\\\Child\\"), (Parts{u"Root\\", u"Child"}));  // "\\" is a backslash
  EXPECT_EQ(SplitItemPath(u"a\\\\b"), (Parts{u"a\\b"}));
  EXPECT_EQ(SplitItemPath(u"a\\\\\\b"), (Parts{u"a\\", u"b"}));
  EXPECT_EQ(SplitItemPath(u"\\\\"), (Parts{u"\\"}));
  EXPECT_TRUE(SplitItemPath(u"").empty());
  // Empty parts are dropped; at most 33 parts are kept.
  EXPECT_EQ(SplitItemPath(u"\\a\\\\\\b\\"), (Parts{u"a\\", u"b"}));
  std::u16string forty;
  for (int i = 0; i < 40; ++i) forty += u"p\\";
  EXPECT_EQ(SplitItemPath(forty).size(), kMaxPathParts);
  EXPECT_TRUE(PathIsAnchored(u"\\Root"));
  EXPECT_FALSE(PathIsAnchored(u"\\\\Root"));
  EXPECT_FALSE(PathIsAnchored(u"Root\\Child"));
}

TEST(ControlKinds, RealClassesByKind) {
  const struct {
    std::u16string_view cls;
    uint32_t mask;
    bool fits;
  } cases[] = {
      {u"BUTTON", kinds::kButtons, true},
      {u"TBUTTON", kinds::kButtons, true},
      {u"TCHECKBOX", kinds::kButtons, true},
      {u"COMBOBOX", kinds::kLists, true},
      {u"COMBOBOXEX32", kinds::kLists, true},
      {u"COMBOLBOX", kinds::kLists, false},  // the drop-down part of a combo box
      {u"LISTBOX", kinds::kLists, true},
      {u"SYSTABCONTROL32", kinds::kTabs, true},
      {u"SYSTREEVIEW32", kinds::kTrees, true},
      {u"SYSLISTVIEW32", kinds::kListViews, true},
      {u"SYSLISTVIEW32", kinds::kTrees, false},
      {u"TOOLBARWINDOW32", kinds::kToolbars, true},
      {u"EDIT", kinds::kEdits, true},
      {u"RICHEDIT50W", kinds::kEdits, true},
      {u"SYSDATETIMEPICK32", kinds::kEdits, true},
      {u"EDTBX", kinds::kEdits, true},
      {u"_WWG", kinds::kEdits, true},
      {u"_WWGX", kinds::kEdits, false},
      {u"STATIC", kinds::kStatics, true},
      {u"MSCTLS_STATUSBAR32", kinds::kStatics, true},
      {u"MSCTLS_STATUSBAR32", kinds::kStatusBars, true},
      {u"STATIC", kinds::kStatusBars, false},
      {u"MSCTLS_TRACKBAR32", kinds::kSliders, true},
      {u"SCROLLBAR", kinds::kSliders, true},
      {u"ANYTHING", kinds::kEvery, true},
      {u"", kinds::kEvery, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClassFitsMask(c.cls, c.mask), c.fits) << std::string(c.cls.begin(), c.cls.end()) << " " << c.mask;
}

// The structures other 64-bit programs read are the system's own; the 32-bit
// ones have the sizes of the system's 32-bit definitions (checked in the
// layouts' header) and their pointers where the 32-bit layouts have them.
TEST(RemoteLayouts, ThirtyTwoBitFieldOffsets) {
  EXPECT_EQ(offsetof(layouts::TreeItem<uint32_t>, pszText), 16u);
  EXPECT_EQ(offsetof(layouts::ListItem<uint32_t>, pszText), 20u);
  EXPECT_EQ(offsetof(layouts::ListItem<uint32_t>, cchTextMax), 24u);
  EXPECT_EQ(offsetof(layouts::TabItem<uint32_t>, pszText), 12u);
  EXPECT_EQ(offsetof(layouts::HeaderItem<uint32_t>, pszText), 8u);
  EXPECT_EQ(offsetof(layouts::ToolButton<uint32_t>, iString), 16u);
  EXPECT_EQ(offsetof(layouts::ToolButton<uint64_t>, iString), 24u);
  EXPECT_EQ(offsetof(layouts::ListItem<uint64_t>, pszText), 24u);
}

}  // namespace
}  // namespace orba::automation
