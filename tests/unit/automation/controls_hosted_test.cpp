// The control functions on ControlZoo's main window hosted on a thread of
// this process: what Wine cannot show across processes (another process's
// menu answers -1 for its item count, its window scroll bars and system
// menu cannot be read, notifications sent to it do not arrive). Every
// change is checked in the window's log.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/automation/controls/click_item.h"
#include "engine/automation/controls/click_options.h"
#include "engine/automation/controls/control_texts.h"
#include "engine/automation/controls/sliders.h"
#include "engine/automation/window_list.h"
#include "tests/unit/automation/zoo_process.h"

namespace orba::automation {
namespace {

using testing::HostedZoo;
using testing::TestHost;
using testing::WaitUntil;

class ControlsHostedTest : public ::testing::Test {
 protected:
  TestHost host;
  AutomationState state{host};
  HostedZoo zoo;
  int64_t id = HndToId(state, zoo.window());

  bool Click(std::u16string_view item, int64_t kind, int64_t check = 1, int64_t n = 0) {
    return ClickItem(state, 0, id, item, kind, check, n).value == 1;
  }
  int64_t CheckState(std::u16string_view item, int64_t kind) {
    return ClickItem(state, 0, id, item, kind | clk::kCheckMode, 0, 0).value;
  }
  // The menu commands the window received after log line `from`.
  std::vector<std::string> MenuLines(size_t from) {
    // The window handles the posted command before this sent message returns.
    SendMessageW(reinterpret_cast<HWND>(zoo.window()), WM_NULL, 0, 0);
    std::vector<std::string> lines;
    const std::vector<std::string> all = zoo.log().Lines();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].rfind("MENU ", 0) == 0) lines.push_back(all[i]);
    return lines;
  }
};

TEST_F(ControlsHostedTest, MenuCommandsByNameAndPath) {
  ASSERT_GE(id, 1);
  struct Case {
    std::u16string_view item;
    bool found;
    std::string logged;  // the command the window receives ("" for none)
  };
  const Case cases[] = {
      {u"Sub Item", true, "MENU id=3202 text=\"Sub &Item\""},
      {u"Edit\\Options\\Sub Item", true, "MENU id=3202"},
      {u"Options\\Sub Item", false, ""},            // a path starts at the menu bar
      {u"File\\Sub Item", false, ""},               // only under the sub-menu named
      {u"Find", true, "MENU id=3203"},              // the greyed Edit > Find is passed over
      {u"Edit\\Find", false, ""},                   // greyed
      {u"Greyed", false, ""},
      {u"open(&O)...", true, "MENU id=3002"},
      {u"Edit", false, ""},                         // a sub-menu is no command
      {u"No Such Command", false, ""},
  };
  for (const Case& c : cases) {
    const size_t from = zoo.log().Count();
    EXPECT_EQ(Click(c.item, clk::kMenus), c.found) << std::string(c.item.begin(), c.item.end());
    const std::vector<std::string> lines = MenuLines(from);
    if (c.logged.empty()) {
      EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.logged;
      EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    }
  }
  // The default kinds reach the menu too.
  const size_t from = zoo.log().Count();
  EXPECT_TRUE(Click(u"Undo", 0));
  EXPECT_EQ(MenuLines(from).size(), 1u);
}

TEST_F(ControlsHostedTest, MenuCheckMarks) {
  EXPECT_EQ(CheckState(u"Status Bar", clk::kMenus), 2);  // checked
  EXPECT_EQ(CheckState(u"Check Me", clk::kMenus), 1);    // not checked
  EXPECT_EQ(CheckState(u"Greyed", clk::kMenus), -1);
  EXPECT_EQ(CheckState(u"Nowhere", clk::kMenus), -1);
  // A command already in the wanted state is not sent; otherwise it is, once.
  size_t from = zoo.log().Count();
  EXPECT_TRUE(Click(u"Check Me", clk::kMenus, 1));
  std::vector<std::string> lines = MenuLines(from);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("checked=1"), std::string::npos);
  EXPECT_EQ(CheckState(u"Check Me", clk::kMenus), 2);
  from = zoo.log().Count();
  EXPECT_TRUE(Click(u"Check Me", clk::kMenus, 1));
  EXPECT_TRUE(MenuLines(from).empty());
  EXPECT_TRUE(Click(u"Check Me", clk::kMenus, 0));
  lines = MenuLines(from);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("checked=0"), std::string::npos);
}

TEST_F(ControlsHostedTest, MenuListsAndHandles) {
  std::vector<std::u16string> items;
  EXPECT_EQ(GetItem(state, 0, id, itm::kMenus, 1, 0, false, 0, items), 10);
  const std::vector<std::u16string> expected = {u"New",  u"Open",     u"Greyed",   u"Exit", u"Undo",
                                                u"Find", u"Check Me", u"Sub Item", u"Find", u"Status Bar"};
  EXPECT_EQ(items, expected);
  HWND window = reinterpret_cast<HWND>(zoo.window());
  EXPECT_EQ(GetCtlHnd(state, 0, id, u"__GET_MENU_HND__", 0), reinterpret_cast<uint64_t>(GetMenu(window)));
  EXPECT_EQ(GetCtlHnd(state, 0, id, u"__get_sysmenu_hnd__", 0), reinterpret_cast<uint64_t>(GetSystemMenu(window, FALSE)));
  EXPECT_NE(GetCtlHnd(state, 0, id, u"__GET_SYSMENU_HND__", 0), 0u);
}

// The notifications a click on a tab would give, in that order: changing
// (the old tab still selected), then changed.
TEST_F(ControlsHostedTest, TabNotificationsInOrder) {
  const size_t from = zoo.log().Count();
  EXPECT_TRUE(Click(u"Tab Three", clk::kTabs));
  std::vector<std::string> tabLines;
  const std::vector<std::string> all = zoo.log().Lines();
  for (size_t i = from; i < all.size(); ++i)
    if (all[i].rfind("NOTIFY ctl=Tab code=TCN_", 0) == 0) tabLines.push_back(all[i]);
  ASSERT_GE(tabLines.size(), 2u);
  EXPECT_NE(tabLines.front().find("TCN_SELCHANGING sel=0"), std::string::npos) << tabLines.front();
  EXPECT_NE(tabLines.back().find("TCN_SELCHANGE sel=2"), std::string::npos) << tabLines.back();
  bool changed = false;
  for (const std::string& line : tabLines) {
    if (line.find("TCN_SELCHANGE ") != std::string::npos) changed = true;
    else EXPECT_FALSE(changed) << "a changing notification after a changed one: " << line;
  }
}

// The window's own scroll bars come after the controls' sliders: the track
// bar, the scroll-bar control, the multi-line edit's bar, then the window's
// vertical and horizontal bars.
TEST_F(ControlsHostedTest, WindowScrollBars) {
  constexpr int64_t kVertical = 4, kHorizontal = 5;
  EXPECT_EQ(GetSlider(state, 0, id, kVertical, kSliderBar, false), 1);
  EXPECT_EQ(GetSlider(state, 0, id, kVertical, kSliderMax, false), 100);
  EXPECT_EQ(GetSlider(state, 0, id, kVertical, kSliderPage, false), 10);
  EXPECT_EQ(GetSlider(state, 0, id, kHorizontal, kSliderBar, false), 0);
  EXPECT_EQ(GetSlider(state, 0, id, kHorizontal, kSliderMax, false), 40);
  EXPECT_EQ(GetSlider(state, 0, id, 6, kSliderPos, false), 0);  // no sixth slider

  size_t from = zoo.log().Count();
  EXPECT_EQ(SetSlider(state, 0, id, 30, kVertical, false).value, 1);
  EXPECT_EQ(GetSlider(state, 0, id, kVertical, kSliderPos, false), 30);
  EXPECT_FALSE(zoo.log().Find({"SCROLL ctl=MainV code=SB_LINEDOWN pos=30"}, from).empty());
  EXPECT_EQ(SetSlider(state, 0, id, 28, kVertical, false).value, 1);
  EXPECT_FALSE(zoo.log().Find({"SCROLL ctl=MainV code=SB_LINEUP pos=28"}, from).empty());
  // Beyond the range: clamped, and the steps end where the bar stops.
  EXPECT_EQ(SetSlider(state, 0, id, 500, kHorizontal, false).value, 1);
  EXPECT_EQ(GetSlider(state, 0, id, kHorizontal, kSliderPos, false), 31);  // 40 - page 10 + 1
  EXPECT_EQ(SetSlider(state, 0, id, kGetSliderPosition, kHorizontal, false).position, true);
  EXPECT_EQ(SetSlider(state, 0, id, kGetSliderPosition, kHorizontal, false).value, 31);
  // The bar's rectangle in the window's client coordinates: at the right edge.
  RECT client{};
  GetClientRect(reinterpret_cast<HWND>(zoo.window()), &client);
  EXPECT_EQ(GetSlider(state, 0, id, kVertical, kSliderX, false), client.right);
}

// A tool bar's fallback: a menu bar item of that name, clicked with the real
// mouse, opens its menu.
TEST_F(ControlsHostedTest, MenuBarItemWithTheMouse) {
  EXPECT_FALSE(Click(u"No Such Entry", clk::kToolbars));
  EXPECT_TRUE(Click(u"View", clk::kToolbars));
  HWND popup = nullptr;
  EXPECT_TRUE(WaitUntil([&] { return (popup = FindWindowW(L"#32768", nullptr)) && IsWindowVisible(popup); }, 5000));
  // While it is shown, the window's menu is its menu.
  EXPECT_NE(GetCtlHnd(state, 0, id, u"__GET_MENU_HND__", 0), 0u);
  PostMessageW(reinterpret_cast<HWND>(zoo.window()), WM_CANCELMODE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(popup); }, 5000));
}

// A window without a menu of its own: while a popup menu is shown for it,
// its menu is that popup's.
TEST(ControlsPopupMenuTest, MenuHandleOfAShownPopup) {
  TestHost host;
  AutomationState state{host};
  std::atomic<HWND> owner{nullptr};
  std::atomic<HMENU> popupMenu{nullptr};
  std::atomic<bool> menuClosed{false}, done{false};
  std::thread thread([&] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OrbaPopupOwner";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"Popup Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400,
                             300, nullptr, nullptr, nullptr, nullptr);
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 101, L"Popup Item");
    SetForegroundWindow(w);
    popupMenu = menu;
    owner = w;
    TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, w, nullptr);  // until cancelled
    menuClosed = true;
    WaitUntil([&] { return done.load(); });
    DestroyMenu(menu);
    DestroyWindow(w);
  });
  ASSERT_TRUE(WaitUntil([&] { return owner.load() != nullptr; }));
  HWND popup = nullptr;
  EXPECT_TRUE(WaitUntil([&] { return (popup = FindWindowW(L"#32768", nullptr)) && IsWindowVisible(popup); }, 5000));
  const int64_t id = HndToId(state, reinterpret_cast<uintptr_t>(owner.load()));
  EXPECT_EQ(GetCtlHnd(state, 0, id, u"__GET_MENU_HND__", 0), reinterpret_cast<uint64_t>(popupMenu.load()));
  PostMessageW(owner.load(), WM_CANCELMODE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return menuClosed.load() && !IsWindowVisible(popup); }, 5000));
  EXPECT_EQ(GetCtlHnd(state, 0, id, u"__GET_MENU_HND__", 0), 0u);  // no popup, no menu
  done = true;
  thread.join();
}

}  // namespace
}  // namespace orba::automation
