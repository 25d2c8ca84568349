// The Script, Option and Help menus of the main window, the programs and
// help files they start, and the translucency of this or the front window.
#include "kestrel/window/tfoya.h"


#include <algorithm>

#include "engine/common/message_box.h"
#include "engine/common/message_language.h"
#include "engine/common/startup.h"
#include "engine/common/string_helpers.h"
#include "engine/common/paths.h"
#include "engine/platform/platform.h"
#include "kestrel/debugger/condition_syntax.h"

namespace orba::kestrel {
namespace {

using namespace oya_ids;

// Reads the UTF-16 text of a u16string as the wchar_t string the Win32 calls take; both are 16-bit
// on Windows. The pointer is valid only while `text` lives unchanged.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Wraps the text in double quotes, so a path with spaces stays one argument of a command line.
std::u16string Quoted(const std::u16string& text) { return u"\"" + text + u"\""; }

// Trims spaces at both ends and upper-cases ASCII letters only, so " Progman " compares equal to
// "PROGMAN"; other characters stay as they are.
std::u16string UpperTrimmed(const wchar_t* text) {
  std::u16string out = reinterpret_cast<const char16_t*>(text);
  while (!out.empty() && out.back() == u' ') out.pop_back();
  while (!out.empty() && out.front() == u' ') out.erase(0, 1);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return out;
}

// Windows that translucency leaves alone.
bool Excluded(HWND window) {
  // The zeroed buffers and the 255 limit keep both strings terminated when a title or class name
  // is longer.
  wchar_t title[256] = {}, cls[256] = {};
  GetWindowTextW(window, title, 255);
  GetClassNameW(window, cls, 255);
  const std::u16string t = UpperTrimmed(title), c = UpperTrimmed(cls);
  // The taskbar, shadow and note classes are skipped only when their title is empty. The tooltip
  // and task-switch classes are skipped with any title. The desktop is skipped only when both its
  // title and its class match.
  if (t.empty() && (c == u"SHELL_TRAYWND" || c == u"SYSSHADOW" || c == u"MS_WINNOTE")) return true;
  if (c == u"THINTWINDOW" || c == u"TOOLTIPS_CLASS32" || c == u"TASKSWITCHERWND") return true;
  return t == u"PROGRAM MANAGER" && c == u"PROGMAN";
}

}  // namespace

// Lists the files (not folders) matching *.OBX in DbgScript under the program folder, up to 64,
// which is the room of the kMenuScript command ids. A missing folder leaves the list empty.
void TFOya::FillScriptMenu() {
  scriptMenu_.clear();
  const std::u16string folder = ProgramFolder() + u"DbgScript";
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(folder + u"\\*.OBX"), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      scriptMenu_.push_back(folder + u"\\" + reinterpret_cast<const char16_t*>(found.cFileName));
  } while (scriptMenu_.size() < 64 && FindNextFileW(search, &found));
  FindClose(search);
}

// Builds the menu of the pressed button each time. TPM_RETURNCMD returns the choice instead of
// posting WM_COMMAND, and 0 means it was dismissed. The button stays disabled while the menu is
// open.
void TFOya::PopMenu(WORD buttonId) {
  HMENU menu = CreatePopupMenu();
  if (buttonId == kBtnScript) {
    for (size_t i = 0; i < scriptMenu_.size(); ++i) {
      // File name after the last backslash, minus its four-character extension, with underscores
      // as spaces: "...\DbgScript\Dump_Vars.OBX" gives "Dump Vars".
      std::u16string caption = scriptMenu_[i].substr(scriptMenu_[i].find_last_of(u'\\') + 1);
      caption.resize(caption.size() - 4);
      std::replace(caption.begin(), caption.end(), u'_', u' ');
      // Entry i gets id kMenuScript + i; MenuCommand maps it back to scriptMenu_[i].
      AppendMenuW(menu, MF_STRING, kMenuScript + i, Wide(caption));
    }
    // A grayed placeholder with id 0, which can never be chosen.
    if (scriptMenu_.empty()) AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, L"(DbgScript)");
  } else if (buttonId == kBtnOption) {
    AppendMenuW(menu, MF_STRING, kMenuXRef, L"Cross Reference");
    AppendMenuW(menu, MF_STRING, kMenuTransp, L"Transparent Window...");
    AppendMenuW(menu, MF_STRING, kMenuFontColor, L"Font / Color...");
    AppendMenuW(menu, MF_STRING, kMenuObx2Exe, L"Obx2Exe");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kMenuCondition, L"Breakpoint Condition...");
  } else {
    AppendMenuW(menu, MF_STRING, kMenuDebugHelp, L"Debugger Help");
    AppendMenuW(menu, MF_STRING, kMenuOrbaHelp, L"ORBA Help");
    AppendMenuW(menu, MF_STRING, kMenuIniFolder, L".INI/.LOG Folder");
    AppendMenuW(menu, MF_STRING, kMenuAbout, L"About");
  }
  POINT at;
  GetCursorPos(&at);
  Enable(buttonId, false);
  const UINT chosen =
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, window_, nullptr);
  Enable(buttonId, true);
  DestroyMenu(menu);
  if (chosen) MenuCommand(static_cast<WORD>(chosen));
}

// "Breakpoint Condition...": the breakpoint of the caret's line with an
// expression the run evaluates when it gets there; it stops only when the
// value is not 0. An empty text makes it a plain breakpoint again.
void TFOya::EditBreakpointCondition() {
  // Does nothing without an active editor. The caret line is 0-based and is shown 1-based.
  TFMyEdit* editor = Editor(ActiveTab());
  if (!editor) return;
  const int line = editor->CaretLine();
  const std::string number = std::to_string(line + 1);
  TFvarChg dialog;
  dialog.caption = Msg(u"ブレークポイントの条件", u"Breakpoint Condition");
  dialog.nameText = Msg(u"", u"Line ") + std::u16string(number.begin(), number.end()) + Msg(u" 行目: ", u": ") +
                    TrimBlanks(editor->LineText(line));
  dialog.typeText = Msg(u"停止するのは値が 0 でないとき (空欄: 常に停止)", u"Stops when its value is not 0 (empty: always)");
  std::u16string condition = editor->BreakpointCondition(line);
  // A malformed condition is refused with what is wrong and where; the
  // dialog comes back with the text as typed.
  while (true) {
    dialog.value = condition;
    // Cancel leaves the breakpoint as it was.
    if (!dialog.ShowModal(window_)) return;
    condition = TrimBlanks(dialog.value);
    const std::u16string fault = ConditionSyntaxMessage(condition);
    if (fault.empty()) break;
    Notice(fault);
  }
  if (!editor->SetConditionalBreakpoint(line, condition)) {
    Notice(Msg(u"この行では停止できません", u"The run cannot stop at this line"));
    return;
  }
  // While a run is active, the breakpoints go to the session again, so the running script uses the
  // new condition.
  if (session_->Active()) PushBreakpoints();
}

void TFOya::MenuCommand(WORD id) {
  const std::u16string folder = ProgramFolder();
  switch (id) {
    case kMenuXRef:
    case kMenuObx2Exe:
      // XRef and Obx2Exe read the files from disk, so they are refused while any editor holds
      // unsaved changes. Otherwise they start with the quoted main file as their argument.
      if (AnyModified()) {
        Notice(Msg(u"修正中のファイルがあります。\r先にファイルの保存をしてください。",
                   u"There are files in the fix.\rPlease save the file."));
        return;
      }
      LaunchCommand(Quoted(folder + (id == kMenuXRef ? u"XRef.exe" : u"Obx2Exe.exe")) + u" " + Quoted(mainPath_));
      return;
    case kMenuTransp:
      if (transparency_.ShowModal(window_)) ApplyTransparency();
      return;
    case kMenuCondition:
      EditBreakpointCondition();
      return;
    case kMenuFontColor:
      // Only after the dialog is accepted: the clipboard is emptied, then each editor reapplies
      // the settings.
      if (options_->ShowModal(window_)) {
        if (OpenClipboard(window_)) {
          EmptyClipboard();
          CloseClipboard();
        }
        for (TFMyEdit* editor : editors_) editor->ReapplySettings();
      }
      return;
    case kMenuDebugHelp:
    case kMenuOrbaHelp: {
      const std::u16string help = folder + (id == kMenuDebugHelp ? u"Kestrel.chm" : u"orba.chm");
      // A missing help file gives a beep and a notice naming its path, instead of a ShellExecuteW
      // call.
      if (!platform::FileExists(help)) {
        MessageBeep(MB_ICONHAND);
        Notice(help + u"\r" + Msg(u"起動できません", u"Cannot be started"));
        return;
      }
      ShellExecuteW(window_, L"open", Wide(help), nullptr, nullptr, SW_SHOWDEFAULT);
      return;
    }
    case kMenuIniFolder:
      // Opens a new Explorer window with ORBA.INI selected in the settings folder.
      LaunchCommand(u"explorer.exe /n,/select, " + Quoted(SettingsFolder(true) + u"\\ORBA.INI"));
      return;
    case kMenuAbout: TFVer().ShowModal(window_); return;
  }
  // Ids outside the current script list are ignored. A script entry starts ORBA.exe with the
  // quoted script path.
  if (id >= kMenuScript && id < kMenuScript + scriptMenu_.size())
    LaunchCommand(Quoted(folder + u"ORBA.exe") + u" " + Quoted(scriptMenu_[id - kMenuScript]));
}

bool TFOya::LaunchCommand(const std::u16string& commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWDEFAULT;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command-line buffer, so it gets a modifiable copy.
  std::u16string line = commandLine;
  if (!CreateProcessW(nullptr, const_cast<wchar_t*>(Wide(line)), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    // On failure: beep, bring this window to the front, show the command line in a message box,
    // and return false.
    MessageBeep(MB_ICONHAND);
    SetForegroundWindow(window_);
    MessageBoxText(window_, commandLine + u"\r" + Msg(u"起動できません", u"Cannot be started"), kMbOk, u"ORBA Debugger");
    return false;
  }
  // Waits at most 2000 ms for the new program to be ready for input. Its handles are then closed;
  // the program keeps running and its exit is never awaited.
  WaitForInputIdle(process.hProcess, 2000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

void TFOya::ApplyTransparency() {
  const LONG_PTR style = GetWindowLongPtrW(window_, GWL_EXSTYLE);
  // Mode kDebugger makes this window layered with alpha 255 - level, so a level of 100 gives alpha
  // 155. The other modes drop the layered style.
  if (transparency_.mode == TFTransp::kDebugger) {
    SetWindowLongPtrW(window_, GWL_EXSTYLE, style | WS_EX_LAYERED);
    SetLayeredWindowAttributes(window_, 0, static_cast<BYTE>(255 - transparency_.level), LWA_ALPHA);
  } else if (style & WS_EX_LAYERED) {
    SetWindowLongPtrW(window_, GWL_EXSTYLE, style & ~WS_EX_LAYERED);
  }
  // Any mode but kActiveWindow undoes the translucency earlier put on front windows.
  if (transparency_.mode != TFTransp::kActiveWindow) RestoreLayered();
}

// While a script runs in mode 2: the front window, where it covers this
// window, becomes translucent until the run ends.
void TFOya::TranslucentForeground() {
  if (transparency_.mode != TFTransp::kActiveWindow) return;
  HWND front = GetForegroundWindow();
  // Skips this window, excluded windows and windows it has already made translucent.
  if (!front || front == window_ || Excluded(front)) return;
  if (std::find(layered_.begin(), layered_.end(), front) != layered_.end()) return;
  RECT r;
  GetWindowRect(front, &r);
  // The front window and its rectangle are recorded before the overlap test. So the same window,
  // unmoved, is not tested again, even when it did not overlap.
  if (front == lastFront_ && EqualRect(&r, &lastFrontRect_)) return;
  lastFront_ = front;
  lastFrontRect_ = r;
  RECT mine, overlap;
  GetWindowRect(window_, &mine);
  if (!IntersectRect(&overlap, &r, &mine)) return;
  SetWindowLongPtrW(front, GWL_EXSTYLE, GetWindowLongPtrW(front, GWL_EXSTYLE) | WS_EX_LAYERED);
  SetLayeredWindowAttributes(front, 0, static_cast<BYTE>(255 - transparency_.level), LWA_ALPHA);
  // Recorded, so RestoreLayered can undo it.
  layered_.push_back(front);
}

void TFOya::RestoreLayered() {
  // Clears WS_EX_LAYERED only on windows that still exist, then forgets all of them.
  for (HWND window : layered_)
    if (IsWindow(window)) SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) & ~WS_EX_LAYERED);
  layered_.clear();
}

}  // namespace orba::kestrel
