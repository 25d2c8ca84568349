// The debugger window's file side used as a person would: files dropped on
// the window, a new script saved through the save dialog, the Script menu
// that runs ORBA.exe on the scripts of the DbgScript folder, the outside
// tools and help files, and the front window made translucent while a
// script runs.
#include <shlobj.h>

#include <algorithm>
#include <filesystem>

#include "engine/common/startup.h"
#include "tests/kestrel/debugger_window_fixture.h"

namespace orba::kestrel {
namespace {

using namespace oya_ids;
using namespace testing;

// What the shell hands a window for a drop of one file.
HDROP DropOf(const std::u16string& path) {
  const size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::copy(path.begin(), path.end(), reinterpret_cast<char16_t*>(drop + 1));
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// The text of the message box the window shows while `action` runs, and
// the box answered with `answer`.
std::u16string BoxText(const std::u16string& caption, int answer, const std::function<void()>& action) {
  std::u16string text;
  DialogDriver driver(caption, [&](HWND box) {
    text = WindowText(GetDlgItem(box, 0xFFFF));
    PostMessageW(box, WM_COMMAND, answer, 0);
  }, u"#32770");
  action();
  return text;
}

TEST_F(DebuggerWindowTest, DroppedFiles) {
  WriteFileBytes(dir / u"notes.txt", "not a script");
  WriteFileBytes(dir / u"other.obx", "PRINT 1\r\n");
  auto drop = [&](const std::u16string& path) { SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(path)), 0); };

  // A script opens with its included file.
  drop(dir / u"main.obx");
  EXPECT_EQ(WindowText(window), u"ORBA Debugger - main.obx");
  EXPECT_EQ(TabCaptions(Item(kTabs)), (std::vector<std::u16string>{u"main", u"dbg_lib"}));
  // Any other file is refused; the script stays.
  EXPECT_EQ(BoxText(u"ORBA Debugger", IDOK, [&] { drop(dir / u"notes.txt"); }), u"It is not ORBA file");
  EXPECT_EQ(WindowText(window), u"ORBA Debugger - main.obx");
  // Unsaved changes are asked about; Cancel keeps them.
  TFMyEdit::FromWindow(Editor(0))->SetModified(true);
  EXPECT_EQ(BoxText(u"ORBA Debugger", IDCANCEL, [&] { drop(dir / u"other.obx"); }),
            u"Are you sure you want to discard the current file?");
  EXPECT_EQ(WindowText(window), u"ORBA Debugger - main.obx");
  TFMyEdit::FromWindow(Editor(0))->SetModified(false);

  // While a script runs a drop does nothing.
  WriteFileBytes(dir / u"loop.obx", kEndlessScript);
  drop(dir / u"loop.obx");
  Press(kBtnRun);
  drop(dir / u"other.obx");
  EXPECT_EQ(WindowText(window), u"ORBA Debugger - loop.obx (Executing)");
  Press(kBtnStop);
  ASSERT_TRUE(RunEnded());
  EXPECT_EQ(TabCaptions(Item(kTabs)), (std::vector<std::u16string>{u"loop"}));
}

// A shell link dropped on the window opens its target with the link's
// arguments as the script's parameters.
TEST_F(DebuggerWindowTest, ADroppedShellLinkOpensItsTargetWithItsArguments) {
  WriteFileBytes(dir / u"params.obx", "PRINT PARAM_STR[0] + \"|\" + PARAM_STR[1]\r\n");
  const std::u16string link = dir / u"params.lnk";
  IShellLinkW* shellLink = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         reinterpret_cast<void**>(&shellLink))));
  const std::u16string target = dir / u"params.obx";
  shellLink->SetPath(reinterpret_cast<const wchar_t*>(target.c_str()));
  shellLink->SetArguments(L"a \"b c\"");
  IPersistFile* file = nullptr;
  ASSERT_TRUE(SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
  EXPECT_TRUE(SUCCEEDED(file->Save(reinterpret_cast<const wchar_t*>(link.c_str()), TRUE)));
  file->Release();
  shellLink->Release();

  SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(link)), 0);
  EXPECT_EQ(WindowText(window), u"ORBA Debugger - params.obx");
  EXPECT_EQ(RunToEnd(), u"a|b c\r\n");
}

// Types `name` into the save dialog and confirms it.
void ChooseInSaveDialog(HWND dialog, const std::u16string& name) {
  // The file name field: a combo box's edit in the explorer-style dialog,
  // an edit in the old one.
  HWND field = GetDlgItem(dialog, 0x47C /* cmb13 */);
  if (!field) field = GetDlgItem(dialog, 0x480 /* edt1 */);
  SetWindowTextW(field, reinterpret_cast<const wchar_t*>(name.c_str()));
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

TEST_F(DebuggerWindowTest, ANewScriptSavedThroughTheSaveDialog) {
  WriteFileBytes(dir / u"taken.OBX", "old\r\n");
  TFMyEdit& editor = *TFMyEdit::FromWindow(Editor(0));
  // Typed as an edit of the whole text.
  auto type = [&](const wchar_t* text) {
    SendMessageW(Editor(0), EM_SETSEL, 0, -1);
    SendMessageW(Editor(0), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
  };
  type(L"PRINT 1");
  // The change watch enables Save for the unnamed script.
  ASSERT_TRUE(PumpUntil([&] { return Enabled(kBtnSave); }));

  // Another extension becomes ".OBX"; the file exists: No keeps it.
  for (int answer : {IDNO, IDYES}) {
    DialogDriver saveAs(u"Save As", [&](HWND dialog) { ChooseInSaveDialog(dialog, dir / u"taken.txt"); });
    const std::u16string question = BoxText(u"ORBA Debugger Confirm", answer, [&] { Press(kBtnSave); });
    EXPECT_TRUE(saveAs.Found());
    EXPECT_EQ(question, u"Are you sure you want to overwrite it?");
    if (answer == IDNO) {
      EXPECT_EQ(ReadFileBytes(dir / u"taken.OBX"), "old\r\n");
      EXPECT_EQ(WindowText(window), u"ORBA Debugger");
      EXPECT_TRUE(Enabled(kBtnSave)) << "the changes are still unsaved";
    }
  }
  EXPECT_EQ(ReadFileBytes(dir / u"taken.OBX"), "PRINT 1\r\n");
  EXPECT_EQ(GetFileAttributesW(reinterpret_cast<const wchar_t*>((dir / u"taken.txt").c_str())), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(WindowText(window), u"ORBA Debugger - taken.OBX");
  EXPECT_EQ(TabCaptions(Item(kTabs)), (std::vector<std::u16string>{u"taken"}));
  EXPECT_FALSE(Enabled(kBtnSave));
  EXPECT_FALSE(editor.IsModified());

  // Saved again: its own file, no dialog.
  type(L"PRINT 2");
  ASSERT_TRUE(PumpUntil([&] { return Enabled(kBtnSave); }));
  Press(kBtnSave);
  EXPECT_EQ(ReadFileBytes(dir / u"taken.OBX"), "PRINT 2\r\n");
}

// The DbgScript folder beside the program: each script a menu entry (at most
// 64), "_" shown as a blank; choosing one runs it with ORBA.exe.
TEST_F(DebuggerWindowTest, TheScriptMenuRunsTheDbgScriptFolderWithOrbaExe) {
  const std::u16string folder = ProgramFolder() + u"DbgScript";
  std::filesystem::path tools(std::wstring(folder.begin(), folder.end()));
  std::filesystem::create_directories(tools);
  struct Cleanup {
    std::filesystem::path path;
    ~Cleanup() { std::filesystem::remove_all(path); }
  } cleanup{tools};
  const std::u16string ran = dir / u"ran.txt";
  for (int i = 0; i < 65; ++i) {
    const std::string name = "Tool_" + std::to_string(100 + i);
    WriteFileBytes(folder + u"\\" + std::u16string(name.begin(), name.end()) + u".OBX",
                   "F = FOPEN(\"" + Utf8(ran) + "\", F_WRITE)\r\nFPUT(F, \"" + name + "\")\r\nFCLOSE(F)\r\n");
  }
  OpenWindow();  // the menu is filled when the window is first shown

  std::vector<std::u16string> entries;
  DialogDriver menu(u"", [&](HWND popup) {
    HMENU items = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    for (int i = 0; i < GetMenuItemCount(items); ++i) {
      wchar_t text[100] = {};
      GetMenuStringW(items, i, text, 100, MF_BYPOSITION);
      entries.push_back(reinterpret_cast<const char16_t*>(text));
    }
    // The second entry, by the keyboard.
    for (int i = 0; i < 10 && !(GetMenuState(items, 1, MF_BYPOSITION) & MF_HILITE); ++i) {
      PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
      Sleep(100);
    }
    PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
  }, u"#32768");
  Press(kBtnScript);
  ASSERT_TRUE(menu.Found());
  ASSERT_EQ(entries.size(), 64u);
  EXPECT_EQ(entries[1].rfind(u"Tool 1", 0), 0u) << Utf8(entries[1]);
  ASSERT_TRUE(PumpUntil([&] { return ReadFileBytes(ran).size() > 0; }, 15000)) << "ORBA.exe ran the script";
  std::u16string chosen = entries[1];
  std::replace(chosen.begin(), chosen.end(), u' ', u'_');
  EXPECT_EQ(ReadFileBytes(ran), Utf8(chosen) + "\r\n");
}

// The outside tools and help files (not part of this system): Cross
// Reference and Obx2Exe are refused while a file has unsaved changes; a
// tool or help file that is not beside the program says so with its
// command; a tool that is there is started with the main script's path
// (here a copy of ORBA.exe named Obx2Exe.exe, which runs that script).
TEST_F(DebuggerWindowTest, TheToolAndHelpMenusStartWhatIsThereAndSaySoWhenNot) {
  const std::u16string program = ProgramFolder();
  const std::u16string ran = dir / u"tool_ran.txt";
  WriteFileBytes(dir / u"tool.obx", "F = FOPEN(\"" + Utf8(ran) + "\", F_WRITE)\r\nFPUT(F, \"ran\")\r\nFCLOSE(F)\r\n");
  ASSERT_TRUE(Open(dir / u"tool.obx"));
  auto choose = [&](WORD id) {
    return BoxText(u"ORBA Debugger", IDOK, [&] { SendMessageW(window, WM_COMMAND, id, 0); });
  };
  const std::u16string script = u" \"" + dir / u"tool.obx" + u"\"";
  const std::u16string cannot = u"\rCannot be started";
  TFMyEdit::FromWindow(Editor(0))->SetModified(true);
  for (WORD tool : {kMenuXRef, kMenuObx2Exe})
    EXPECT_EQ(choose(tool), u"There are files in the fix.\rPlease save the file.");
  TFMyEdit::FromWindow(Editor(0))->SetModified(false);
  EXPECT_EQ(choose(kMenuXRef), u"\"" + program + u"XRef.exe\"" + script + cannot);
  EXPECT_EQ(choose(kMenuObx2Exe), u"\"" + program + u"Obx2Exe.exe\"" + script + cannot);
  EXPECT_EQ(choose(kMenuDebugHelp), program + u"Kestrel.chm" + cannot);
  EXPECT_EQ(choose(kMenuOrbaHelp), program + u"orba.chm" + cannot);

  const std::filesystem::path stand_in = std::filesystem::path(std::wstring(program.begin(), program.end())) / L"Obx2Exe.exe";
  std::filesystem::copy_file(std::filesystem::path(std::wstring(program.begin(), program.end())) / L"ORBA.exe", stand_in,
                             std::filesystem::copy_options::overwrite_existing);
  struct Cleanup {
    std::filesystem::path path;
    ~Cleanup() {
      // The tool may still be ending.
      std::error_code failed;
      for (int i = 0; i < 50 && !std::filesystem::remove(path, failed) && failed; ++i) Sleep(100);
    }
  } cleanup{stand_in};
  SendMessageW(window, WM_COMMAND, kMenuObx2Exe, 0);
  EXPECT_TRUE(PumpUntil([&] { return ReadFileBytes(ran) == "ran\r\n"; }, 15000)) << "the tool got the script's path";
}

// Translucency of the front window (mode 2): while a script runs, a window
// brought to the front over the debugger becomes translucent, one beside
// it stays opaque; both are opaque again when the run ends.
TEST_F(DebuggerWindowTest, TheFrontWindowOverTheDebuggerTurnsTranslucentWhileAScriptRuns) {
  DialogDriver choice(u"Transparent Window", [](HWND dialog) {
    SendDlgItemMessageW(dialog, small_dialog_ids::kRadioActive, BM_CLICK, 0, 0);
    SendDlgItemMessageW(dialog, small_dialog_ids::kTranspSpin, UDM_SETPOS32, 0, 100);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  SendMessageW(window, WM_COMMAND, kMenuTransp, 0);
  ASSERT_TRUE(choice.Found());
  EXPECT_FALSE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) << "the debugger itself stays opaque";

  auto front = [](int x, int y) {
    HWND w = CreateWindowExW(0, L"STATIC", L"front", WS_POPUP | WS_BORDER | WS_VISIBLE, x, y, 200, 150, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    return w;
  };
  auto alpha = [](HWND w) -> int {
    if (!(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_LAYERED)) return 255;
    BYTE value = 255;
    DWORD flags = 0;
    GetLayeredWindowAttributes(w, nullptr, &value, &flags);
    return value;
  };
  HWND over = front(300, 300);     // on the debugger (20,20 to 1020,720)
  HWND beside = front(1050, 750);  // clear of it
  ASSERT_TRUE(OpenText(u"loop.obx", kEndlessScript));
  Press(kBtnRun);
  SetForegroundWindow(beside);
  // Two ticks of the 500 ms timer with that window in front.
  PumpUntil([] { return false; }, 1200);
  EXPECT_EQ(alpha(beside), 255);
  SetForegroundWindow(over);
  EXPECT_TRUE(PumpUntil([&] { return alpha(over) == 155; }, 3000)) << alpha(over);
  Press(kBtnStop);
  ASSERT_TRUE(RunEnded());
  EXPECT_FALSE(GetWindowLongPtrW(over, GWL_EXSTYLE) & WS_EX_LAYERED);
  DestroyWindow(over);
  DestroyWindow(beside);
}

}  // namespace
}  // namespace orba::kestrel
