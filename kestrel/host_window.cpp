/*
 * Runs a top-level window holding one TFMyEdit that fills its client area, with a menu and Ctrl+O
 * / Ctrl+S accelerators that both reach HostProc as WM_COMMAND ids. Every handler reaches the
 * shared Host through the pointer host, which RunHostWindow points at its local state before the
 * window exists and clears after the message loop ends. The options object is built first because
 * the editor is created from its settings and classifier. The title follows the editor's path and
 * modified flag after each load, save and change notification.
 */
#include "kestrel/host_window.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "engine/common/message_box.h"
#include "engine/common/message_language.h"
#include "engine/common/startup.h"
#include "kestrel/dialogs/open_dialog.h"
#include "kestrel/dialogs/small_dialogs.h"
#include "kestrel/dialogs/tffontcs.h"
#include "kestrel/view/tfmyedit.h"

namespace orba::kestrel {
namespace {

// Menu and accelerator ids, counting up from 1 in this order, so kSave is 2 and kAbout is 6.
enum Command : UINT { kOpen = 1, kSave, kExit, kOptions, kTransparent, kAbout };

// The state all handlers share; editor stays null until RunHostWindow creates it, after the host
// window itself.
struct Host {
  std::unique_ptr<TFfontCs> options;
  TFMyEdit* editor = nullptr;
  TFTransp transparency;
  HWND window = nullptr;
};

// Points at RunHostWindow's local Host only while that function runs; handlers test it because the
// window sends messages during its own creation.
Host* host = nullptr;

// char16_t and wchar_t are both 16-bit UTF-16 units on Windows, so the buffer passes to the wide
// API unchanged.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

void ShowTitle() {
  std::u16string path = host->editor->OwnPath();
  // A path a.obx with unsaved edits gives "Kestrel - a.obx *"; no path gives plain "Kestrel".
  std::u16string title = (path.empty() ? u"Kestrel" : u"Kestrel - " + path) + (host->editor->IsModified() ? u" *" : u"");
  SetWindowTextW(host->window, Wide(title));
}

void Load(const std::u16string& choice) {
  // The parameter text after the file name is for a run; the editor only
  // needs the file.
  std::u16string path = choice;
  // Cuts after the extension, keeping its four characters: "test.obx -v" becomes "test.obx"; a
  // name with no space after the extension is kept whole.
  if (size_t obx = path.find(u".obx "); obx != std::u16string::npos) path.resize(obx + 4);
  if (size_t obx = path.find(u".OBX "); obx != std::u16string::npos) path.resize(obx + 4);
  platform::FileError error;
  // A true result from LoadIntoEditor is the failure case here; the error text goes into the
  // message box in the user's language.
  if (host->editor->LoadIntoEditor(path, &error)) {
    MessageBoxText(host->window,
                   Msg(u"ファイルを読み込めません: " + path + u"\n" + error.text,
                       u"The file cannot be read: " + path + u"\n" + error.text),
                   kMbOk | kMbIconError, u"Kestrel");
  }
  ShowTitle();
}

void Save() {
  platform::FileError error;
  // Saves under the editor's own path (empty name); as in Load, a true result means the save
  // failed.
  if (host->editor->SaveToFile(u"", false, &error)) {
    MessageBoxText(host->window,
                   Msg(u"保存できません: " + host->editor->OwnPath() + u"\n" + error.text +
                           u"\nファイルとエディタの内容はそのままです。",
                       u"The file cannot be saved: " + host->editor->OwnPath() + u"\n" + error.text +
                           u"\nThe file and the editor's text are unchanged."),
                   kMbOk | kMbIconError, u"Kestrel");
  }
  ShowTitle();
}

void ApplyTransparency() {
  const TFTransp& t = host->transparency;
  LONG_PTR style = GetWindowLongPtrW(host->window, GWL_EXSTYLE);
  // The layered style is set only in debugger mode with a non-zero level; alpha is 255 minus the
  // level, so level 55 gives 200. Otherwise the style is removed and the window becomes opaque
  // again.
  if (t.mode == TFTransp::kDebugger && t.level > 0) {
    SetWindowLongPtrW(host->window, GWL_EXSTYLE, style | WS_EX_LAYERED);
    SetLayeredWindowAttributes(host->window, 0, static_cast<BYTE>(255 - t.level), LWA_ALPHA);
  } else if (style & WS_EX_LAYERED) {
    SetWindowLongPtrW(host->window, GWL_EXSTYLE, style & ~WS_EX_LAYERED);
  }
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // Keeps the editor at the full client size; the test covers WM_SIZE sent during
      // CreateWindowExW, before the editor exists.
      if (host && host->editor) MoveWindow(host->editor->Window(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (host && host->editor) SetFocus(host->editor->Window());
      return 0;
    case WM_COMMAND:
      // Change notifications are tested before the command ids, so an edit only refreshes the
      // title and its modified mark.
      if (HIWORD(wParam) == EN_CHANGE) {
        ShowTitle();
        return 0;
      }
      switch (LOWORD(wParam)) {
        case kOpen:
          if (std::u16string choice = OpenScriptDialog(window); !choice.empty()) Load(choice);
          return 0;
        case kSave: Save(); return 0;
        case kExit: DestroyWindow(window); return 0;
        case kOptions:
          // Only a confirmed options dialog makes the editor take up the changed settings.
          if (host->options->ShowModal(window)) host->editor->ReapplySettings();
          return 0;
        case kTransparent:
          if (host->transparency.ShowModal(window)) ApplyTransparency();
          return 0;
        case kAbout: TFVer().ShowModal(window); return 0;
      }
      break;
    case WM_CLOSE:
      // Yes saves first; if the editor is still modified afterwards the save failed, and the
      // window stays open just as on Cancel.
      if (host->editor->IsModified()) {
        int answer = MessageBoxText(window, Msg(u"変更を保存しますか?", u"Save the changes?"),
                                    kMbYesNoCancel | kMbIconQuestion, u"Kestrel");
        if (answer == kIdCancel) return 0;
        if (answer == kIdYes) {
          Save();
          if (host->editor->IsModified()) return 0;
        }
      }
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HMENU BuildMenu() {
  HMENU file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, kOpen, L"&Open...\tCtrl+O");
  AppendMenuW(file, MF_STRING, kSave, L"&Save\tCtrl+S");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING, kExit, L"E&xit");
  HMENU tools = CreatePopupMenu();
  AppendMenuW(tools, MF_STRING, kOptions, L"&Font / Color...");
  AppendMenuW(tools, MF_STRING, kTransparent, L"&Transparent Window...");
  HMENU help = CreatePopupMenu();
  AppendMenuW(help, MF_STRING, kAbout, L"&About");
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(tools), L"&Options");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"&Help");
  return bar;
}

}  // namespace

int RunHostWindow(int show) {
  StartUpCommonUnit();
  Host state;
  // Set before the window is created so that HostProc finds the state from its first message.
  host = &state;
  state.options = std::make_unique<TFfontCs>(DefaultSettingsFile());

  WNDCLASSEXW cls{};
  cls.cbSize = sizeof(cls);
  cls.lpfnWndProc = HostProc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  cls.lpszClassName = L"KestrelHost";
  RegisterClassExW(&cls);
  state.window = CreateWindowExW(0, L"KestrelHost", L"Kestrel", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 900,
                                 700, nullptr, BuildMenu(), cls.hInstance, nullptr);
  RECT client;
  GetClientRect(state.window, &client);
  state.editor = TFMyEdit::Create(state.window, client, 1, state.options->Settings(), state.options->Classifier());

  int argc = 0;
  if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
    // Only the first argument is used; Load strips any text after ".obx " from it.
    if (argc > 1) Load(std::u16string(reinterpret_cast<const char16_t*>(argv[1])));
    LocalFree(argv);
  }
  ShowTitle();
  ShowWindow(state.window, show);
  SetFocus(state.editor->Window());

  // Ctrl+O and Ctrl+S become the same WM_COMMAND ids the menu sends.
  ACCEL keys[] = {{FCONTROL | FVIRTKEY, 'O', kOpen}, {FCONTROL | FVIRTKEY, 'S', kSave}};
  HACCEL accelerators = CreateAcceleratorTableW(keys, 2);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // A keystroke used as an accelerator is not translated or dispatched further.
    if (TranslateAcceleratorW(state.window, accelerators, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DestroyAcceleratorTable(accelerators);
  state.options.reset();  // writes Kestrel.INI
  // Cleared because state goes out of scope on return.
  host = nullptr;
  return 0;
}

}  // namespace orba::kestrel
