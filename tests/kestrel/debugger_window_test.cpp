// The debugger window "ORBA Debugger" hosted in the test process and used as
// a person would: a script that includes another file in two tabs, Run into
// the print-out panel, a breakpoint set with a click in the gutter, the
// grids at the breakpoint, a variable changed by double-clicking its row,
// Step In and Step Over, Trace advancing by itself, Stop of an endless
// loop, an error in the included file, an outside change to an open file,
// and bad input. Screenshots of the paused window go to the artefacts.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "engine/common/message_language.h"
#include "tests/kestrel/debugger_window_fixture.h"

namespace orba::kestrel {
namespace {

using namespace oya_ids;
using namespace testing;

TEST_F(DebuggerWindowTest, TabsRunBreakpointGridsAndAnEditedVariable) {
  ASSERT_TRUE(Open(dir / u"main.obx"));
  EXPECT_EQ(TabCaptions(Item(kTabs)), (std::vector<std::u16string>{u"main", u"dbg_lib"}));
  EXPECT_EQ(WindowText(window), u"ORBA Debugger - main.obx");
  // Functions in the navigation list.
  EXPECT_GE(SendMessageW(Item(kNavigation), CB_GETCOUNT, 0, 0), 3);

  Press(kBtnRun);
  ASSERT_TRUE(PumpUntil([&] { return Printed().find(u"G=5") != std::u16string::npos; }));
  EXPECT_EQ(Printed(), u"B=20\r\nG=5\r\n");
  ASSERT_TRUE(RunEnded());

  // A breakpoint on PRINT "B=" + B, set in the gutter.
  ClickGutter(0, 4);
  ASSERT_TRUE(LineMarked(Editor(0), 4));
  ASSERT_TRUE(RunToPause(kBtnRun, 0, 4));
  EXPECT_EQ(Printed(), u"") << "nothing printed before the breakpoint";
  EXPECT_TRUE(Has(GridRows(Item(kGridPublic)), u"G=5"));
  const std::vector<std::u16string> locals = GridRows(Item(kGridLocal));
  EXPECT_TRUE(Has(locals, u"A=10") && Has(locals, u"B=20"));
  Screenshot(window, u"debugger_paused_en");

  // Double-click B's row, type 99, OK: the script prints the new value.
  HWND grid = Item(kGridLocal);
  int row = -1;
  for (int r = 0; r < static_cast<int>(locals.size()); ++r)
    if (locals[static_cast<size_t>(r)] == u"B=20") row = r;
  RECT cell{};
  cell.left = LVIR_LABEL;
  SendMessageW(grid, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
  {
    DialogDriver driver(u"Local", [](HWND dialog) {
      SetDlgItemTextW(dialog, small_dialog_ids::kVarEdit, L"99");
      SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    DoubleClickAt(grid, cell.left + 10, (cell.top + cell.bottom) / 2);
    ASSERT_TRUE(PumpUntil([&] { return Has(GridRows(grid), u"B=99"); }));
  }
  EXPECT_EQ(RunToEnd(), u"B=99\r\nG=5\r\n");
}

// The seven run buttons show pictures of their own (each different, drawn
// on a transparent ground) and keep their names as window text, their
// hints with the function keys, and the enabled states of an idle window.
TEST_F(DebuggerWindowTest, TheRunButtonsShowPicturesAndKeepNamesHintsAndStates) {
  HWND tips = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM found) -> BOOL {
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    if (lstrcmpiW(cls, TOOLTIPS_CLASSW) != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
  }, reinterpret_cast<LPARAM>(&tips));
  ASSERT_TRUE(tips);
  struct Case {
    WORD id;
    std::u16string_view name, hint;
    bool enabled;
  };
  const Case cases[] = {
      {kBtnLoad, u"Load", u"Load (Alt+L)", true}, {kBtnSave, u"Save", u"Save (Alt+S)", false},
      {kBtnRun, u"Run", u"Run (F5)", false},       {kBtnPause, u"Pause", u"Pause (F6)", false},
      {kBtnStop, u"Stop", u"Stop (F4)", false},    {kBtnStepIn, u"Step In", u"Step In (F7)", false},
      {kBtnStepOver, u"Step Over", u"Step Over (F8)", false},
  };
  std::vector<std::vector<uint32_t>> pictures;
  for (const Case& c : cases) {
    HWND button = Item(c.id);
    SCOPED_TRACE(Utf8(std::u16string(c.name)));
    EXPECT_EQ(WindowText(button), c.name);
    EXPECT_EQ(Enabled(c.id), c.enabled);
    RECT r{};
    GetWindowRect(button, &r);
    EXPECT_EQ(r.right - r.left, 42);
    wchar_t hint[80] = {};
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    tool.lpszText = hint;
    SendMessageW(tips, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(hint)), c.hint);

    HICON image = reinterpret_cast<HICON>(SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0));
    ASSERT_TRUE(image);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(image, &info));
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = 16;
    format.bmiHeader.biHeight = -16;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> pixels(16 * 16);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetDIBits(dc, info.hbmColor, 0, 16, pixels.data(), &format, DIB_RGB_COLORS), 16);
    ReleaseDC(nullptr, dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    const auto opaque = std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) == 0xFF; });
    EXPECT_GT(opaque, 20) << "something is drawn";
    EXPECT_GT(256 - opaque, 40) << "on a transparent ground";
    for (const std::vector<uint32_t>& other : pictures) EXPECT_NE(other, pixels) << "a picture of its own";
    pictures.push_back(pixels);
  }
  Screenshot(window, u"debugger_toolbar_idle");
}

// The caret's line gets a breakpoint with a condition typed in the Option
// menu's dialog: the run stops there only when the condition holds; an
// empty condition makes it a plain breakpoint again.
TEST_F(DebuggerWindowTest, ABreakpointConditionTypedForTheCaretLine) {
  ASSERT_TRUE(OpenText(u"loop.obx", "FOR I = 1 TO 4\r\n  PRINT I\r\nNEXT\r\n"));
  const int height = LineHeight(0);
  ClickAt(Editor(0), 200, height + height / 2);  // the caret to line 1
  // Answers the dialog with `conditions` in turn: after a refused one the
  // notice is answered and the dialog comes back. Returns what the dialog
  // showed each time.
  std::u16string notice;
  bool markedWhenRefused = true;
  auto typeConditions = [&](std::vector<const char16_t*> conditions) {
    std::vector<std::u16string> shown;
    DialogDriver driver(u"Breakpoint Condition", [&](HWND dialog) {
      for (size_t i = 0; dialog && i < conditions.size(); ++i) {
        wchar_t buffer[200] = {};
        GetDlgItemTextW(dialog, small_dialog_ids::kVarEdit, buffer, 200);
        shown.push_back(reinterpret_cast<const char16_t*>(buffer));
        SetDlgItemTextW(dialog, small_dialog_ids::kVarEdit, reinterpret_cast<const wchar_t*>(conditions[i]));
        SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        if (i + 1 == conditions.size()) break;
        HWND box = FindOwnWindow(u"ORBA Debugger", u"#32770");
        if (!box) break;
        notice = WindowText(GetDlgItem(box, 0xFFFF));
        markedWhenRefused = LineMarked(Editor(0), 1);
        while (IsWindow(dialog)) Sleep(20);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        dialog = FindOwnWindow(u"Breakpoint Condition");
      }
    });
    SendMessageW(window, WM_COMMAND, kMenuCondition, 0);
    EXPECT_TRUE(driver.Found());
    return shown;
  };
  // A malformed condition is refused, saying what is wrong and where, and
  // sets no breakpoint; the dialog comes back with the text to mend.
  EXPECT_EQ(typeConditions({u"I = * 3", u"I = 3"}), (std::vector<std::u16string>{u"", u"I = * 3"}));
  EXPECT_EQ(notice, u"The condition is wrong at character 5 (after \"I =\"): \"*\" cannot stand here");
  EXPECT_FALSE(markedWhenRefused);
  ASSERT_TRUE(LineMarked(Editor(0), 1));
  ASSERT_TRUE(RunToPause(kBtnRun, 0, 1));
  EXPECT_EQ(Printed(), u"1\r\n2\r\n");
  EXPECT_TRUE(Has(GridRows(Item(kGridLocal)), u"I=3"));
  EXPECT_EQ(RunToEnd(), u"1\r\n2\r\n3\r\n4\r\n");

  // The dialog shows the condition; emptied, the breakpoint stops at once.
  EXPECT_EQ(typeConditions({u""}), (std::vector<std::u16string>{u"I = 3"}));
  ASSERT_TRUE(LineMarked(Editor(0), 1));
  ASSERT_TRUE(RunToPause(kBtnRun, 0, 1));
  EXPECT_EQ(Printed(), u"");
  Press(kBtnStop);
  ASSERT_TRUE(RunEnded());
}

TEST_F(DebuggerWindowTest, PausedAtABreakpointInJapanese) {
  SetMessagesInJapanese(true);
  ASSERT_TRUE(Open(dir / u"main.obx"));
  ClickGutter(0, 4);
  ASSERT_TRUE(RunToPause(kBtnRun, 0, 4));
  EXPECT_EQ(WindowText(window), u"ORBA Debugger - main.obx (実行中)");
  Screenshot(window, u"debugger_paused_ja");
  Press(kBtnStop);
  ASSERT_TRUE(RunEnded());
  EXPECT_EQ(WindowText(window), u"ORBA Debugger - main.obx (停止)");
  SetMessagesInJapanese(false);
}

TEST_F(DebuggerWindowTest, StepInEntersTheFunctionStepOverDoesNot) {
  ASSERT_TRUE(Open(dir / u"main.obx"));
  ClickGutter(0, 3);  // B = TWICE(A)
  ASSERT_TRUE(RunToPause(kBtnRun, 0, 3));
  Press(kBtnStepIn);
  ASSERT_TRUE(PausedAt(1, 1)) << "Step In shows the function's first line in its tab";
  EXPECT_EQ(ActiveTab(), 1);
  EXPECT_TRUE(Has(GridRows(Item(kGridLocal)), u"X=10"));
  // The call stack: TWICE over the main script.
  EXPECT_EQ(SendMessageW(Item(kCallStack), LB_GETCOUNT, 0, 0), 2);
  Press(kBtnStepOver);
  ASSERT_TRUE(PausedAt(1, 2));
  Press(kBtnStop);
  ASSERT_TRUE(RunEnded());

  // From the same line, Step Over runs TWICE without stopping in it.
  ASSERT_TRUE(RunToPause(kBtnRun, 0, 3));
  Press(kBtnStepOver);
  ASSERT_TRUE(PausedAt(0, 4));
  EXPECT_EQ(ActiveTab(), 0);
  EXPECT_TRUE(Has(GridRows(Item(kGridLocal)), u"B=20"));
  EXPECT_EQ(RunToEnd(), u"B=20\r\nG=5\r\n");
}

TEST_F(DebuggerWindowTest, TraceAdvancesByItselfAndStopEndsAnEndlessLoop) {
  ASSERT_TRUE(OpenText(u"loop.obx", "N = 0\r\nWHILE TRUE\r\n  N = N + 1\r\nWEND\r\n"));
  SendMessageW(Item(kChkTrace), BM_CLICK, 0, 0);
  SendMessageW(Item(kTraceSpin), UDM_SETPOS32, 0, 150);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(kTraceEdit, EN_CHANGE), reinterpret_cast<LPARAM>(Item(kTraceEdit)));
  Press(kBtnRun);
  // The marked line moves by itself, nobody pressing anything.
  std::vector<int> seen;
  ASSERT_TRUE(PumpUntil([&] {
    const int line = CurrentLine(0);
    if (line >= 0 && (seen.empty() || seen.back() != line)) seen.push_back(line);
    return seen.size() >= 4;
  }));
  EXPECT_TRUE(Enabled(kBtnStop));
  // Without trace the loop runs flat out; Stop ends it within a second.
  SendMessageW(Item(kChkTrace), BM_CLICK, 0, 0);
  PumpUntil([] { return false; }, 200);
  const auto pressed = std::chrono::steady_clock::now();
  Press(kBtnStop);
  ASSERT_TRUE(RunEnded(1000));
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(1));
  EXPECT_EQ(CurrentLine(0), -1);
  EXPECT_TRUE(Enabled(kBtnLoad));
}

// The keyboard-hook library (here RecObx.dll, a double beside the test
// program): a run hands it the window and the run keys (F4 to F8 by
// default), a key it posts as message 0x8014 acts as if pressed in the
// window, and the end of the run tells it to stop.
TEST_F(DebuggerWindowTest, TheKeyboardHookLibraryGetsTheRunKeysAndItsKeysAct) {
  HMODULE hook = GetModuleHandleW(L"RecObx.dll");
  ASSERT_TRUE(hook) << "the window loads the library beside the program";
  auto calls = reinterpret_cast<int(WINAPI*)(HWND*, int*, int*, int*)>(
      reinterpret_cast<void*>(GetProcAddress(hook, "RecObxCalls")));
  auto press = reinterpret_cast<BOOL(WINAPI*)(int)>(reinterpret_cast<void*>(GetProcAddress(hook, "RecObxPress")));
  HWND given = nullptr;
  std::array<int, 5> keys{};
  int last = 0, stops = 0;
  const int startsBefore = calls(&given, keys.data(), &last, &stops);
  ASSERT_TRUE(OpenText(u"loop.obx", kEndlessScript));
  Press(kBtnRun);
  EXPECT_EQ(calls(&given, keys.data(), &last, &stops), startsBefore + 1);
  EXPECT_EQ(given, window);
  EXPECT_EQ(last, 4);
  EXPECT_EQ(keys, (std::array<int, 5>{VK_F4, VK_F5, VK_F6, VK_F7, VK_F8}));
  const int stopsBefore = stops;
  ASSERT_TRUE(press(0));  // Stop
  ASSERT_TRUE(RunEnded(5000));
  calls(&given, keys.data(), &last, &stops);
  EXPECT_GT(stops, stopsBefore);
}

// A script that presses a run key itself (F6, Pause, typed into another
// program) makes the library stand aside for that key and watch again
// afterwards: the run is not paused by its own key press, other keys do
// not concern the library, and a run key the user presses later acts
// through the library again. (The double watches the real keyboard with a
// low-level hook here, as a real library would.)
TEST_F(DebuggerWindowTest, TheKeyboardHookStandsAsideWhileTheScriptPressesRunKeys) {
  HMODULE hook = GetModuleHandleW(L"RecObx.dll");
  ASSERT_TRUE(hook);
  auto watchKeys = reinterpret_cast<void(WINAPI*)(BOOL)>(reinterpret_cast<void*>(GetProcAddress(hook, "RecObxWatchKeys")));
  auto readLog = reinterpret_cast<int(WINAPI*)(wchar_t*, int)>(reinterpret_cast<void*>(GetProcAddress(hook, "RecObxLog")));
  std::array<wchar_t, 256> log{};
  watchKeys(TRUE);
  struct Unwatch {
    decltype(watchKeys) watch;
    ~Unwatch() { watch(FALSE); }
  } unwatch{watchKeys};
  // The keys go to a window of their own, not to the debugger.
  HWND target = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 200, 40, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_TRUE(target);
  SetForegroundWindow(target);
  SetFocus(target);
  ASSERT_TRUE(OpenText(u"keys.obx", "KBD(VK_F6)\r\nKBD(VK_A)\r\nPRINT \"typed\"\r\n"));
  EXPECT_EQ(RunToEnd(), u"typed\r\n");
  EXPECT_EQ(readLog(log.data(), static_cast<int>(log.size())), 0) << "every stand-aside is ended";
  EXPECT_EQ(std::wstring(log.data()), L"S,k117,R,");

  ASSERT_TRUE(OpenText(u"loop.obx", kEndlessScript));
  Press(kBtnRun);
  SetForegroundWindow(target);
  SetFocus(target);
  INPUT f4[2]{};
  for (INPUT& in : f4) {
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = VK_F4;
  }
  f4[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, f4, sizeof(INPUT));
  EXPECT_TRUE(RunEnded(5000)) << "F4 (Stop) reached the window through the library";
  readLog(log.data(), static_cast<int>(log.size()));
  EXPECT_EQ(std::wstring(log.data()), L"S,k117,R,K115,");
  DestroyWindow(target);
}

// The window's one-second timer notes the mouse buttons pressed while a
// script runs, for GETKEYSTATE: a click the script looks for only later
// still counts once, even when something else has read the button's
// "pressed since" state meanwhile (here the test itself). While the main
// script waits inside an object's method the timer rests, so a click in
// that time is not noted. (OrbaTest.Server's WaitForFile keeps the script
// waiting until the test makes the file.)
TEST_F(DebuggerWindowTest, TheTimerNotesClicksForTheScriptButRestsWhileItWaitsInAnObject) {
  HWND target = CreateWindowExW(0, L"STATIC", L"click here", WS_POPUP | WS_BORDER | WS_VISIBLE, 1060, 100, 160, 100,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(target);
  auto click = [&] {
    SetCursorPos(1140, 150);
    INPUT press[2]{};
    press[0].type = press[1].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, press, sizeof(INPUT));
    // A tick of the timer or two, then the button's "pressed since" state
    // is read here, so only a note can tell the script of the click.
    PumpUntil([] { return false; }, 2200);
    GetAsyncKeyState(VK_LBUTTON);
  };
  auto printed = [&](std::u16string_view text) {
    return PumpUntil([&] { return Printed().find(text) != std::u16string::npos; }, 20000);
  };
  ASSERT_TRUE(OpenText(u"clicks.obx",
                       "SERVER = CREATEOLEOBJ(\"OrbaTest.Server\")\r\n"
                       "PRINT \"ready\"\r\n"
                       "WHILE FOPEN(\"one.flag\", F_EXISTS) = FALSE\r\n"
                       "  SLEEP(0.05)\r\n"
                       "WEND\r\n"
                       "PRINT \"noted \" + GETKEYSTATE(VK_LBUTTON)\r\n"
                       "PRINT \"waited \" + SERVER.WaitForFile(\"two.flag\", 20000)\r\n"
                       "PRINT \"noted \" + GETKEYSTATE(VK_LBUTTON)\r\n"));
  Press(kBtnRun);
  ASSERT_TRUE(printed(u"ready"));
  click();
  WriteFileBytes(dir / u"one.flag", "1");
  ASSERT_TRUE(printed(u"noted "));
  // Inside the object's method now (it started a moment after the line).
  PumpUntil([] { return false; }, 500);
  click();
  WriteFileBytes(dir / u"two.flag", "2");
  ASSERT_TRUE(RunEnded());
  EXPECT_EQ(Printed(), u"ready\r\nnoted True\r\nwaited True\r\nnoted False\r\n");
  DestroyWindow(target);
}

// The debugger's own windows, seen from the script it runs: GETID's
// special titles name the debugger window and its STOP window, a search by
// title leaves the debugger out, and CTRLWIN CLOSE on it ends the script
// instead of closing the window.
TEST_F(DebuggerWindowTest, TheScriptSeesTheDebuggersOwnWindowsAsItsOwn) {
  ASSERT_TRUE(OpenText(u"own.obx",
                       "ME = GETID(GET_THISORBA_WIN)\r\n"
                       "PRINT STATUS(ME, ST_TITLE)\r\n"
                       "PRINT STATUS(GETID(GET_STOPFORM_WIN), ST_TITLE)\r\n"
                       "PRINT GETID(\"ORBA Debugger - own.obx\", \"\", 0.2)\r\n"
                       "CTRLWIN(ME, CLOSE)\r\n"
                       "PRINT \"still running\"\r\n"));
  EXPECT_EQ(RunToEnd(), u"ORBA Debugger - own.obx (Executing)\r\nSTOP\r\n-1\r\n");
  EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(DebuggerWindowTest, AnErrorInTheIncludedFileShowsItsTabAndLine) {
  WriteFileBytes(dir / u"dbg_lib.obx", "FUNCTION TWICE(X)\r\n  DIM A[2]\r\n  A[X] = 1\r\n  RESULT = 1\r\nFEND\r\n");
  ASSERT_TRUE(Open(dir / u"main.obx"));
  std::u16string message;
  int lineWhenShown = -2, tabWhenShown = -2;
  {
    DialogDriver driver(u"ORBA - main.obx", [&](HWND box) {
      message = WindowText(GetDlgItem(box, 0xFFFF));
      tabWhenShown = ActiveTab();
      lineWhenShown = CurrentLine(1);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    Press(kBtnRun);
    ASSERT_TRUE(RunEnded());
  }
  EXPECT_EQ(tabWhenShown, 1);
  EXPECT_EQ(lineWhenShown, 2);
  EXPECT_NE(message.find(u"A[X] = 1"), std::u16string::npos) << Utf8(message);
  EXPECT_NE(message.find(u"DBG_LIB.OBX"), std::u16string::npos) << Utf8(message);
}

TEST_F(DebuggerWindowTest, AnOutsideChangeReloadsAndKeepsBreakpoints) {
  ASSERT_TRUE(Open(dir / u"main.obx"));
  ClickGutter(0, 4);
  SetForegroundWindow(window);
  // A later write time, as another program's save would give.
  Sleep(1100);
  WriteFileBytes(dir / u"main.obx", std::string(kMainScript) + "PRINT \"added\"\r\n");
  // The balloon that says so, watched from another thread: the window
  // holds it up for FileUpMsgTime (1600 ms) before it answers again.
  struct Seen {
    std::u16string text;
    RECT place{};
    uint64_t first = 0, last = 0;
  } seen;
  std::atomic<bool> watching{true};
  std::thread watcher([&] {
    while (watching) {
      HWND balloon = FindWindowExW(nullptr, nullptr, L"TFfukidsi", nullptr);
      if (balloon && IsWindowVisible(balloon)) {
        if (!seen.first) {
          seen.first = GetTickCount64();
          seen.text = WindowText(balloon);
          GetWindowRect(balloon, &seen.place);
          Screenshot(window, u"debugger_file_updated");
        }
        seen.last = GetTickCount64();
      }
      Sleep(20);
    }
  });
  ASSERT_TRUE(PumpUntil([&] { return WindowText(Editor(0)).find(u"added") != std::u16string::npos; }, 8000));
  watching = false;
  watcher.join();
  EXPECT_TRUE(LineMarked(Editor(0), 4)) << "the unchanged line keeps its breakpoint";
  EXPECT_EQ(seen.text.rfind(u"ORBA Debugger\r", 0), 0u) << Utf8(seen.text);
  EXPECT_NE(seen.text.find(u"main.obx\rFile was updated"), std::u16string::npos) << Utf8(seen.text);
  RECT frame;
  GetWindowRect(window, &frame);
  EXPECT_EQ(seen.place.left, frame.left);
  EXPECT_EQ(seen.place.top, frame.top);
  EXPECT_GE(seen.last - seen.first, 1300u) << "up for FileUpMsgTime";
  EXPECT_FALSE(IsWindowVisible(FindWindowExW(nullptr, nullptr, L"TFfukidsi", nullptr)));
}

// POFF(P_ORBA_REEXEC, TRUE) ends the run and the debugger runs the script
// again (here it sees the file its first run wrote).
TEST_F(DebuggerWindowTest, AScriptAskingToRunAgainRunsAgain) {
  const std::string mark = Utf8(dir / u"ran.txt");
  ASSERT_TRUE(OpenText(u"again.obx", "IF FOPEN(\"" + mark + "\", F_EXISTS) THEN\r\n  PRINT \"second run\"\r\nELSE\r\n"
                 "  F = FOPEN(\"" + mark + "\", F_WRITE)\r\n  FPUT(F, \"1\")\r\n  FCLOSE(F)\r\n"
                 "  POFF(P_ORBA_REEXEC, TRUE)\r\n  PRINT \"not reached\"\r\nENDIF\r\n"));
  Press(kBtnRun);
  ASSERT_TRUE(PumpUntil([&] { return Printed() == u"second run\r\n"; }, 20000)) << Utf8(Printed());
  ASSERT_TRUE(RunEnded());
  PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(Enabled(kBtnRun)) << "one more run only";
  EXPECT_EQ(Printed(), u"second run\r\n");
}

TEST_F(DebuggerWindowTest, BadInputIsReportedAndBoundedOutputStaysResponsive) {
  // Missing files and folders are reported; the window stays as it was.
  for (const std::u16string& bad : {dir / u"none.obx", dir.path()}) {
    std::u16string text;
    DialogDriver driver(u"ORBA Debugger", [&](HWND box) {
      text = WindowText(GetDlgItem(box, 0xFFFF));
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }, u"#32770");
    EXPECT_FALSE(Open(bad));
    EXPECT_EQ(text.rfind(u"FILE not found :", 0), 0u) << Utf8(text);
  }
  // A script printing without end: the panel keeps the last lines. (A
  // million lines take about 90 s under Wine; a tenth shows the bound.)
  ASSERT_TRUE(OpenText(u"many.obx", "FOR I = 1 TO 100000\r\n  PRINT I\r\nNEXT\r\n"));
  Press(kBtnRun);
  ASSERT_TRUE(RunEnded(60000));
  const std::u16string out = Printed();
  EXPECT_NE(out.find(u"\r\n100000\r\n"), std::u16string::npos);
  EXPECT_EQ(out.find(u"\r\n1\r\n"), std::u16string::npos) << "the first lines are gone";
  EXPECT_LE(SendMessageW(Item(kPrintOut), EM_GETLINECOUNT, 0, 0), kMaxPrintLines + 1);
  // A second Run while running is not possible: the button is off.
  ASSERT_TRUE(OpenText(u"loop.obx", kEndlessScript));
  Press(kBtnRun);
  EXPECT_FALSE(Enabled(kBtnRun));
  SendMessageW(window, kMsgRestartRun, 0, 0);  // ignored while running
  // Closing the window while running stops the run.
  SendMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 3000));
}

}  // namespace
}  // namespace orba::kestrel
