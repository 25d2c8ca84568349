/*
 * Helpers that read tab captions and list-view rows as UTF-16 strings, plus the DebuggerWindowTest
 * fixture methods that create, drive and tear down a TFOya window. SetUp writes main.obx and
 * dbg_lib.obx into the temp folder before OpenWindow, so a test can open them at once. CloseWindow
 * clears each editor's modified flag before posting WM_CLOSE, then pumps messages until the window
 * is gone. Paused and ended runs are recognised by predicates on the buttons' enabled states,
 * waited on through PumpUntil.
 */
#include "tests/kestrel/debugger_window_fixture.h"

#include <algorithm>

#include "engine/common/startup.h"
#include "kestrel/view/editor_messages.h"

namespace orba::kestrel::testing {

using namespace oya_ids;

std::vector<std::u16string> TabCaptions(HWND tabs) {
  std::vector<std::u16string> captions;
  const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t buffer[300] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    // 299 of the 300 characters, so the zero-filled last element still ends the string when a
    // caption is cut short.
    item.cchTextMax = 299;
    SendMessageW(tabs, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    captions.push_back(reinterpret_cast<const char16_t*>(buffer));
  }
  return captions;
}

std::vector<std::u16string> GridRows(HWND grid) {
  std::vector<std::u16string> rows;
  const int count = static_cast<int>(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0));
  for (int r = 0; r < count; ++r) {
    std::u16string row;
    // Only the name and value columns are read and joined with "=", so "B" and "20" give "B=20",
    // the form Has is given in the tests.
    for (int c = 0; c < 2; ++c) {
      wchar_t buffer[300] = {};
      LVITEMW item{};
      item.iSubItem = c;
      item.pszText = buffer;
      item.cchTextMax = 299;
      SendMessageW(grid, LVM_GETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item));
      row += (c ? u"=" : u"") + std::u16string(reinterpret_cast<const char16_t*>(buffer));
    }
    rows.push_back(row);
  }
  return rows;
}

bool Has(const std::vector<std::u16string>& rows, std::u16string_view row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

void DebuggerWindowTest::SetUp() {
  StartUpCommonUnit();
  WriteFileBytes(dir / u"main.obx", kMainScript);
  WriteFileBytes(dir / u"dbg_lib.obx", kLibScript);
  OpenWindow();
}

void DebuggerWindowTest::TearDown() { CloseWindow(); }

void DebuggerWindowTest::OpenWindow() {
  // Any window already open is closed first, so calling OpenWindow again replaces the window
  // instead of leaving the old one behind.
  CloseWindow();
  oya = std::make_unique<TFOya>();
  ASSERT_TRUE(oya->Create(SW_SHOWNORMAL));
  window = oya->Window();
  SetWindowPos(window, HWND_TOP, 20, 20, 1000, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(window);
}

void DebuggerWindowTest::CloseWindow() {
  if (window && IsWindow(window)) {
    // Unsaved work would be asked about; the tests leave none.
    for (int i = 0; HWND e = Editor(i); ++i) TFMyEdit::FromWindow(e)->SetModified(false);
    SendMessageW(window, WM_CLOSE, 0, 0);
    // Waits at most 5000 ms; the result is not checked, and oya is reset either way.
    PumpUntil([&] { return !IsWindow(window); }, 5000);
  }
  oya.reset();
  window = nullptr;
}

int DebuggerWindowTest::ActiveTab() const {
  return static_cast<int>(SendMessageW(Item(kTabs), TCM_GETCURSEL, 0, 0));
}

int DebuggerWindowTest::CurrentLine(int tab) const {
  return static_cast<int>(SendMessageW(Editor(tab), kMsgGetCurrentLine, 0, 0));
}

void DebuggerWindowTest::Press(WORD id) {
  ASSERT_TRUE(Enabled(id)) << id;
  SendMessageW(Item(id), BM_CLICK, 0, 0);
}

void DebuggerWindowTest::ClickGutter(int tab, int line) {
  const int height = LineHeight(tab);
  ClickAt(Editor(tab), 4, line * height + height / 2);
}

int DebuggerWindowTest::LineHeight(int tab) const { return TFMyEdit::FromWindow(Editor(tab))->LineHeight(); }

bool DebuggerWindowTest::PausedAt(int tab, int line, int timeoutMs) {
  // All three must hold together, so a pause on a different line, or a run whose buttons have not
  // yet switched, does not count.
  return PumpUntil([&] { return Enabled(kBtnStepIn) && Enabled(kBtnStop) && CurrentLine(tab) == line; }, timeoutMs);
}

bool DebuggerWindowTest::RunEnded(int timeoutMs) {
  // Ended means Run is enabled again and Stop disabled; checking both keeps the moment between the
  // two updates from counting.
  return PumpUntil([&] { return Enabled(kBtnRun) && !Enabled(kBtnStop); }, timeoutMs);
}

}  // namespace orba::kestrel::testing
