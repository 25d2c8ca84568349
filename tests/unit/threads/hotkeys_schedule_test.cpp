// SETHOTKEY's table and the schedule's search for the next due minute.
#include <gtest/gtest.h>

#include <vector>

#include "engine/builtins/general_functions.h"
#include "engine/builtins/threads/hotkey_table.h"
#include "engine/builtins/threads/schedule.h"
#include "engine/lang/data/value.h"

namespace orba::builtins {
namespace {

TEST(HotKeyTable, OneEntryPerKeyAndModifiersReusedWhenReplaced) {
  HotKeyTable table;
  bool existed = true;
  // A fresh table hands out index 0 for the first key and modifiers pair and clears existed. The
  // caller set existed to true beforehand so that this write is checked.
  EXPECT_EQ(table.EntryFor(120, 2, existed), 0);
  EXPECT_FALSE(existed);
  table.At(0)->function = u"F";
  // The same key 120 with modifiers 4 instead of 2 is a distinct pair, so it gets the next index,
  // 1.
  EXPECT_EQ(table.EntryFor(120, 4, existed), 1);
  EXPECT_FALSE(existed);
  // Asking again for key 120 with modifiers 2 returns index 0 and sets existed rather than adding
  // a third entry.
  EXPECT_EQ(table.EntryFor(120, 2, existed), 0);
  EXPECT_TRUE(existed);
  // At returns null for any index outside the two entries created.
  EXPECT_EQ(table.At(2), nullptr);
  EXPECT_EQ(table.At(-1), nullptr);
  // Entry 1 has no function: it is not in use.
  EXPECT_EQ(table.InUse(), std::vector<int>{0});
}

TEST(HotKeyTable, APressOfTheKeyOrOfAModifierItUsesSetsItAside) {
  HotKeyTable table;
  bool existed = false;
  // The index from EntryFor goes straight into At, so each entry is created and given a function
  // in one step.
  table.At(table.EntryFor(120, 2, existed))->function = u"CTRL_F9";   // MOD_CONTROL
  table.At(table.EntryFor(65, 1 + 4, existed))->function = u"ALT_SHIFT_A";
  table.At(table.EntryFor(66, 8, existed))->function = u"WIN_B";
  table.EntryFor(67, 2, existed);  // free
  EXPECT_EQ(table.UsingKey(120), std::vector<int>{0});
  // A side-specific control key still matches modifier 2, so left control sets aside the
  // control-F9 entry.
  EXPECT_EQ(table.UsingKey(0xA2), std::vector<int>{0});      // VK_LCONTROL
  EXPECT_EQ(table.UsingKey(0x10), std::vector<int>{1});      // VK_SHIFT
  // Right alt matches entry 1 through modifier bit 1, as shift matches it through bit 4.
  EXPECT_EQ(table.UsingKey(0xA5), std::vector<int>{1});      // VK_RMENU
  EXPECT_EQ(table.UsingKey(0x5C), std::vector<int>{2});      // VK_RWIN
  // The entry for key 67 has no function, so pressing 67 selects nothing.
  EXPECT_TRUE(table.UsingKey(67).empty());
  EXPECT_TRUE(table.UsingKey(90).empty());
  // An ordinary letter key maps to no modifier bit.
  EXPECT_EQ(ModifierOfKey(0x41), 0);
}

TEST(Schedule, MarkersAndWindowEntriesDoNotCount) {
  // An entry with a window part does not count, whether that part comes before or after the time.
  for (const char16_t* entry : {u"", u"起動時", u"STARTS", u"済み", u"win:Notepad 12:00", u"12:00 win:x"})
    EXPECT_FALSE(ScheduleEntryCounts(entry));
  EXPECT_TRUE(ScheduleEntryCounts(u"12:00 job.OBX"));
}

TEST(Schedule, TheSearchStartsTwoMinutesOnAndEndsAfter366Days) {
  const double now = EncodeOleDate(2024, 3, 1, 10, 0, 30, 0);
  std::vector<double> asked;
  auto never = [&](double minute) {
    asked.push_back(minute);
    return false;
  };
  EXPECT_FALSE(NextDueMinute(now, never));
  // 366 days of 1440 minutes each gives 527040 predicate calls when nothing is ever due.
  ASSERT_EQ(asked.size(), 366u * 1440u);
  // 10:00:30 + 1:59 = 10:02:29: the minute that begins after it is 10:03.
  lang::DateParts first = lang::DecodeOleDate(asked.front());
  EXPECT_EQ(first.hour * 60 + first.minute, 10 * 60 + 3);
  EXPECT_EQ(first.second, 0);
  lang::DateParts last = lang::DecodeOleDate(asked.back());
  // The last minute asked is one minute short of 366 days after 10:03 on 2024-03-01, which is
  // 10:02 on 2025-03-02.
  EXPECT_EQ(last.year, 2025);
  EXPECT_EQ(last.month, 3);
  EXPECT_EQ(last.day, 2);  // 2024 is a leap year: 366 days from March 1st
  EXPECT_EQ(last.hour * 60 + last.minute, 10 * 60 + 2);

  // The first due minute wins: here the next 12:00.
  const auto noon = NextDueMinute(now, [](double minute) {
    const lang::DateParts p = lang::DecodeOleDate(minute);
    return p.hour == 12 && p.minute == 0;
  });
  ASSERT_TRUE(noon);
  const lang::DateParts found = lang::DecodeOleDate(*noon);
  // The search stops at the first true result, so it returns noon on the same day.
  EXPECT_EQ(found.day, 1);
  EXPECT_EQ(found.hour, 12);
  EXPECT_EQ(found.minute, 0);
  EXPECT_EQ(found.second, 0);
}

}  // namespace
}  // namespace orba::builtins
