// Which window a title and class pick among candidates, and the wait rules
// of GETID, checked without real windows (a fake clock stands in for time).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/automation/getid_wait.h"
#include "engine/automation/title_match.h"

namespace orba::automation {
namespace {

Candidate C(WindowHandle h, std::u16string title, std::u16string cls, bool visible = true, uint32_t pid = 1,
            bool rectEmpty = false) {
  return Candidate{h, std::move(title), std::move(cls), visible, rectEmpty, pid};
}

TEST(SelectTopWindow, PassesInOrder) {
  const std::vector<Candidate> windows = {
      C(1, u"NOTES - EDITOR", u"EDITORCLASS"),
      C(2, u"NOTES", u"EDITORCLASS", false),
      C(3, u"NOTES", u"EDITORCLASS"),
      C(4, u"NOTES", u"OTHERCLASS"),
      C(5, u"", u"BLANKCLASS"),
      C(6, u"MEMO", u"EDITORCLASS", false),
      C(7, u"ＭＥＭＯ ＰＡＤ", u"WIDECLASS"),
  };
  struct Case {
    const char* what;
    WindowHandle foreground;
    std::u16string title, cls;
    WindowHandle expected;
  };
  const Case cases[] = {
      {"exact visible beats partial in front", 1, u"NOTES", u"", 3},
      {"the foreground window wins among exact matches", 4, u"NOTES", u"", 4},
      {"class prefix narrows the exact matches", 4, u"NOTES", u"EDITOR", 3},
      {"class prefix, not equality", 0, u"NOTES", u"OTHER", 4},
      {"partial match when nothing is exact", 0, u"EDITOR", u"", 1},
      {"foreground partial before the first visible partial", 3, u"OTE", u"", 3},
      {"visible partial beats invisible exact", 0, u"MEMO", u"", 7},
      {"invisible exact when no visible window matches", 0, u"MEMO", u"EDITOR", 6},
      {"full-width window title, half-width search", 0, u"MEMO PAD", u"", 7},
      {"half-width window title, full-width search", 0, u"ＮＯＴＥＳ", u"OTHER", 4},
      {"NULL title: the first window without title of the class", 0, std::u16string(kNoTitle), u"BLANK", 5},
      {"empty title with class: the first window of the class", 0, u"", u"WIDE", 7},
      {"empty title: windows without title match exactly", 1, u"", u"", 5},
      {"nothing matches", 0, u"ABSENT", u"", 0},
      {"a class that matches nothing", 0, u"NOTES", u"NOSUCH", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectTopWindow(windows, c.foreground, c.title, c.cls), c.expected) << c.what;
  }
  // An empty title is no part of any title.
  EXPECT_EQ(SelectTopWindow({C(1, u"X", u"Y")}, 1, u"", u""), 0u);
}

TEST(SelectChildWindow, AnyExactBeforeAnyPartial) {
  const std::vector<Candidate> children = {
      C(11, u"OK BUTTON", u"BUTTON"),
      C(12, u"OK", u"BUTTON", false),
      C(13, u"CANCEL", u"BUTTON"),
  };
  EXPECT_EQ(SelectChildWindow(children, 0, u"OK"), 12u);  // invisible exact beats visible partial
  EXPECT_EQ(SelectChildWindow(children, 0, u"CANC"), 13u);
  EXPECT_EQ(SelectChildWindow(children, 11, u"BUTTON"), 11u);
  EXPECT_EQ(SelectChildWindow(children, 0, u"HELP"), 0u);
}

TEST(SelectProcessWindow, VisibleWithAreaFirst) {
  const std::vector<Candidate> windows = {
      C(21, u"A", u"X", false, 7, true), C(22, u"B", u"X", false, 7), C(23, u"C", u"X", true, 7, true),
      C(24, u"D", u"X", true, 7),        C(25, u"E", u"X", true, 8),
  };
  EXPECT_EQ(SelectProcessWindow(windows, 7), 24u);
  EXPECT_EQ(SelectProcessWindow({windows[0], windows[1], windows[2]}, 7), 22u);
  EXPECT_EQ(SelectProcessWindow({windows[0]}, 7), 21u);
  EXPECT_EQ(SelectProcessWindow(windows, 9), 0u);
}

TEST(WaitSecondsToMs, TruncatesAndKeepsTheSign) {
  const std::pair<double, int64_t> cases[] = {
      {0, 0}, {0.5, 500}, {2.0009, 2000}, {0.0001, 1}, {-1, -1000}, {-0.0001, -1}, {1e300, 9000000000000000},
  };
  for (auto [seconds, ms] : cases) EXPECT_EQ(WaitSecondsToMs(seconds), ms) << seconds;
  EXPECT_EQ(WaitSecondsToMs(std::nan("")), 0);
}

// Time passes only when the search sleeps.
class FakeClock : public AutomationHost {
 public:
  uint64_t now = 1000;
  uint64_t stopAt = UINT64_MAX;
  bool threadEnding = false;
  uint64_t NowMs() override { return now; }
  void SleepMs(int ms) override { now += static_cast<uint64_t>(ms); }
  void ProcessMessages() override {}
  bool StopRequested() override { return now >= stopAt; }
  bool ThreadEnding(int) override { return threadEnding; }
};

TEST(ChooseWaitPolicy, DefaultWaitDependsOnTitleAndAction) {
  FakeClock clock;
  AutomationState state(clock);
  EXPECT_EQ(ChooseWaitPolicy(state, 0, -1, u"A"), (WaitPolicy{10, 0, true}));
  EXPECT_EQ(ChooseWaitPolicy(state, 0, 250, u"A"), (WaitPolicy{1, 250, false}));
  // A new title is remembered and waited for longer.
  EXPECT_EQ(ChooseWaitPolicy(state, 0, 0, u"A"), (WaitPolicy{20, 800, false}));
  EXPECT_EQ(ChooseWaitPolicy(state, 0, 0, u"A"), (WaitPolicy{10, 100, false}));
  // Each thread remembers its own title.
  EXPECT_EQ(ChooseWaitPolicy(state, 3, 0, u"A"), (WaitPolicy{20, 800, false}));
  // After an action the wait is longest; the main thread clears the flag,
  // a script thread leaves it.
  state.setActionHappened(true);
  EXPECT_EQ(ChooseWaitPolicy(state, 3, 0, u"B"), (WaitPolicy{40, 8000, false}));
  EXPECT_TRUE(state.actionHappened());
  EXPECT_EQ(ChooseWaitPolicy(state, 0, 0, u"B"), (WaitPolicy{40, 8000, false}));
  EXPECT_FALSE(state.actionHappened());
  // A positive or negative wait leaves the remembered title alone.
  ChooseWaitPolicy(state, 0, 500, u"C");
  EXPECT_EQ(ChooseWaitPolicy(state, 0, 0, u"B"), (WaitPolicy{10, 100, false}));
  state.ClearSearchMemory();
  EXPECT_EQ(ChooseWaitPolicy(state, 0, 0, u"B"), (WaitPolicy{20, 800, false}));
}

TEST(SearchUnderPolicy, UsesUpAttemptsAndTime) {
  struct Case {
    WaitPolicy policy;
    int finds;        // attempts made before giving up
    uint64_t spent;   // milliseconds of fake time
  };
  const Case cases[] = {
      {{20, 800, false}, 40, 800},  // the time limit is the longer condition
      {{10, 100, false}, 10, 200},  // the minimum attempts are the longer condition
      {{40, 8000, false}, 400, 8000},
      {{1, 500, false}, 25, 500},
      {{1, 10, false}, 1, 0},  // a single short attempt
  };
  for (const Case& c : cases) {
    FakeClock clock;
    AutomationState state(clock);
    int finds = 0, attempts = 0;
    WindowHandle found = SearchUnderPolicy(state, 0, c.policy, [&] { ++finds; return WindowHandle{0}; }, attempts);
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(finds, c.finds) << c.policy.minAttempts << "/" << c.policy.limitMs;
    EXPECT_EQ(clock.now - 1000, c.spent) << c.policy.minAttempts << "/" << c.policy.limitMs;
  }
}

TEST(SearchUnderPolicy, StopsWhenFoundOrStopped) {
  FakeClock clock;
  AutomationState state(clock);
  int finds = 0, attempts = 0;
  EXPECT_EQ(SearchUnderPolicy(state, 0, {10, 0, true}, [&] { return WindowHandle(++finds == 3 ? 77 : 0); }, attempts),
            77u);
  EXPECT_EQ(attempts, 2);

  // The endless wait ends only by a stop request; its counter wraps.
  clock.stopAt = clock.now + 20 * 100005;
  finds = 0;
  EXPECT_EQ(SearchUnderPolicy(state, 0, {10, 0, true}, [&] { ++finds; return WindowHandle{0}; }, attempts), 0u);
  EXPECT_EQ(finds, 100005);
  EXPECT_LE(attempts, 99999);

  // A script thread that is being ended gives up at once; the main script
  // does not ask.
  clock.stopAt = UINT64_MAX;
  clock.threadEnding = true;
  finds = 0;
  EXPECT_EQ(SearchUnderPolicy(state, 5, {1, 500, false}, [&] { ++finds; return WindowHandle{0}; }, attempts), 0u);
  EXPECT_EQ(finds, 0);
  EXPECT_EQ(SearchUnderPolicy(state, 0, {1, 10, false}, [&] { ++finds; return WindowHandle{0}; }, attempts), 0u);
  EXPECT_EQ(finds, 1);
}

}  // namespace
}  // namespace orba::automation
