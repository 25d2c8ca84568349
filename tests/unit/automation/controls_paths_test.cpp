// The order in which CLKITEM, CHKBTN and the text functions try the ways of
// reaching an item: windows that only UI Automation can reach, the window
// messages, then UI Automation and Active Accessibility as the kind bits and
// the number of classic controls allow. The accessibility paths are a
// recording double here; the real ones answer "not found".
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "engine/automation/accessibility_paths.h"
#include "engine/automation/controls/click_item.h"
#include "engine/automation/controls/click_options.h"
#include "engine/automation/controls/control_texts.h"
#include "engine/automation/window_list.h"
#include "tests/unit/automation/zoo_process.h"

namespace orba::automation {
namespace {

using testing::TestHost;
using testing::WaitUntil;

// Counts the calls; answers "found" with `state` when `found`.
class RecordingPaths : public AccessibilityPaths {
 public:
  int uia = 0, acc = 0, uiaTexts = 0, defaultActions = 0;
  std::vector<int64_t> accKinds;
  std::vector<int64_t> accWriteModes;
  std::vector<POINT> statePoints;
  int64_t accLimit = 0;
  bool found = false;
  int64_t state = 0;

  bool UiaFindItem(AutomationState&, const AccessibleRequest&, int64_t& result) override {
    ++uia;
    result = state;
    return found;
  }
  bool AccFindItem(AutomationState&, const AccessibleRequest& request, int64_t& result) override {
    ++acc;
    accKinds.push_back(request.kind);
    result = state;
    return found;
  }
  std::optional<std::u16string> UiaReadText(AutomationState&, const AccessibleRequest&) override {
    ++uiaTexts;
    return found ? std::optional<std::u16string>(u"from UI Automation") : std::nullopt;
  }
  bool AccWriteText(AutomationState&, const AccessibleRequest& request, std::u16string_view, int64_t mode) override {
    accKinds.push_back(request.kind);
    accWriteModes.push_back(mode);
    return found;
  }
  bool AccListItems(AutomationState&, const AccessibleRequest& request, int64_t limit,
                    std::vector<std::u16string>& items) override {
    accKinds.push_back(request.kind);
    accLimit = limit;
    if (found) items.push_back(u"from Active Accessibility");
    return found;
  }
  std::optional<int64_t> CheckStateAt(int x, int y) override {
    statePoints.push_back(POINT{x, y});
    return found ? std::optional<int64_t>(state) : std::nullopt;
  }
  bool DefaultActionAt(int x, int y) override {
    ++defaultActions;
    statePoints.push_back(POINT{x, y});
    return found;
  }
};

// A top-level window of class `cls` with `buttons` push buttons named "OK"
// (and more), on a thread of this process; `more` adds windows on that thread.
class ClassWindow {
 public:
  ClassWindow(const wchar_t* cls, int buttons, std::function<void(HWND)> more = {}) {
    thread_ = std::thread([this, cls, buttons, more] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = cls;
      RegisterClassW(&wc);
      HWND w = CreateWindowExW(0, cls, L"Paths", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 500, nullptr,
                               nullptr, nullptr, nullptr);
      for (int i = 0; i < buttons; ++i)
        CreateWindowExW(0, L"BUTTON", i == 0 ? L"OK" : L"More", WS_CHILD | WS_VISIBLE, 10 + (i % 10) * 50,
                        10 + (i / 10) * 30, 45, 25, w, nullptr, nullptr, nullptr);
      if (more) more(w);
      window_.store(reinterpret_cast<uintptr_t>(w));
      MSG msg;
      while (w && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_APP) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (w) DestroyWindow(w);
    });
    WaitUntil([this] { return window_.load() != 0; });
  }
  ~ClassWindow() {
    PostThreadMessageW(GetWindowThreadProcessId(reinterpret_cast<HWND>(window_.load()), nullptr), WM_APP, 0, 0);
    thread_.join();
  }
  uintptr_t window() const { return window_.load(); }

 private:
  std::atomic<uintptr_t> window_{0};
  std::thread thread_;
};

class ControlsPathsTest : public ::testing::Test {
 protected:
  TestHost host;
  AutomationState state{host};
  RecordingPaths* paths = nullptr;

  void SetUp() override {
    auto recording = std::make_unique<RecordingPaths>();
    paths = recording.get();
    state.setAccessibility(std::move(recording));
  }
  ClickResult Click(int64_t id, std::u16string_view item, int64_t kind, int64_t check = 1) {
    return ClickItem(state, 0, id, item, kind, check, 0);
  }
};

TEST_F(ControlsPathsTest, WindowsThatNeedUiAutomation) {
  const struct {
    const wchar_t* cls;
    bool needs;
  } cases[] = {
      {L"Chrome_WidgetWin_1", true},  {L"MozillaWindowClass", true},
      {L"HwndWrapper[WPFApplication;;4711]", true}, {L"ApplicationFrameWindow", true},
      {L"IEFrame", true},             {L"OrbaPlainWindow", false},
      {L"ApplicationFrameWindowX", false},
  };
  for (const auto& c : cases) {
    ClassWindow window(c.cls, 1);
    EXPECT_EQ(NeedsUiAutomation(window.window()), c.needs) << std::string(c.cls, c.cls + wcslen(c.cls));
  }
}

// Such a window goes to UI Automation alone: its "OK" button, which window
// messages would reach, is not looked for that way.
TEST_F(ControlsPathsTest, AUiAutomationWindowIsSearchedThatWayOnly) {
  ClassWindow window(L"Chrome_WidgetWin_1", 1);
  const int64_t id = HndToId(state, window.window());
  EXPECT_EQ(Click(id, u"OK", clk::kButtons).value, 0);
  EXPECT_EQ(paths->uia, 1);
  EXPECT_EQ(paths->acc, 0);
  paths->found = true;
  paths->state = 1;
  EXPECT_EQ(Click(id, u"OK", clk::kButtons).value, 1);
  EXPECT_EQ(Click(id, u"OK", clk::kButtons | clk::kCheckMode, 0).value, 1);
  // GETSTR asks it too, and an empty static text with n = 1 also the window.
  EXPECT_EQ(GetStr(state, 0, id, 1, kStrEdit, false), u"from UI Automation");
  paths->found = false;
  EXPECT_EQ(GetStr(state, 0, id, 1, kStrEdit, false), std::nullopt);
}

TEST_F(ControlsPathsTest, ClassicWindowsTryMessagesFirst) {
  ClassWindow window(L"OrbaPlainWindow", 1);
  const int64_t id = HndToId(state, window.window());
  // Found by window messages: no other path is asked.
  EXPECT_EQ(Click(id, u"OK", clk::kButtons).value, 1);
  EXPECT_EQ(paths->uia + paths->acc, 0);
  // Not found, fewer than 20 classic controls: UI Automation; Active
  // Accessibility only with CLK_ACC, then again with the second rule.
  EXPECT_EQ(Click(id, u"Missing", clk::kButtons).value, 0);
  EXPECT_EQ(paths->uia, 1);
  EXPECT_EQ(paths->acc, 0);
  EXPECT_EQ(Click(id, u"Missing", clk::kButtons | clk::kAcc).value, 0);
  EXPECT_EQ(paths->uia, 2);
  ASSERT_EQ(paths->acc, 2);
  EXPECT_FALSE(paths->accKinds[0] & clk::kSecondRule);
  EXPECT_TRUE(paths->accKinds[1] & clk::kSecondRule);
  // CLK_API: window messages only.
  EXPECT_EQ(Click(id, u"Missing", clk::kButtons | clk::kApi | clk::kAcc).value, 0);
  EXPECT_EQ(paths->uia, 2);
  EXPECT_EQ(paths->acc, 4);
  // CHKBTN's own kind never falls back to Active Accessibility.
  EXPECT_EQ(CheckButton(state, 0, id, u"Missing", 1, 0), -1);
  EXPECT_EQ(paths->acc, 4);
  // ...unless asked: then only that path, and its answer is the state.
  paths->found = true;
  paths->state = 2;
  EXPECT_EQ(CheckButton(state, 0, id, u"Missing", 1, 1), 2);
  EXPECT_EQ(paths->acc, 5);
}

// With 20 classic controls or more, the window messages are trusted: the
// accessibility paths are not tried unless the kind leaves some item kinds
// out.
TEST_F(ControlsPathsTest, ManyClassicControlsKeepToWindowMessages) {
  ClassWindow window(L"OrbaPlainWindow", 25);
  const int64_t id = HndToId(state, window.window());
  EXPECT_EQ(Click(id, u"Missing", clk::kEveryKind).value, 0);
  EXPECT_EQ(paths->uia + paths->acc, 0);
  EXPECT_EQ(Click(id, u"Missing", clk::kButtons | clk::kAcc).value, 0);
  EXPECT_EQ(paths->uia, 0);
  EXPECT_EQ(paths->acc, 2);
}

// WinForms programs (a broadcast window on the button's thread) draw their
// own check state: it is asked of the accessible object at the button's
// top-left corner, and a click is its default action; other programs
// answer the button's own messages.
TEST_F(ControlsPathsTest, WinFormsButtonsAskTheAccessibleObject) {
  HWND check = nullptr;
  auto checkBox = [&check](HWND w) {
    check = CreateWindowExW(0, L"BUTTON", L"Remember", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, 60, 120, 25, w,
                            nullptr, nullptr, nullptr);
  };
  ClassWindow winForms(L"WindowsForms10.Window.8.app.0.1", 1, [&](HWND w) {
    checkBox(w);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L".NET-BroadcastEventWindow.4.0.0.0.1";
    RegisterClassW(&wc);
    CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  });
  const int64_t id = HndToId(state, winForms.window());
  RECT r{};
  GetWindowRect(check, &r);
  paths->found = true;
  paths->state = 1;
  EXPECT_EQ(CheckButton(state, 0, id, u"Remember", 1, 0), 1);
  ASSERT_FALSE(paths->statePoints.empty());
  EXPECT_EQ(paths->statePoints.back().x, r.left);
  EXPECT_EQ(paths->statePoints.back().y, r.top);
  // Unchecked wanted, checked reported: the default action, not a click.
  EXPECT_EQ(Click(id, u"Remember", clk::kButtons, 0).value, 1);
  EXPECT_EQ(paths->defaultActions, 1);
  SendMessageW(check, WM_NULL, 0, 0);  // a posted click would have arrived by now
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  ClassWindow plain(L"OrbaPlainWindow", 1, checkBox);
  const int64_t plainId = HndToId(state, plain.window());
  const size_t asked = paths->statePoints.size();
  EXPECT_EQ(CheckButton(state, 0, plainId, u"Remember", 1, 0), 0);
  EXPECT_EQ(paths->statePoints.size(), asked);
}

// The kinds only the accessibility paths serve go there, with the Part's
// mapping of SENDSTR's acc and mode; with the default paths (not found)
// they give nothing.
TEST_F(ControlsPathsTest, AccessibleOnlyKindsGoToActiveAccessibility) {
  ClassWindow window(L"OrbaPlainWindow", 1);
  const int64_t id = HndToId(state, window.window());
  std::vector<std::u16string> items;
  paths->found = true;
  EXPECT_EQ(GetItem(state, 0, id, itm::kButtons | itm::kAccClickable | itm::kBack, 1, 0, false, 7, items), 2);
  EXPECT_EQ(items, (std::vector<std::u16string>{u"OK", u"from Active Accessibility"}));
  EXPECT_EQ(paths->accLimit, 7);
  EXPECT_EQ(GetItem(state, 0, id, itm::kButtons, 1, 0, false, 7, items), 1);
  EXPECT_EQ(paths->accKinds.size(), 1u);  // no accessible kind: not asked

  paths->accKinds.clear();
  SendStr(state, 0, id, u"text", 1, 0, 1);
  SendStr(state, 0, id, u"text", 1, 2, 2);
  SendStr(state, 0, id, u"text", 1, 1, 5);
  EXPECT_EQ(paths->accKinds, (std::vector<int64_t>{0x20000, 0x20200, 0x200000}));
  EXPECT_EQ(paths->accWriteModes, (std::vector<int64_t>{1, 2, 2}));

  state.setAccessibility(std::make_unique<AccessibilityPaths>());
  EXPECT_EQ(GetItem(state, 0, id, itm::kAccTexts | itm::kBack, 1, 0, false, 0, items), 0);
  EXPECT_EQ(GetStr(state, 0, id, 1, kStrAccEdit, false), std::nullopt);
  EXPECT_EQ(CheckButton(state, 0, id, u"OK", 1, 1), -1);
  EXPECT_EQ(Click(id, u"Anything", clk::kLinks).value, 0);
}

}  // namespace
}  // namespace orba::automation
