// The script editor under Wine, driven like a user drives it: real keys and
// clicks, the input method's messages, the clipboard; checked through the
// editor's own messages.
#include <gtest/gtest.h>

#include <chrono>

#include <windows.h>
#include <imm.h>

#include "engine/common/message_box.h"
#include "engine/common/message_language.h"
#include "kestrel/view/editor_messages.h"
#include "tests/kestrel/gui_support.h"

namespace orba::kestrel::testing {
namespace {

const TextLines kScript = {
    u"// Close every Notepad window that shows an unsaved text",
    u"OPTION EXPLICIT",
    u"DIM ID, count = 0",
    u"",
    u"FUNCTION CloseAll(title)",
    u"  REPEAT",
    u"    ID = GETID(title, \"Notepad\", 1)",
    u"    IFB ID <> -1 THEN",
    u"      CLKITEM(ID, \"Don't Save\", CLK_BTN)",
    u"      count = count + 1",
    u"    ENDIF",
    u"  UNTIL ID = -1",
    u"  RESULT = count",
    u"FEND",
    u"",
    u"FOR i = 1 TO 3",
    u"  PRINT CloseAll(\"Untitled - Notepad\") + \" closed at \" + G_TIME_HH + \":\" + G_TIME_NN",
    u"NEXT",
    u"x = 1 // note",
};

// Every class in a colour of its own, so the colours tell the classes apart.
EditorSettings TestSettings() {
  EditorSettings settings = DefaultEditorSettings(false);
  // COLORREF keeps blue in the high byte and red in the low byte, so 0x800000 has blue at 0x80 and
  // no red or green; the pixel checks below test these bytes.
  settings.classes[kSyntax] = {0x800000, kEffectBold};     // navy, bold
  settings.classes[kConstant] = {0x0000C0, 0};             // dark red
  settings.classes[kSpecialVar] = {0xE22B8A, 0};           // violet
  settings.classes[kComment] = {0x008000, kEffectItalic};  // green, italic
  settings.classes[kFunction] = {0x808000, 0};             // teal
  settings.classes[kString] = {0x1060A0, 0};               // brown
  return settings;
}

class EditorWindow : public ::testing::Test {
 protected:
  // Messages are switched to English because later tests search message-box text in English; every
  // test starts with kScript loaded and the host activated before any key is pressed.
  void SetUp() override {
    SetMessagesInJapanese(false);
    host = std::make_unique<EditorHost>(TestSettings());
    edit = host->Edit();
    host->Editor().LoadLines(kScript);
    host->Activate();
  }
  // Destroys the host, and with it its windows, at the end of each test.
  void TearDown() override { host.reset(); }

  // EM_GETLINE expects the buffer's first WORD to hold its capacity in characters, here 2047, and
  // copies the line without a terminator; the returned count gives the string its length.
  std::u16string Line(int line) {
    wchar_t buffer[2048] = {};
    *reinterpret_cast<WORD*>(buffer) = 2047;
    LRESULT n = SendMessageW(edit, EM_GETLINE, line, reinterpret_cast<LPARAM>(buffer));
    return std::u16string(reinterpret_cast<char16_t*>(buffer), n);
  }
  // Places an empty selection at the line's starting offset plus the column.
  void CaretTo(int line, int col) {
    LRESULT start = SendMessageW(edit, EM_LINEINDEX, line, 0);
    SendMessageW(edit, EM_SETSEL, start + col, start + col);
  }
  // EM_GETSEL writes the selection's start and end offsets through the two pointers.
  std::pair<DWORD, DWORD> Selection() {
    DWORD from = 0, to = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {from, to};
  }
  // The gutter row of a visible line.
  void ClickGutter(int line) {
    int height = host->Editor().LineHeight();
    int first = static_cast<int>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    ClickAt(edit, 6, (line - first) * height + height / 2);
  }

  std::unique_ptr<EditorHost> host;
  HWND edit = nullptr;
};

TEST_F(EditorWindow, ShowsTheScriptColouredAndAnswersEditMessages) {
  EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), static_cast<LRESULT>(kScript.size()));
  EXPECT_EQ(Line(6), kScript[6]);
  // Offsets count CR LF as two characters, as the text reads.
  LRESULT lineStart = SendMessageW(edit, EM_LINEINDEX, 2, 0);
  EXPECT_EQ(lineStart, static_cast<LRESULT>(kScript[0].size() + 2 + kScript[1].size() + 2));
  EXPECT_EQ(SendMessageW(edit, EM_LINEFROMCHAR, lineStart + 3, 0), 2);
  EXPECT_EQ(SendMessageW(edit, EM_LINELENGTH, lineStart, 0), static_cast<LRESULT>(kScript[2].size()));
  std::u16string all = WindowText(edit);
  EXPECT_EQ(all.substr(lineStart, 3), u"DIM");
  EXPECT_EQ(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(all.size()));

  EXPECT_EQ(LineColours(edit, 0), u"4,0,56,");
  EXPECT_EQ(LineColours(edit, 1), u"1,0,6,1,7,8,");
  EXPECT_EQ(LineColours(edit, 6), u"5,9,5,6,22,9,");
  EXPECT_EQ(LineColours(edit, 8), u"5,6,7,6,18,12,2,32,7,");
  EXPECT_EQ(LineColours(edit, 15), u"1,0,3,1,10,2,");
  EXPECT_EQ(LineColours(edit, 16), u"1,2,5,6,17,20,6,41,13,3,57,9,6,69,3,3,75,9,");

  // What is drawn: the comment's pixels are green, the syntax words' navy.
  int height = host->Editor().LineHeight();
  Picture picture = CaptureClient(edit);
  // Tells whether any pixel in the given line's row passes the test, scanning columns 40 up to 400
  // or the picture's width, whichever is less.
  auto hasPixel = [&](int line, auto wanted) {
    for (int y = line * height; y < (line + 1) * height; ++y)
      for (int x = 40; x < std::min(400, picture.width); ++x)
        if (wanted(picture.At(x, y))) return true;
    return false;
  };
  EXPECT_TRUE(hasPixel(0, [](COLORREF c) { return GetGValue(c) > 90 && GetRValue(c) < 60 && GetBValue(c) < 60; }));
  EXPECT_TRUE(hasPixel(1, [](COLORREF c) { return GetRValue(c) > 90 && GetGValue(c) < 60 && GetBValue(c) < 60; }) ==
              false);
  EXPECT_TRUE(hasPixel(1, [](COLORREF c) { return GetBValue(c) > 90 && GetRValue(c) < 60 && GetGValue(c) < 60; }));
  Screenshot(host->Frame(), u"editor_english");
}

TEST_F(EditorWindow, TypingColoursWordsAsTheyAreTypedAndUndoTakesThemBack) {
  CaretTo(3, 0);
  TypeText(u"IF count > 0 THEN PRINT TRUE");
  ASSERT_TRUE(PumpUntil([&] { return Line(3) == u"IF count > 0 THEN PRINT TRUE"; })) << Utf8(Line(3));
  // TRUE is the only constant here, group 2,24,4; IF, THEN and PRINT are statement words.
  EXPECT_EQ(LineColours(edit, 3), u"1,0,2,1,13,4,1,18,5,2,24,4,");
  EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), TRUE);

  // A single Ctrl+Z must empty the line, so the whole typed text is one undo step; Ctrl+Y restores
  // it and leaves it undoable again.
  PressKey('Z', true);
  ASSERT_TRUE(PumpUntil([&] { return Line(3).empty(); })) << Utf8(Line(3));
  PressKey('Y', true);
  ASSERT_TRUE(PumpUntil([&] { return Line(3) == u"IF count > 0 THEN PRINT TRUE"; }));
  EXPECT_EQ(SendMessageW(edit, EM_CANUNDO, 0, 0), TRUE);
}

TEST_F(EditorWindow, TabBackspaceAndEnterEditAsUsual) {
  CaretTo(3, 0);
  // Backspace removes the c and Enter splits after "\tab", so the tab stays as a character and the
  // script gains one line.
  TypeText(u"\tabc");
  PressKey(VK_BACK);
  PressKey(VK_RETURN);
  TypeText(u"d");
  ASSERT_TRUE(PumpUntil([&] { return Line(4) == u"d"; })) << Utf8(Line(4));
  EXPECT_EQ(Line(3), u"\tab");
  EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), static_cast<LRESULT>(kScript.size() + 1));
}

TEST_F(EditorWindow, JapaneseGoesInThroughTheInputMethodEvenOnAFullLine) {
  CaretTo(3, 0);
  // WM_IME_CHAR delivers each character the way the input method would, without going through the
  // keyboard.
  for (wchar_t c : std::wstring(L"日本語")) SendMessageW(edit, WM_IME_CHAR, c, 1);
  EXPECT_EQ(Line(3), u"日本語");
  Screenshot(host->Frame(), u"editor_japanese_in_latin_font");
  // A line already at the language's limit takes no more ASCII, but still
  // takes Japanese.
  std::u16string full(1021, u'x');
  SendMessageW(edit, EM_SETSEL, SendMessageW(edit, EM_LINEINDEX, 3, 0), SendMessageW(edit, EM_LINEINDEX, 4, 0) - 2);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(full.c_str()));
  ASSERT_EQ(Line(3).size(), 1021u);
  // The typed 'a' is refused at the limit, while the input method's character is still added after
  // the full line.
  TypeText(u"a");
  SendMessageW(edit, WM_IME_CHAR, L'あ', 1);
  EXPECT_EQ(Line(3), full + u"あ");
}

TEST_F(EditorWindow, AComposedStringOfTheInputMethodGoesInAsOneStep) {
  CaretTo(3, 0);
  HIMC context = ImmGetContext(edit);
  ASSERT_TRUE(context);
  ImmSetOpenStatus(context, TRUE);
  const wchar_t composed[] = L"変数名";
  // The length is given in bytes, without the terminator; CPS_COMPLETE then commits the
  // composition into the editor.
  ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<wchar_t*>(composed), sizeof(composed) - sizeof(wchar_t),
                           nullptr, 0);
  ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
  ImmReleaseContext(edit, context);
  ASSERT_TRUE(PumpUntil([&] { return Line(3) == u"変数名"; }, 3000)) << Utf8(Line(3));
  // A single Ctrl+Z empties the line, so the whole composed string went in as one undo step.
  PressKey('Z', true);
  EXPECT_TRUE(PumpUntil([&] { return Line(3).empty(); }, 3000)) << Utf8(Line(3));
}

TEST_F(EditorWindow, GutterClicksSetBreakpointsOnlyWhereAStatementCanStop) {
  // Line 10 is ENDIF, 3 blank, 4 a FUNCTION header, 18 "x = 1 // note".
  for (int line : {10, 3, 4}) {
    // A click on a line where nothing can stop must leave that line unmarked.
    ClickGutter(line);
    EXPECT_FALSE(LineMarked(edit, line)) << line;
  }
  // Clicking the same gutter row twice sets the mark and then clears it.
  ClickGutter(9);
  EXPECT_TRUE(LineMarked(edit, 9));
  ClickGutter(9);
  EXPECT_FALSE(LineMarked(edit, 9));

  // A mark moves down with its line when a line is inserted above it...
  ClickGutter(9);
  CaretTo(8, static_cast<int>(kScript[8].size()));
  PressKey(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return LineMarked(edit, 10); }));
  EXPECT_FALSE(LineMarked(edit, 9));
  // ...and Enter in the middle of the marked line clears it.
  CaretTo(10, 4);
  PressKey(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return Line(11) == u"  count = count + 1"; }));
  EXPECT_FALSE(LineMarked(edit, 10));
  EXPECT_FALSE(LineMarked(edit, 11));
  Screenshot(host->Frame(), u"editor_breakpoints");
}

TEST_F(EditorWindow, SearchGoesDownAndUpFromTheCaret) {
  CaretTo(0, 0);
  EXPECT_EQ(host->Editor().SearchText(true, u"count", true), 2);
  auto [from, to] = Selection();
  EXPECT_EQ(to - from, 5u);
  EXPECT_EQ(host->Editor().SearchText(true, u"COUNT", true), 9);
  EXPECT_EQ(host->Editor().SearchText(true, u"count", true), 9);  // the second on the same line
  EXPECT_EQ(host->Editor().SearchText(false, u"count", false), 9);
  // Up from the start of the match: only what lies before it counts.
  EXPECT_EQ(host->Editor().SearchText(false, u"count", false), 2);
  EXPECT_EQ(Selection().first, static_cast<DWORD>(SendMessageW(edit, EM_LINEINDEX, 2, 0) + 8));
  EXPECT_EQ(host->Editor().SearchText(true, u"absent", true), -1);
}

TEST_F(EditorWindow, PasteInsertsTextAndLeavesItColouredOnTheClipboard) {
  // Puts plain Unicode text with its terminator on the clipboard by hand, so that before the paste
  // there is no Rich Text Format copy.
  ASSERT_TRUE(OpenClipboard(host->Frame()));
  EmptyClipboard();
  std::u16string text = u"CLKITEM(ID, \"OK\", CLK_BTN)";
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
  memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * 2);
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
  const UINT rtf = RegisterClipboardFormatW(L"Rich Text Format");
  EXPECT_FALSE(IsClipboardFormatAvailable(rtf));

  CaretTo(3, 0);
  PressKey('V', true);
  ASSERT_TRUE(PumpUntil([&] { return Line(3) == text; })) << Utf8(Line(3));
  // After the paste, CLKITEM is a function at column 0, the quoted OK a 4-character string at
  // column 12, and CLK_BTN a constant at column 18.
  EXPECT_EQ(LineColours(edit, 3), u"5,0,7,6,12,4,2,18,7,");
  // The paste must leave a Rich Text Format copy on the clipboard that holds the text and a colour
  // table.
  ASSERT_TRUE(IsClipboardFormatAvailable(rtf));
  ASSERT_TRUE(OpenClipboard(host->Frame()));
  std::string coloured(static_cast<const char*>(GlobalLock(GetClipboardData(rtf))));
  GlobalUnlock(GetClipboardData(rtf));
  CloseClipboard();
  EXPECT_NE(coloured.find("CLKITEM"), std::string::npos);
  EXPECT_NE(coloured.find("\\colortbl"), std::string::npos);

  // Copy puts the selection on the clipboard the same way.
  CaretTo(1, 0);
  SendMessageW(edit, EM_SETSEL, SendMessageW(edit, EM_LINEINDEX, 1, 0), SendMessageW(edit, EM_LINEINDEX, 1, 0) + 6);
  PressKey('C', true);
  ASSERT_TRUE(OpenClipboard(host->Frame()));
  std::u16string copied(static_cast<const char16_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT))));
  GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
  CloseClipboard();
  EXPECT_EQ(copied, u"OPTION");
}

TEST_F(EditorWindow, AClipboardHeldByAnotherProgramLosesNothing) {
  std::u16string shown;
  // The handler records the message text and answers OK, so no dialog waits for a user.
  SetMessageBoxHandler([&](std::u16string_view text, std::u16string_view, unsigned) {
    shown = text;
    return kIdOk;
  });
  std::atomic<bool> holding{false}, release{false};
  // The second thread opens the clipboard with a message-only window and holds it until release is
  // set, so the editor's cut and paste find it taken.
  std::thread other([&] {
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    holding = OpenClipboard(owner) != FALSE;
    while (!release) Sleep(5);
    if (holding) CloseClipboard();
    DestroyWindow(owner);
  });
  // Waits up to two seconds for the other thread to hold the clipboard before cutting.
  PumpUntil([&] { return holding.load(); }, 2000);
  ASSERT_TRUE(holding);
  std::u16string before = WindowText(edit);
  SendMessageW(edit, EM_SETSEL, 0, 2);
  auto start = std::chrono::steady_clock::now();
  SendMessageW(edit, WM_CUT, 0, 0);
  SendMessageW(edit, WM_PASTE, 0, 0);
  auto took = std::chrono::steady_clock::now() - start;
  // Released only after timing, so both messages ran while the clipboard was held.
  release = true;
  other.join();
  SetMessageBoxHandler({});
  EXPECT_EQ(WindowText(edit), before);  // the cut kept its text
  EXPECT_NE(shown.find(u"clipboard is in use"), std::u16string::npos);
  // Together, the cut and the paste must give up within three seconds instead of waiting for the
  // clipboard.
  EXPECT_LT(took, std::chrono::seconds(3));
}

TEST_F(EditorWindow, WheelAndScrollBarMoveTheView) {
  TextLines many;
  // The lines run from "PRINT a" to "PRINT z" and repeat until there are 500.
  for (int i = 0; i < 500; ++i) many.push_back(u"PRINT " + std::u16string(1, u'a' + i % 26));
  host->Editor().LoadLines(many);
  EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  POINT centre{200, 100};
  ClientToScreen(edit, &centre);
  // One notch down; WM_MOUSEWHEEL carries screen coordinates, which is why the centre goes through
  // ClientToScreen.
  SendMessageW(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(centre.x, centre.y));
  LRESULT afterWheel = SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(afterWheel, 0);
  SendMessageW(edit, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_GT(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 400);
  // In the standard edit message, -1 asks for the line of the caret or selection start, which must
  // be the last line, 499.
  EXPECT_EQ(SendMessageW(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 499);
  SendMessageW(edit, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(EditorWindow, MouseSelectsByDraggingAndWordsByDoubleClicking) {
  int height = host->Editor().LineHeight();
  // Pixel columns of characters, as the editor reports them.
  auto xOf = [&](int line, int col) {
    // EM_POSFROMCHAR packs x into the low word, and casting through short keeps a negative x
    // negative.
    return static_cast<int>(static_cast<short>(LOWORD(SendMessageW(edit, EM_POSFROMCHAR, SendMessageW(edit, EM_LINEINDEX, line, 0) + col, 0))));
  };
  DragMouse(edit, xOf(1, 0) + 1, 1 * height + height / 2, xOf(2, 3) + 1, 2 * height + height / 2);
  auto [from, to] = Selection();
  EXPECT_EQ(from, static_cast<DWORD>(SendMessageW(edit, EM_LINEINDEX, 1, 0)));
  EXPECT_EQ(to, static_cast<DWORD>(SendMessageW(edit, EM_LINEINDEX, 2, 0) + 3));

  DoubleClickAt(edit, xOf(6, 11) + 2, 6 * height + height / 2);  // inside GETID
  ASSERT_TRUE(PumpUntil([&] { return Selection().second - Selection().first == 5; }, 2000));
  EXPECT_EQ(Selection().first, static_cast<DWORD>(SendMessageW(edit, EM_LINEINDEX, 6, 0) + 9));
}

TEST_F(EditorWindow, PopupMenuOffersTheEditCommandsAndHelpForTheWord) {
  CaretTo(6, 10);  // inside GETID
  std::vector<std::u16string> items;
  std::vector<bool> enabled;
  {
    // #32768 is the window class of a popup menu; the driver reads each item's text and enabled
    // state from the menu handle, then closes the menu with Escape.
    DialogDriver driver(u"", [&](HWND menuWindow) {
      HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = {};
        GetMenuStringW(menu, i, text, 128, MF_BYPOSITION);
        items.push_back(reinterpret_cast<char16_t*>(text));
        enabled.push_back(!(GetMenuState(menu, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)));
      }
      PostMessageW(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    }, u"#32768");
    // Coordinates of -1, -1 ask for the menu as if it were opened from the keyboard.
    PostMessageW(edit, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit), MAKELPARAM(-1, -1));
    // Waits until the items have been read and the menu window has gone.
    PumpUntil([&] { return !items.empty() && !FindOwnWindow(u"", u"#32768", 0); }, 5000);
  }
  // Items are checked by position: Undo is first, Select All ninth and Help for the word under the
  // caret last.
  ASSERT_EQ(items.size(), 11u);
  EXPECT_EQ(items[0], u"Undo\tCtrl+Z");
  EXPECT_EQ(items[8], u"Select All     \tCtrl+A");
  EXPECT_EQ(items[10], u"Help GETID\tCtrl+H");
  EXPECT_FALSE(enabled[0]);  // nothing to undo yet
  EXPECT_FALSE(enabled[3]);  // nothing selected to cut
  EXPECT_TRUE(enabled[8]);
}

TEST_F(EditorWindow, ALineIsRecolouredOnlyWhenItsColoursAreOutOfDate) {
  // Constants drawn exactly like statement words read back as statement
  // words; the wanted colours agree, so asking for a recolour does nothing.
  EditorSettings alike = TestSettings();
  // Once constants share the syntax class's colour and effects, TRUE and CLK_BTN read back as
  // class 1, like IF and THEN.
  alike.classes[kConstant] = alike.classes[kSyntax];
  EditorHost same(alike);
  same.Editor().LoadLines({u"IF TRUE THEN x = CLK_BTN"});
  EXPECT_EQ(LineColours(same.Edit(), 0), u"1,0,2,1,3,4,1,8,4,1,17,7,");
  // Each recolour request returns 0 and the recolour count stays 0, because the colours already
  // drawn match the wanted ones.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SendMessageW(same.Edit(), kMsgRecolourLine, 0, 0), 0);
  EXPECT_EQ(SendMessageW(same.Edit(), kMsgRecolourLine, static_cast<WPARAM>(-1), 0), 0);
  EXPECT_EQ(SendMessageW(same.Edit(), kMsgGetRecolourCount, 0, 0), 0);
}

TEST_F(EditorWindow, ReadOnlyRefusesEveryChange) {
  host->Editor().SetReadOnly(true);
  const std::u16string before = WindowText(edit);
  CaretTo(3, 0);
  // Typing, Enter, Backspace, clear and paste are all tried while the editor is read-only; undo
  // must then report failure, since nothing changed.
  TypeText(u"abc");
  PressKey(VK_RETURN);
  PressKey(VK_BACK);
  SendMessageW(edit, WM_CLEAR, 0, 0);
  SendMessageW(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(SendMessageW(edit, EM_UNDO, 0, 0), FALSE);
  EXPECT_EQ(WindowText(edit), before);
  host->Editor().SetReadOnly(false);
  TypeText(u"a");
  EXPECT_TRUE(PumpUntil([&] { return Line(3) == u"a"; }));
}

TEST_F(EditorWindow, HelpForAWordSaysWhenTheHelpFileIsMissing) {
  std::u16string shown;
  SetMessageBoxHandler([&](std::u16string_view text, std::u16string_view, unsigned) {
    shown = text;
    return kIdOk;
  });
  CaretTo(6, 10);
  // Ctrl+H asks for help on the GETID under the caret; with no help file, the message box names
  // the missing file.
  PressKey('H', true);
  SetMessageBoxHandler({});
  EXPECT_NE(shown.find(u"orba.chm was not found"), std::u16string::npos) << Utf8(shown);
  EXPECT_EQ(Line(6), kScript[6]);  // Ctrl+H is no Backspace
}

TEST_F(EditorWindow, TabWidthAndLineSpacingFollowTheSettings) {
  host->Editor().LoadLines({u"\tx", u"y"});
  // The tab's width in pixels, measured from its left edge to the character that follows it.
  auto xAfterTab = [&] { return LOWORD(SendMessageW(edit, EM_POSFROMCHAR, 1, 0)) - LOWORD(SendMessageW(edit, EM_POSFROMCHAR, 0, 0)); };
  // Measured with the host's starting settings; setting tabWidth to 8 must double it.
  int four = xAfterTab();
  int height = host->Editor().LineHeight();
  host->Settings().tabWidth = 8;
  // A line space of "50" adds half a line height, so a 16-pixel line becomes 16 + 8 = 24.
  host->Settings().lineSpace = u"50";
  host->Editor().ReapplySettings();
  EXPECT_EQ(xAfterTab(), 2 * four);
  EXPECT_EQ(host->Editor().LineHeight(), height + height / 2);
  // New colours reach the lines already shown.
  EXPECT_EQ(LineColours(edit, 0), u"");
  host->Editor().LoadLines({u"PRINT TRUE"});
  // Constants now take the syntax colours, so after ReapplySettings TRUE reads back as class 1,
  // just like PRINT.
  host->Settings().classes[kConstant] = host->Settings().classes[kSyntax];
  host->Editor().ReapplySettings();
  EXPECT_EQ(LineColours(edit, 0), u"1,0,5,1,6,4,");
}

TEST_F(EditorWindow, MarkLineShowsThePausedLine) {
  host->Editor().MarkLine(7, true);
  EXPECT_EQ(SendMessageW(edit, kMsgGetCurrentLine, 0, 0), 7);
  auto [from, to] = Selection();
  EXPECT_EQ(from, static_cast<DWORD>(SendMessageW(edit, EM_LINEINDEX, 7, 0)));
  EXPECT_EQ(to, static_cast<DWORD>(SendMessageW(edit, EM_LINEINDEX, 8, 0)));
  // The gutter row of the paused line is light blue.
  int height = host->Editor().LineHeight();
  EXPECT_EQ(CaptureClient(edit).At(2, 7 * height + 1), static_cast<COLORREF>(0xF0CAA6));
  // ClearCurrentLine leaves no current line, which reads back as -1.
  host->Editor().ClearCurrentLine();
  EXPECT_EQ(SendMessageW(edit, kMsgGetCurrentLine, 0, 0), -1);
}

}  // namespace
}  // namespace orba::kestrel::testing
