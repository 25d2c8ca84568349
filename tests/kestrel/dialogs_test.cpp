// The options window and the small dialogs under Wine, in English and in
// Japanese: driven from a helper thread while they run modally, with a
// screenshot of each.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "engine/common/ini_file.h"
#include "engine/common/message_language.h"
#include "engine/common/string_helpers.h"
#include "kestrel/dialogs/open_dialog.h"
#include "kestrel/dialogs/small_dialogs.h"
#include "kestrel/dialogs/tffontcs.h"
#include "tests/kestrel/gui_support.h"

namespace orba::kestrel::testing {
namespace {

using namespace options_ids;
using namespace small_dialog_ids;

// GetDlgItemTextW cuts text longer than 511 characters and still ends it with a null.
std::u16string Text(HWND dialog, int id) {
  wchar_t buffer[512] = {};
  GetDlgItemTextW(dialog, id, buffer, 512);
  return std::u16string(reinterpret_cast<char16_t*>(buffer));
}

// Posted rather than sent, so the driver callback does not wait on the dialog's handler, which may
// itself open a modal window such as the colour dialog.
void Press(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// A frame that owns the dialogs.
class Owner {
 public:
  // A plain visible STATIC window is enough to own the modal dialogs; it is destroyed together
  // with the Owner object.
  Owner() {
    owner_ = CreateWindowExW(0, L"STATIC", L"Kestrel dialog owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 900,
                             700, nullptr, nullptr, nullptr, nullptr);
  }
  ~Owner() { DestroyWindow(owner_); }
  HWND get() const { return owner_; }

 private:
  HWND owner_;
};

// The bool parameter selects Japanese messages when true; TearDown switches back to English so
// later tests start in English.
class Dialogs : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { SetMessagesInJapanese(GetParam()); }
  void TearDown() override { SetMessagesInJapanese(false); }
  // E.g. "options" becomes "options_ja" under Japanese and "options_en" otherwise.
  std::u16string Shot(std::u16string_view name) { return std::u16string(name) + (GetParam() ? u"_ja" : u"_en"); }
  Owner owner;
  TempDir folder;
};

TEST_P(Dialogs, OptionsWindowTakesTheChoicesOnOkAndNothingOnCancel) {
  const std::u16string ini = folder / u"Kestrel.INI";
  // LineSpace is seeded so that the end of the test can show that saving the settings leaves this
  // key as it was.
  IniWriteValue(u"SET", u"LineSpace", u"10", ini);
  auto options = std::make_unique<TFfontCs>(ini);
  const EditorSettings before = options->Settings();
  EXPECT_EQ(before.classes[kComment], (ClassStyle{0x808000, kEffectItalic}));

  std::u16string fontLabel, heading, syntaxButton;
  {
    DialogDriver driver(u"Option", [&](HWND dialog) {
      fontLabel = Text(dialog, kFontLabel);
      heading = Text(dialog, kEffectsHeading);
      syntaxButton = Text(dialog, kClassButtonFirst);
      Screenshot(dialog, Shot(u"options"));
      // Index 3 of the tab-count list stands for a width of 8, as the check on tabWidth below
      // confirms.
      SendDlgItemMessageW(dialog, kTabCount, CB_SETCURSEL, 3, 0);  // 8
      // Offset 3 from kBoldFirst and kItalicFirst is the comment class's row: bold is turned on
      // and italic off.
      SendDlgItemMessageW(dialog, kBoldFirst + 3, BM_SETCHECK, BST_CHECKED, 0);    // comments bold
      SendDlgItemMessageW(dialog, kItalicFirst + 3, BM_SETCHECK, BST_UNCHECKED, 0);
      Press(dialog, IDOK);
    });
    EXPECT_TRUE(options->ShowModal(owner.get()));
    EXPECT_TRUE(driver.Found());
  }
  EXPECT_EQ(fontLabel, GetParam() ? u"ＭＳ ゴシック, 10" : u"Courier New, 10");
  EXPECT_EQ(heading, GetParam() ? u"太字  斜体" : u"Bold    Italic");
  EXPECT_EQ(syntaxButton, GetParam() ? u"構文" : u"Syntax");
  EXPECT_EQ(options->Settings().tabWidth, 8);
  // The colour is kept; only the effects change, from italic to bold.
  EXPECT_EQ(options->Settings().classes[kComment], (ClassStyle{0x808000, kEffectBold}));

  // Cancel after changes leaves the settings, and the next opening shows
  // the stored ones.
  {
    DialogDriver driver(u"Option", [&](HWND dialog) {
      // These changes are discarded by the Cancel below, so tabWidth stays 8 and kSyntax keeps its
      // bold.
      SendDlgItemMessageW(dialog, kTabCount, CB_SETCURSEL, 0, 0);
      SendDlgItemMessageW(dialog, kBoldFirst, BM_SETCHECK, BST_UNCHECKED, 0);
      Press(dialog, IDCANCEL);
    });
    EXPECT_FALSE(options->ShowModal(owner.get()));
  }
  EXPECT_EQ(options->Settings().tabWidth, 8);
  EXPECT_EQ(options->Settings().classes[kSyntax].effects, kEffectBold);
  int shownTab = -1;
  {
    DialogDriver driver(u"Option", [&](HWND dialog) {
      shownTab = static_cast<int>(SendDlgItemMessageW(dialog, kTabCount, CB_GETCURSEL, 0, 0));
      Press(dialog, IDCANCEL);
    });
    options->ShowModal(owner.get());
  }
  // The reopened dialog shows the stored index 3, not the index 0 that was chosen and then
  // cancelled.
  EXPECT_EQ(shownTab, 3);

  // A colour chosen in the colour dialog for one class.
  {
    DialogDriver driver(u"Option", [&](HWND dialog) {
      Press(dialog, kClassButtonFirst + 1);  // Constant
      // The colour dialog's title is "Color" in English; the Japanese title is tried only after up
      // to 10 s without the English one.
      HWND colours = FindOwnWindow(u"Color", u"", 10000);
      if (!colours) colours = FindOwnWindow(u"色の設定", u"", 2000);
      ASSERT_TRUE(colours);
      // 706 to 708 are the red, green and blue fields of the common colour dialog.
      SetDlgItemTextW(colours, 706, L"255");  // red
      SetDlgItemTextW(colours, 707, L"0");
      SetDlgItemTextW(colours, 708, L"0");
      PostMessageW(colours, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(colours, IDOK)));
      // Waits up to 500 × 10 ms for the colour dialog to close, so the choice is taken before the
      // options dialog is confirmed.
      for (int i = 0; i < 500 && IsWindow(colours); ++i) Sleep(10);
      Press(dialog, IDOK);
    });
    EXPECT_TRUE(options->ShowModal(owner.get()));
  }
  // A COLORREF holds 0x00BBGGRR, so red 255 with green and blue 0 reads 0x0000FF.
  EXPECT_EQ(options->Settings().classes[kConstant].colour, 0x0000FFu);

  // At exit the settings are written, LineSpace left as it was.
  options.reset();
  EXPECT_EQ(IniReadValue(u"SET", u"TabWidth", ini), u"8");
  // 8421376 is 0x808000 in decimal, followed by the effects value stored for bold.
  EXPECT_EQ(IniReadValue(u"SET", u"Comment", ini), u"8421376,1");
  EXPECT_EQ(IniReadValue(u"SET", u"Constant", ini), u"255,0");
  EXPECT_EQ(IniReadValue(u"SET", u"LineSpace", ini), u"10");
}

TEST_P(Dialogs, AFontThatDoesNotExistIsNamedAndTheEditorStillDraws) {
  const std::u16string ini = folder / u"Kestrel.INI";
  // A font name that no system has, at size 12, so the window must fall back to another font.
  IniWriteValue(u"SET", u"Font", u"No Such Font Anywhere,12", ini);
  TFfontCs options(ini);
  std::u16string notice;
  {
    DialogDriver driver(u"Option", [&](HWND dialog) {
      notice = Text(dialog, kFontNotice);
      Press(dialog, IDCANCEL);
    });
    options.ShowModal(owner.get());
  }
  EXPECT_NE(notice, u"");
  EditorHost host(options.Settings());
  host.Editor().LoadLines({u"PRINT 1"});
  // A line height above 8 px shows the editor still measures text with some working font.
  EXPECT_GT(host.Editor().LineHeight(), 8);
  EXPECT_EQ(LineColours(host.Edit(), 0), u"1,0,5,");
}

TEST_P(Dialogs, TransparencyDialogKeepsModeAndLevel) {
  TFTransp transparency;
  bool levelEnabledAtFirst = true;
  std::u16string caption;
  {
    DialogDriver driver(GetParam() ? u"Window 透過指定" : u"Transparent Window", [&](HWND dialog) {
      // The level field starts disabled; the second opening below shows it enabled once a mode
      // other than none has been stored.
      levelEnabledAtFirst = IsWindowEnabled(GetDlgItem(dialog, kTranspEdit));
      caption = Text(dialog, kTranspLabel);
      EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
      Screenshot(dialog, Shot(u"transparent"));
      // CheckRadioButton only sets the marks without notifying the dialog; the posted click makes
      // the dialog handle the choice and enable the level field.
      CheckRadioButton(dialog, kRadioNone, kRadioActive, kRadioActive);
      Press(dialog, kRadioActive);
      SetDlgItemTextW(dialog, kTranspEdit, L"50");
      Press(dialog, IDOK);
    });
    ASSERT_TRUE(transparency.ShowModal(owner.get()));
  }
  EXPECT_FALSE(levelEnabledAtFirst);
  EXPECT_EQ(caption, GetParam() ? u"透過率 (0-240)" : u"Transparent (0-240)");
  EXPECT_EQ(transparency.mode, TFTransp::kActiveWindow);
  EXPECT_EQ(transparency.level, 50);

  std::u16string shownLevel;
  bool enabled = false;
  {
    DialogDriver driver(GetParam() ? u"Window 透過指定" : u"Transparent Window", [&](HWND dialog) {
      shownLevel = Text(dialog, kTranspEdit);
      enabled = IsWindowEnabled(GetDlgItem(dialog, kTranspEdit));
      Press(dialog, IDCANCEL);
    });
    // Cancel returns false and keeps the mode and level from the previous OK.
    EXPECT_FALSE(transparency.ShowModal(owner.get()));
  }
  EXPECT_EQ(shownLevel, u"50");
  EXPECT_TRUE(enabled);
  EXPECT_EQ(transparency.mode, TFTransp::kActiveWindow);
}

TEST_P(Dialogs, VariableChangeDialogReturnsTheEditedValue) {
  TFvarChg change;
  // The caption is both the dialog's title and the text DialogDriver looks for.
  change.caption = GetParam() ? u"グローバル変数" : u"Global variable";
  change.nameText = u"COUNT";
  change.typeText = GetParam() ? u"数値" : u"Number";
  change.value = u"12";
  {
    DialogDriver driver(change.caption, [&](HWND dialog) {
      EXPECT_EQ(Text(dialog, kVarName), u"COUNT");
      EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
      Screenshot(dialog, Shot(u"variable"));
      SetDlgItemTextW(dialog, kVarEdit, L"42");
      Press(dialog, IDOK);
    });
    ASSERT_TRUE(change.ShowModal(owner.get()));
  }
  EXPECT_EQ(change.value, u"42");
}

TEST_P(Dialogs, AboutBoxShowsTheVersions) {
  std::u16string version, language, date;
  {
    DialogDriver driver(u"Kestrel About", [&](HWND dialog) {
      version = Text(dialog, kVerLabel1);
      language = Text(dialog, kVerLabel3);
      date = Text(dialog, kVerDate);
      Screenshot(dialog, Shot(u"about"));
      Press(dialog, IDOK);
    });
    TFVer().ShowModal(owner.get());
  }
  EXPECT_EQ(version, u"Kestrel  Ver 2.302");
  EXPECT_EQ(language, u"(ORBA  Ver 5.302)");
  EXPECT_EQ(date, u"2017/04/18");
}

// Names the instances English and Japanese instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Languages, Dialogs, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Japanese" : "English"; });

// The parameter field the dialog shows below its label.
HWND ParameterField(HWND dialog) {
  // Children are visited in order; once a child's text equals the localized label, the first Edit
  // after it is taken. The result is null if there is none.
  struct Search {
    std::u16string label;
    bool seen = false;
    HWND edit = nullptr;
  } search{Msg(u"パラメータ(&M):", u"Parameter(&M):")};
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t cls[64] = {}, text[128] = {};
        GetClassNameW(child, cls, 64);
        GetWindowTextW(child, text, 128);
        if (std::u16string(reinterpret_cast<char16_t*>(text)) == s->label) s->seen = true;
        if (s->seen && std::wstring(cls) == L"Edit") {
          s->edit = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.edit;
}

void ChooseInOpenDialog(HWND dialog, const std::u16string& file, const wchar_t* parameters) {
  HWND name = nullptr;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM param) -> BOOL {
        wchar_t cls[64] = {};
        GetClassNameW(child, cls, 64);
        // 1152 is the file-name edit (edt1) of the common Open dialog's template.
        if (GetDlgCtrlID(child) == 1152 && std::wstring(cls) == L"Edit") {
          *reinterpret_cast<HWND*>(param) = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&name));
  // On failure ASSERT_TRUE returns from this void helper without pressing OK.
  ASSERT_TRUE(name);
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
  // With null parameters the parameter field is left as it is.
  if (parameters) SendMessageW(ParameterField(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(parameters));
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

TEST_P(Dialogs, OpenDialogAddsTheParametersToTheChosenScript) {
  const std::u16string script = folder / u"x.obx";
  WriteFileBytes(script, "PRINT PARAM_STR\r\n");
  std::u16string label;
  std::u16string result;
  {
    DialogDriver driver(u"Open", [&](HWND dialog) {
      HWND field = ParameterField(dialog);
      label = field ? Msg(u"パラメータ(&M):", u"Parameter(&M):") : u"";
      Screenshot(dialog, Shot(u"open"));
      ChooseInOpenDialog(dialog, script, L"a b");
    });
    result = OpenScriptDialog(owner.get());
    EXPECT_TRUE(driver.Found());
  }
  EXPECT_FALSE(label.empty()) << "no parameter field";
  // ComposeScriptChoice adds the parameters after a space: "...\x.obx a b".
  EXPECT_EQ(result, script + u" a b");
}

TEST_P(Dialogs, AShellLinkToAFolderOpensTheDialogInsideIt) {
  const std::u16string inner = folder / u"inner";
  CreateDirectoryW(reinterpret_cast<const wchar_t*>(inner.c_str()), nullptr);
  WriteFileBytes(inner + u"\\y.obx", "PRINT 1\r\n");
  const std::u16string link = folder / u"scripts.lnk";
  // COM has to be set up on this thread before the ShellLink object can be created and saved as a
  // .lnk file.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* shellLink = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&shellLink))));
  shellLink->SetPath(reinterpret_cast<const wchar_t*>(inner.c_str()));
  IPersistFile* file = nullptr;
  shellLink->QueryInterface(IID_PPV_ARGS(&file));
  ASSERT_TRUE(SUCCEEDED(file->Save(reinterpret_cast<const wchar_t*>(link.c_str()), TRUE)));
  file->Release();
  shellLink->Release();

  std::u16string result;
  bool reopened = false;
  // OpenScriptDialog blocks this thread, so a second thread answers it: first the link, which
  // should make the dialog reopen inside the linked folder, then the bare name y.obx, which is
  // resolved there.
  std::thread chooser([&] {
    HWND first = FindOwnWindow(u"Open", u"", 10000);
    if (!first) return;
    ChooseInOpenDialog(first, link, nullptr);
    // Waits up to 5 s for the first dialog to close before looking for the reopened one.
    for (int i = 0; i < 500 && IsWindow(first); ++i) Sleep(10);
    HWND second = FindOwnWindow(u"Open", u"", 10000);
    // Only a different window counts as reopened; finding the first one again does not.
    reopened = second && second != first;
    if (second) ChooseInOpenDialog(second, u"y.obx", nullptr);
  });
  result = OpenScriptDialog(owner.get());
  chooser.join();
  CoUninitialize();
  EXPECT_TRUE(reopened);
  // Compared in upper case, since the returned path's letter case can differ from the one built
  // here.
  EXPECT_EQ(UpperCase(result), UpperCase(inner + u"\\y.obx"));
}

TEST(OpenDialogChoice, AddsLinkArgumentsAndParameters) {
  // Path, link arguments, parameters: link arguments are appended as given, with their own leading
  // space, parameters after one added space, and empty ones add nothing.
  EXPECT_EQ(ComposeScriptChoice(u"C:\\x.obx", u"", u"a b"), u"C:\\x.obx a b");
  EXPECT_EQ(ComposeScriptChoice(u"C:\\x.obx", u" /q", u""), u"C:\\x.obx /q");
  EXPECT_EQ(ComposeScriptChoice(u"C:\\x.obx", u"", u""), u"C:\\x.obx");
}

}  // namespace
}  // namespace orba::kestrel::testing


namespace orba::kestrel::testing {
namespace {

TEST(KestrelProgram, ShowsAScriptInItsWindowAndClosesCleanly) {
  TempDir folder;
  const std::u16string script = folder / u"hello.obx";
  WriteFileBytes(script, "// Kestrel\r\nPRINT \"Hello\"\r\nMSGBOX(GET_ORBA_VER)\r\n");
  // The program path and the script path are each quoted, so spaces in either survive the
  // command-line split.
  std::wstring command = std::wstring(L"\"") + KESTREL_EXE + L"\" \"" +
                         reinterpret_cast<const wchar_t*>(script.c_str()) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  // The title uses the file name after the last backslash, e.g. "ORBA Debugger - hello.obx".
  const std::u16string title = u"ORBA Debugger - " + script.substr(script.find_last_of(u'\\') + 1);
  HWND window = nullptr;
  // Polls up to 500 × 20 ms = 10 s for the window to appear.
  for (int i = 0; i < 500 && !window; ++i) {
    window = FindWindowW(L"TFOya", reinterpret_cast<const wchar_t*>(title.c_str()));
    if (!window) Sleep(20);
  }
  ASSERT_TRUE(window) << "no Kestrel window";
  HWND edit = FindWindowExW(window, nullptr, L"KestrelEdit", nullptr);
  ASSERT_TRUE(edit);
  // Another program reads the editor like an edit control.
  EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 3);
  // The window text joins lines with CRLF and adds none after the last line.
  EXPECT_EQ(WindowText(edit), u"// Kestrel\r\nPRINT \"Hello\"\r\nMSGBOX(GET_ORBA_VER)");
  SetForegroundWindow(window);
  Screenshot(window, u"kestrel_program");
  PostMessageW(window, WM_CLOSE, 0, 0);
  // The process must exit within 10 s of WM_CLOSE and be waited on before its handles are closed.
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

TEST(JapaneseEditor, ShowsJapaneseTextInTheJapaneseFont) {
  // Japanese is set before the host is built and reset only after the inner scope has destroyed
  // it.
  SetMessagesInJapanese(true);
  {
    EditorHost host(DefaultEditorSettings(true));
    host.Editor().LoadLines({
        u"// メモ帳の保存していないウィンドウを閉じる",
        u"ID = GETID(\"無題 - メモ帳\", \"Notepad\")",
        u"IFB ID <> -1 THEN",
        u"  CLKITEM(ID, \"保存しない\", CLK_BTN)",
        u"  PRINT \"閉じました: \" + G_TIME_HH + \"時\"",
        u"ENDIF",
    });
    host.Activate();
    EXPECT_EQ(LineColours(host.Edit(), 3), u"2,23,7,");  // by default functions and strings are plain
    Screenshot(host.Frame(), u"editor_japanese");
  }
  SetMessagesInJapanese(false);
}

}  // namespace
}  // namespace orba::kestrel::testing
