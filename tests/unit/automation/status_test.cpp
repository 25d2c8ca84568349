// STATUS items checked against what ControlZoo reports about itself, and
// MONITOR against the system's monitor information.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/automation/monitors.h"
#include "engine/automation/window_commands.h"
#include "engine/automation/window_list.h"
#include "engine/automation/window_status.h"
#include "tests/unit/automation/zoo_process.h"

namespace orba::automation {
namespace {

using testing::Field;
using testing::TestHost;
using testing::Zoo;

// Numbers splits a comma-separated field into integers, so "100,120,600,520" gives {100, 120, 600,
// 520}. Each piece runs from start to the next comma. When find returns npos, substr takes the
// rest and the loop returns. std::stoi throws on a piece that is not a number, so an empty field
// or a trailing comma throws and fails the test.
std::vector<int> Numbers(const std::string& commaList) {
  std::vector<int> out;
  size_t start = 0;
  for (;;) {
    size_t comma = commaList.find(',', start);
    out.push_back(std::stoi(commaList.substr(start, comma - start)));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

// Converts an item's UTF-16 text to UTF-8 so that failure messages can print it.
std::string Utf8(const ItemValue& v) { return Utf16ToUtf8(v.text); }

// Each test gets a fresh TestHost and an AutomationState bound to it. state is declared after host
// so that it is built after the host it refers to. Get asks STATUS for one item as script thread
// 0.
class StatusTest : public ::testing::Test {
 protected:
  TestHost host;
  AutomationState state{host};
  ItemValue Get(int64_t id, int64_t item) { return Status(state, 0, id, item); }
};

TEST_F(StatusTest, ItemsMatchWhatTheWindowReportsAboutItself) {
  // The title has blanks on both sides so that the trimming of ST_TITLE can be checked against the
  // raw title in the report.
  Zoo zoo(L"/title=\"  Zoo Status  \"");
  const WindowHandle main = zoo.WaitWindow("Main");
  ASSERT_NE(zoo.WaitWindow("Child"), 0u);
  const int64_t id = HndToId(state, main);
  // The window is activated first so that ST_ACTIVE can be expected true.
  CtrlWin(state, 0, id, static_cast<int64_t>(WindowCommand::Activate));
  const std::string report = zoo.Report(main);
  ASSERT_FALSE(report.empty());

  // rect holds left, top, right, bottom, so the width is rect[2] - rect[0] (100,120,600,520 gives
  // 500). client holds x, y, width, height, so client[2] is the width itself.
  const std::vector<int> rect = Numbers(Field(report, "rect")), client = Numbers(Field(report, "client"));
  struct Case {
    int64_t item;
    ItemValue expected;
  };
  // Items 0, 23 and -1 are outside the known items and must give Bool(false). ST_PARENT is -1 for
  // a top-level window, and ST_MONITOR is 0 because monitor number 0 is the primary.
  const Case cases[] = {
      {ST_X, ItemValue::Number(rect[0])},
      {ST_Y, ItemValue::Number(rect[1])},
      {ST_WIDTH, ItemValue::Number(rect[2] - rect[0])},
      {ST_HEIGHT, ItemValue::Number(rect[3] - rect[1])},
      {ST_CLX, ItemValue::Number(client[0])},
      {ST_CLY, ItemValue::Number(client[1])},
      {ST_CLWIDTH, ItemValue::Number(client[2])},
      {ST_CLHEIGHT, ItemValue::Number(client[3])},
      {ST_TITLE, ItemValue::Text(u"Zoo Status")},  // trimmed
      {ST_ICON, ItemValue::Bool(false)},
      {ST_MAXIMIZED, ItemValue::Bool(false)},
      {ST_VISIBLE, ItemValue::Bool(true)},
      {ST_ACTIVE, ItemValue::Bool(true)},
      {ST_CLASS, ItemValue::Text(u"OrbaZooMain")},
      {ST_BUSY, ItemValue::Bool(false)},
      {ST_PARENT, ItemValue::Number(-1)},
      {ST_PATH, ItemValue::Text(U16(Field(report, "exe")))},
      {ST_PROCESS, ItemValue::Number(std::stoll(Field(report, "pid")))},
      {ST_WIN64, ItemValue::Bool(true)},
      {ST_MONITOR, ItemValue::Number(0)},
      {ST_ISID, ItemValue::Bool(true)},
      {ST_JAVA, ItemValue::Text(kJavaBridgeMissing)},  // no Java Access Bridge here
      {0, ItemValue::Bool(false)},
      {23, ItemValue::Bool(false)},
      {-1, ItemValue::Bool(false)},
  };
  // The item is fetched a second time only to print its text when the comparison fails.
  for (const Case& c : cases) EXPECT_EQ(Get(id, c.item), c.expected) << "item " << c.item << " " << Utf8(Get(id, c.item));
  EXPECT_EQ(Field(report, "title"), "  Zoo Status  ") << "the window's own title keeps its blanks";
}

TEST_F(StatusTest, ParentAndForeground) {
  Zoo zoo(L"/title=\"Zoo Parent\"");
  const WindowHandle child = zoo.WaitWindow("Child"), second = zoo.WaitWindow("Second");
  ASSERT_NE(child, 0u);
  const int64_t childId = HndToId(state, child);
  // ST_PARENT yields the parent's ID. IdToHnd turns it back into a handle, which must equal what
  // GetParent reports, so the chain is child, then MDIClient, then the Second frame.
  const int64_t parentId = Get(childId, ST_PARENT).number;
  const WindowHandle mdiClient = IdToHnd(state, parentId);
  EXPECT_EQ(Utf8(Get(parentId, ST_CLASS)), "MDIClient");
  EXPECT_EQ(Get(parentId, ST_PARENT).number, HndToId(state, second));
  EXPECT_EQ(reinterpret_cast<WindowHandle>(GetParent(reinterpret_cast<HWND>(child))), mdiClient);

  CtrlWin(state, 0, HndToId(state, second), static_cast<int64_t>(WindowCommand::Activate));
  // Second was activated just before, so ID 0 must resolve to it.
  EXPECT_EQ(Utf8(Get(0, ST_TITLE)), "Zoo Parent - Second") << "ID 0 is the foreground window";
  EXPECT_EQ(Get(0, ST_ISID), ItemValue::Bool(true));
}

TEST_F(StatusTest, AWindowThatIsGoneGivesFalseZeroAndEmptyTexts) {
  // The ID is taken while the program runs. Leaving the block ends the program, so afterwards id
  // names a window that is gone.
  int64_t id = -1;
  {
    Zoo zoo(L"/title=\"Zoo Gone\" /nosecond");
    id = HndToId(state, zoo.WaitWindow("Main"));
  }
  // Negative, never issued and huge IDs are treated like the closed window: zero numbers, false
  // flags, empty texts and parent -1.
  for (int64_t gone : {id, int64_t{-1}, int64_t{-50}, id + 1000, int64_t{1} << 50}) {
    for (int64_t item : {ST_X, ST_Y, ST_WIDTH, ST_HEIGHT, ST_CLX, ST_CLY, ST_CLWIDTH, ST_CLHEIGHT, ST_PROCESS})
      EXPECT_EQ(Get(gone, item).number, 0) << gone << " item " << item;
    for (int64_t item : {ST_ICON, ST_MAXIMIZED, ST_VISIBLE, ST_ACTIVE, ST_BUSY, ST_WIN64, ST_ISID})
      EXPECT_EQ(Get(gone, item), ItemValue::Bool(false)) << gone << " item " << item;
    for (int64_t item : {ST_TITLE, ST_CLASS, ST_PATH}) EXPECT_EQ(Get(gone, item), ItemValue::Text(u"")) << item;
    EXPECT_EQ(Get(gone, ST_PARENT), ItemValue::Number(-1));
  }
}

TEST_F(StatusTest, TheEngineKeepsTheTitlesOfItsOwnWindows) {
  Zoo zoo(L"/title=\"Zoo Own\" /nosecond");
  const WindowHandle main = zoo.WaitWindow("Main");
  // Marking the window as the debugger makes STATUS report host.debuggerTitle, trimmed, instead of
  // the window's own title.
  host.debugger = main;
  host.debuggerTitle = u" Kestrel - script.OBX ";
  EXPECT_EQ(Get(HndToId(state, main), ST_TITLE), ItemValue::Text(u"Kestrel - script.OBX"));
}

// Number 0 is the primary monitor; the rest keep the system order with the primary skipped. For
// example, with the primary at index 2, index 0 becomes number 1 and index 1 becomes number 2.
// Both directions are checked, so the two functions must be inverses.
TEST(MonitorNumbers, PrimaryFirstThenTheSystemOrder) {
  struct Case {
    int primary, index, number;
  };
  const Case cases[] = {
      {0, 0, 0}, {0, 1, 1}, {0, 2, 2},  // primary first: the system order
      {1, 1, 0}, {1, 0, 1}, {1, 2, 2},  // primary second
      {2, 2, 0}, {2, 0, 1}, {2, 1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MonitorNumberOfIndex(c.index, c.primary), c.number) << c.primary << "/" << c.index;
    EXPECT_EQ(MonitorIndexOfNumber(c.number, c.primary), c.index) << c.primary << "/" << c.number;
  }
}

TEST(Monitor, ItemsOfThePrimaryMonitor) {
  EXPECT_EQ(MonitorCount(), GetSystemMetrics(SM_CMONITORS));
  ASSERT_GE(MonitorCount(), 1);
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  // The primary monitor always contains (0, 0), so GetMonitorInfoW on it gives the reference
  // values for monitor number 0.
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
  EXPECT_EQ(MonitorItemValue(0, MON_PRIMARY), ItemValue::Bool(true));
  EXPECT_EQ(MonitorItemValue(0, MON_X), ItemValue::Number(info.rcMonitor.left));
  EXPECT_EQ(MonitorItemValue(0, MON_Y), ItemValue::Number(info.rcMonitor.top));
  EXPECT_EQ(MonitorItemValue(0, MON_WIDTH), ItemValue::Number(info.rcMonitor.right - info.rcMonitor.left));
  EXPECT_EQ(MonitorItemValue(0, MON_HEIGHT), ItemValue::Number(info.rcMonitor.bottom - info.rcMonitor.top));
  const ItemValue name = MonitorItemValue(0, MON_NAME);
  EXPECT_EQ(name.kind, ItemValue::Kind::Text);
  EXPECT_FALSE(name.text.empty());
  EXPECT_LE(name.text.size(), 128u);
  // A number equal to the count is one past the last monitor.
  for (int64_t bad : {MonitorCount(), int64_t{-1}, int64_t{1} << 40})
    EXPECT_EQ(MonitorItemValue(bad, MON_X), ItemValue::Bool(false)) << bad;
  // Items 6 and -1 lie outside the monitor items.
  EXPECT_EQ(MonitorItemValue(0, 6), ItemValue::Bool(false));
  EXPECT_EQ(MonitorItemValue(0, -1), ItemValue::Bool(false));
}

}  // namespace
}  // namespace orba::automation
