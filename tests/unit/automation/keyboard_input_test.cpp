// KBD, SCKEY and GETKEYSTATE against ControlZoo: typed text arrives in the
// edit control, shortcuts reach the menu, key state reads back what was
// pressed, and bad keys do nothing.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "engine/automation/exec.h"
#include "engine/automation/key_state.h"
#include "engine/automation/keyboard_input.h"
#include "engine/automation/mouse_input.h"
#include "engine/automation/shortcut_keys.h"
#include "tests/unit/automation/input_fixture.h"

namespace orba::automation {
namespace {

using testing::Hwnd;
using testing::TextOf;
using testing::WaitUntil;
using testing::Zoo;

class KeyboardTest : public testing::InputTest {
 protected:
  // Clicks into ControlZoo's edit control and empties it.
  HWND FocusEdit(WindowHandle main) {
    HWND edit = GetDlgItem(Hwnd(main), testing::kZooEdit);
    const POINT at = testing::CentreOf(edit);
    BtnArgs click;
    click.x = at.x;
    click.y = at.y;
    Btn(state, 0, click);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    return edit;
  }
  void Type(std::initializer_list<std::pair<int64_t, InputAction>> keys) {
    for (auto [key, action] : keys) Kbd(state, 0, key, action, 0);
  }
};

TEST(KeyStroke, RightHandKeysAndTheKeypadEnterGoOutExtended) {
  struct Case {
    int key, virtualKey;
    bool extended;
  };
  const Case cases[] = {
      {VK_RSHIFT, VK_SHIFT, true}, {VK_RCONTROL, VK_CONTROL, true}, {VK_RMENU, VK_MENU, true},
      {kVkRightReturn, VK_RETURN, true}, {VK_RETURN, VK_RETURN, false}, {VK_LSHIFT, VK_LSHIFT, false},
      {VK_LEFT, VK_LEFT, true}, {VK_NEXT, VK_NEXT, true}, {VK_DELETE, VK_DELETE, true},
      {VK_DIVIDE, VK_DIVIDE, true}, {VK_MULTIPLY, VK_MULTIPLY, false}, {'A', 'A', false},
  };
  for (const Case& c : cases) {
    const KeyStroke k = KeyStrokeOf(c.key);
    EXPECT_EQ(k.virtualKey, c.virtualKey) << c.key;
    EXPECT_EQ(k.extended, c.extended) << c.key;
  }
  EXPECT_EQ(KeyStrokeOf(kVkRightReturn).scanCode, KeyStrokeOf(VK_RETURN).scanCode);
}

// The debugger stops watching a key while the script presses it, and the
// script's own hot keys step aside while it goes down.
TEST(KeyPress, TheDebuggerKeyAndHotKeysStepAsideForARealKey) {
  struct Host : testing::TestHost {
    std::vector<std::string> calls;
    void SuspendDebugKey(bool suspend, int key) override {
      calls.push_back(std::string(suspend ? "debug off " : "debug on ") + std::to_string(key));
    }
    void SuspendHotKeys(bool suspend, int key) override {
      calls.push_back(std::string(suspend ? "hotkeys off " : "hotkeys on ") + std::to_string(key));
    }
  } host;
  AutomationState state(host);
  Kbd(state, 0, VK_F24, kActionClick, 0);  // a key that types nothing
  EXPECT_EQ(host.calls, (std::vector<std::string>{"debug off 135", "hotkeys off 135", "hotkeys on 135", "debug on 135"}));
  host.calls.clear();
  Kbd(state, 0, VK_F24, kActionUp, 0);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"debug off 135", "debug on 135"}));
}

// Two script threads pressing keys at once: the input lock keeps all that
// one key press does together (seen here through the debugger-key calls,
// made slow on purpose).
TEST(KeyPress, KeysOfTwoThreadsDoNotInterleave) {
  struct Host : testing::TestHost {
    std::mutex lock;
    std::vector<std::string> calls;
    void SuspendDebugKey(bool suspend, int key) override {
      {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(std::string(suspend ? "debug off " : "debug on ") + std::to_string(key));
      }
      Sleep(3);
    }
  } host;
  AutomationState state(host);
  auto presser = [&](int thread, int key) {
    for (int i = 0; i < 10; ++i) Kbd(state, thread, key, kActionClick, 0);
  };
  std::thread first(presser, 1, VK_F23), second(presser, 2, VK_F24);  // keys that type nothing
  first.join();
  second.join();
  ASSERT_EQ(host.calls.size(), 40u);
  for (size_t i = 0; i < host.calls.size(); i += 2) {
    EXPECT_EQ(host.calls[i].substr(0, 10), "debug off ") << i;
    EXPECT_EQ(host.calls[i + 1], "debug on " + host.calls[i].substr(10)) << i;
  }
}

TEST_F(KeyboardTest, TypedTextArrivesInTheEdit) {
  Zoo zoo(L"/title=\"Zoo Typing\" /nosecond");
  const WindowHandle main = StartZoo(zoo);
  ASSERT_NE(main, 0u);
  HWND edit = FocusEdit(main);
  Type({{'H', kActionClick},
        {'I', kActionClick},
        {VK_SHIFT, kActionDown},
        {'A', kActionClick},
        {'1', kActionClick},  // shifted: "!"
        {VK_SHIFT, kActionUp},
        {VK_SPACE, kActionClick},
        {0x65E5, kActionClick},  // characters beyond the keys are typed as such
        {0x672C, kActionClick},
        {0x1F600, kActionClick}});  // and beyond the first plane as a surrogate pair
  const std::wstring expected = L"hiA! \u65E5\u672C\U0001F600";
  EXPECT_TRUE(WaitUntil([&] { return TextOf(edit) == expected; }, 5000));
  EXPECT_EQ(TextOf(edit), expected);
  EXPECT_FALSE(zoo.log().WaitFor({"INPUT ctl=Edit msg=WM_CHAR char=0x65E5"}).empty());
  EXPECT_TRUE(state.input().Held().empty());
}

TEST_F(KeyboardTest, KeyStateReadsBackWhatWasPressed) {
  Zoo zoo(L"/title=\"Zoo Key State\" /nosecond");
  const WindowHandle main = StartZoo(zoo);
  ASSERT_NE(main, 0u);
  FocusEdit(main);
  Kbd(state, 0, VK_SHIFT, kActionDown, 0);
  EXPECT_TRUE(GetKeyStateOf(state, VK_SHIFT));
  ASSERT_EQ(state.input().Held().size(), 1u);
  EXPECT_EQ(state.input().Held()[0], (HeldInput{HeldInput::kKey, VK_SHIFT, 0}));
  Kbd(state, 0, VK_SHIFT, kActionUp, 0);
  EXPECT_FALSE(GetKeyStateOf(state, VK_SHIFT));
  EXPECT_TRUE(state.input().Held().empty());

  // Caps Lock toggles: read, click, read again, click back.
  const bool caps = GetKeyStateOf(state, kToggleCapsLock);
  Kbd(state, 0, VK_CAPITAL, kActionClick, 0);
  EXPECT_NE(GetKeyStateOf(state, kToggleCapsLock), caps);
  Kbd(state, 0, VK_CAPITAL, kActionClick, 0);
  EXPECT_EQ(GetKeyStateOf(state, kToggleCapsLock), caps);

  for (int64_t unknown : {0, -1, 256, 9999, 10005})
    EXPECT_FALSE(GetKeyStateOf(state, unknown)) << unknown;
}

TEST_F(KeyboardTest, BadKeysAndActionsSendNothing) {
  Zoo zoo(L"/title=\"Zoo Bad Keys\" /nosecond");
  const WindowHandle main = StartZoo(zoo);
  ASSERT_NE(main, 0u);
  HWND edit = FocusEdit(main);
  for (int64_t key : {int64_t{0}, int64_t{-65}, int64_t{0x110000}, INT64_MAX}) Kbd(state, 0, key, kActionDown, 0);
  Kbd(state, 0, 'A', 3, 0);   // no such action
  Kbd(state, 0, 'B', -1, 0);
  Kbd(state, 0, 'C', kActionClick, 0);  // the marker that ends the wait below
  EXPECT_TRUE(WaitUntil([&] { return TextOf(edit) == L"c"; }, 5000));
  EXPECT_EQ(TextOf(edit), L"c");
  EXPECT_TRUE(state.input().Held().empty());
}

TEST_F(KeyboardTest, ScKeyShortcutReachesTheMenu) {
  Zoo zoo(L"/title=\"Zoo Shortcut\" /nosecond");
  const WindowHandle main = StartZoo(zoo);
  ASSERT_NE(main, 0u);
  const int64_t id = IdOf(main);
  ScKey(state, 0, id, {VK_MENU, 'F', 'N'});  // File > New
  EXPECT_FALSE(zoo.log().WaitFor({"MENU id=3001"}).empty());
  EXPECT_TRUE(state.actionHappened());
  EXPECT_FALSE(testing::KeyDownNow(VK_MENU)) << "Alt was left down";

  // A minimised window gets the keys too and is minimised again afterwards.
  ShowWindow(Hwnd(main), SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(Hwnd(main)) != 0; }));
  const size_t from = zoo.log().Count();
  ScKey(state, 0, id, {VK_SHIFT, 'X'});
  EXPECT_FALSE(zoo.log().WaitFor({"msg=WM_KEYDOWN vk=0x58"}, from).empty());
  EXPECT_TRUE(IsIconic(Hwnd(main)));
}

TEST_F(KeyboardTest, ScKeyToAWindowThatHasClosedDoesNothing) {
  int64_t id = 0;
  {
    Zoo zoo(L"/title=\"Zoo Closing\" /nosecond");
    const WindowHandle main = zoo.WaitWindow("Main");
    ASSERT_NE(main, 0u);
    id = IdOf(main);
  }  // ended here
  ASSERT_TRUE(WaitUntil([&] { return state.ids().WindowOfId(id) == 0; }));
  const auto start = GetTickCount64();
  ScKey(state, 0, id, {VK_CONTROL, 'A'});
  EXPECT_LT(GetTickCount64() - start, 1000u);
  EXPECT_FALSE(testing::KeyDownNow(VK_CONTROL));
}

TEST_F(KeyboardTest, DirectModeKeysGoToTheWindowsEditByMessage) {
  Zoo zoo(L"/title=\"Zoo Direct Keys\" /nosecond");
  const WindowHandle main = zoo.WaitWindow("Main");
  ASSERT_NE(main, 0u);
  MouseOrg(state, 0, IdOf(main), 2, 0);
  const size_t from = zoo.log().Count();
  Kbd(state, 0, VK_SHIFT, kActionDown, 0);  // remembered, not sent
  Kbd(state, 0, 'Q', kActionClick, 0);
  Kbd(state, 0, VK_SHIFT, kActionUp, 0);
  Kbd(state, 0, 0x1F600, kActionClick, 0);  // typed as its two halves
  EXPECT_FALSE(zoo.log().WaitFor({"INPUT ctl=Edit msg=WM_KEYUP vk=0x51"}, from).empty());
  EXPECT_FALSE(zoo.log().WaitFor({"INPUT ctl=Edit msg=WM_CHAR char=0xDE00"}, from).empty());
  EXPECT_FALSE(zoo.log().Find({"INPUT ctl=Edit msg=WM_CHAR char=0xD83D"}, from).empty());
  EXPECT_FALSE(zoo.log().Find({"INPUT ctl=Edit msg=WM_KEYDOWN vk=0x51"}, from).empty());
  EXPECT_TRUE(zoo.log().Find({"vk=0x10"}, from).empty()) << "Shift itself is never posted";
  EXPECT_FALSE(testing::KeyDownNow(VK_SHIFT));
  EXPECT_TRUE(state.input().Held().empty());
}

TEST_F(KeyboardTest, NotepadGetsTypedTextAndItsShortcuts) {
  const int64_t id = Exec(state, 0, {u"notepad.exe", false, 60, 60, 500, 300});
  testing::ProcessGuard guard;
  guard.AdoptWindow(id >= 1 ? state.ids().WindowOfId(id) : reinterpret_cast<uintptr_t>(FindWindowW(L"Notepad", nullptr)));
  ASSERT_GE(id, 1);
  const WindowHandle pad = state.ids().WindowOfId(id);
  HWND edit = FindWindowExW(Hwnd(pad), nullptr, L"Edit", nullptr);
  ASSERT_NE(edit, nullptr);
  // The pointer rests over the edit before keys go down (Wine re-reads the
  // key state when the pointer enters a window).
  const POINT at = testing::CentreOf(edit);
  BtnArgs click;
  click.x = at.x;
  click.y = at.y;
  Btn(state, 0, click);
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == Hwnd(pad); }));
  Type({{'N', kActionClick}, {'O', kActionClick}, {VK_SHIFT, kActionDown}, {'T', kActionClick},
        {VK_SHIFT, kActionUp}, {VK_RETURN, kActionClick}, {0x3042, kActionClick}});  // "noT", a new line, "あ"
  EXPECT_TRUE(WaitUntil([&] { return TextOf(edit) == L"noT\r\n\u3042"; }, 5000)) << Utf16ToUtf8(testing::U16W(TextOf(edit)));
  EXPECT_TRUE(state.actionHappened()) << "releasing Enter counts as an action";

  // Ctrl+A selects everything, so the next key replaces it.
  ScKey(state, 0, id, {VK_CONTROL, 'A'});
  Kbd(state, 0, 'Z', kActionClick, 0);
  EXPECT_TRUE(WaitUntil([&] { return TextOf(edit) == L"z"; }, 5000)) << Utf16ToUtf8(testing::U16W(TextOf(edit)));
  SendMessageW(edit, EM_SETMODIFY, FALSE, 0);  // no question about saving
}

}  // namespace
}  // namespace orba::automation
