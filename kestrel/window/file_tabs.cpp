// The file side of the main window: the load command, one tab per file of
// the assembled program, the program rebuilt from the editors' unsaved
// texts before each run ("$$$" copies), saving, the watch for files changed
// by other programs, drops, the navigation list and the search box.
#include "kestrel/window/tfoya.h"

#include <algorithm>
#include <memory>

#include "engine/builtins/dialogs/win32/balloon_window.h"
#include "engine/common/message_box.h"
#include "engine/common/message_language.h"
#include "engine/common/startup.h"
#include "engine/common/string_helpers.h"
#include "engine/platform/platform.h"
#include "kestrel/debugger/load_command.h"
#include "kestrel/dialogs/open_dialog.h"

namespace orba::kestrel {
namespace {

using namespace oya_ids;

// Reinterprets the char16_t storage for the Win32 calls, since both types are 16-bit on Windows.
// The pointer is valid only while `text` lives unchanged.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Upper-cases ASCII a to z only, by subtracting 32 (u'a' 0x61 becomes u'A' 0x41), so SamePath
// ignores case for ASCII letters and compares all other characters exactly.
std::u16string Upper(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return text;
}

bool SamePath(const std::u16string& a, const std::u16string& b) { return Upper(a) == Upper(b); }

// The caption of a file's tab, with the name as the folder spells it (the
// assembly keeps included files under an upper-case key).
std::u16string CaptionOf(const std::u16string& path) {
  // FindFirstFileW returns the entry's name as it is stored in the folder, so an upper-case key
  // such as "C:\LIB\UTIL.OBX" gets the folder's spelling back; a file that cannot be found keeps
  // the given path.
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(path), &found);
  if (search == INVALID_HANDLE_VALUE) return TabCaption(path);
  FindClose(search);
  return TabCaption(reinterpret_cast<const char16_t*>(found.cFileName));
}

// The hourglass while files are read; the old cursor comes back.
class WaitCursor {
 public:
  WaitCursor() : old_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(old_); }

 private:
  HCURSOR old_;
};

}  // namespace

// ---- Tabs ---------------------------------------------------------------------------

TFMyEdit* TFOya::Editor(int index) const {
  // The check uses the tab count because editors_ holds one editor per tab in tab order: tabs are
  // only added at the end and removed from the end.
  return index >= 0 && index < TabCount() ? editors_[static_cast<size_t>(index)] : nullptr;
}

int TFOya::ActiveTab() const { return static_cast<int>(SendMessageW(Item(kTabs), TCM_GETCURSEL, 0, 0)); }

std::u16string TFOya::TabText(int index) const {
  // Holds 299 characters plus the terminator; a longer caption comes back cut.
  wchar_t buffer[300] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = buffer;
  item.cchTextMax = 299;
  SendMessageW(Item(kTabs), TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item));
  return reinterpret_cast<const char16_t*>(buffer);
}

void TFOya::SetTabCaption(int index, const std::u16string& caption) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<wchar_t*>(Wide(caption));
  SendMessageW(Item(kTabs), TCM_SETITEMW, index, reinterpret_cast<LPARAM>(&item));
}

TFMyEdit* TFOya::AddTab(int index, const std::u16string& path) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  const std::u16string caption = path.empty() ? u"" : CaptionOf(path);
  item.pszText = const_cast<wchar_t*>(Wide(caption));
  SendMessageW(Item(kTabs), TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
  // A placeholder rectangle; Layout() below gives the new editor its real place and size.
  RECT area{0, 0, 10, 10};
  TFMyEdit* editor =
      TFMyEdit::Create(window_, area, kFirstEditor + index, options_->Settings(), options_->Classifier());
  editors_.push_back(editor);
  // Only the editor of the selected tab is visible; a tab added behind it starts hidden.
  ShowWindow(editor->Window(), index == ActiveTab() ? SW_SHOW : SW_HIDE);
  if (!path.empty()) {
    platform::FileError error;
    // LoadIntoEditor returns true on failure, so the notice appears only when reading failed.
    if (editor->LoadIntoEditor(path, &error))
      Notice(Msg(u"ファイルを読み込めません: ", u"The file cannot be read: ") + path + u"\r" + error.text);
  }
  Layout();
  return editor;
}

void TFOya::RemoveTabsFrom(int index) {
  // Tab 0 always stays.
  index = std::max(index, 1);
  while (TabCount() > index) {
    const int last = TabCount() - 1;
    // The selection moves to tab 0 before the selected tab goes, so a visible, focused editor
    // remains.
    if (ActiveTab() == last) ShowTab(0);
    // The window is destroyed while editors_ still holds the pointer; pop_back happens only
    // afterwards.
    DestroyWindow(editors_.back()->Window());  // deletes the editor
    editors_.pop_back();
    SendMessageW(Item(kTabs), TCM_DELETEITEM, last, 0);
  }
}

void TFOya::ShowTab(int index) {
  if (index < 0 || index >= TabCount()) return;
  if (ActiveTab() != index) SendMessageW(Item(kTabs), TCM_SETCURSEL, index, 0);
  for (int i = 0; i < TabCount(); ++i) ShowWindow(editors_[static_cast<size_t>(i)]->Window(), i == index ? SW_SHOW : SW_HIDE);
  SetFocus(editors_[static_cast<size_t>(index)]->Window());
}

bool TFOya::AnyModified() const {
  return std::any_of(editors_.begin(), editors_.end(), [](const TFMyEdit* e) { return e->IsModified(); });
}

// Nothing loaded (an empty main path) and the unnamed script's temporary file both count as a new
// script.
bool TFOya::IsNewScript() const { return mainPath_.empty() || SamePath(mainPath_, newScriptPath_); }

// ---- Loading ---------------------------------------------------------------------------

bool TFOya::OpenScript(const std::u16string& command) {
  restartRequest_ = false;
  loadCommand_ = command;
  const auto parsed = ParseLoadCommand(command, ProgramFolder());
  const std::u16string path = parsed.path;
  // Rejects an empty path, a path that does not exist, and a folder.
  if (path.empty() || !platform::FileExists(path) || platform::DirectoryExists(path)) {
    Notice(u"FILE not found :" + path);
    return false;
  }
  wchar_t full[MAX_PATH * 4];
  // GetFullPathNameW returns the needed size when the buffer is too small, and 0 on failure, so
  // only a count inside the buffer is used; otherwise the path stays as given.
  const DWORD n = GetFullPathNameW(Wide(path), MAX_PATH * 4, full, nullptr);
  const std::u16string fullPath = n > 0 && n < MAX_PATH * 4 ? std::u16string(reinterpret_cast<char16_t*>(full)) : path;
  const size_t cut = fullPath.find_last_of(u"\\/");
  // The script's folder becomes the current folder, so relative paths resolve against it.
  if (cut != std::u16string::npos) SetCurrentDirectoryW(Wide(fullPath.substr(0, cut)));
  mainPath_ = fullPath;
  scriptName_ = FileNameOf(fullPath);
  scriptParams_ = parsed.parameters;
  UpdateTitle(u"");
  return BuildTabs();
}

bool TFOya::BuildTabs() {
  WaitCursor wait;
  // The run buttons and the tabs stay disabled while the program is assembled, and are enabled
  // again only below.
  Enable(kBtnRun, false);
  Enable(kBtnStepIn, false);
  Enable(kBtnStepOver, false);
  Enable(kTabs, false);
  // Resets to a single empty, read-only tab before assembling, so a failed assembly leaves an
  // empty window.
  RemoveTabsFrom(1);
  SetTabCaption(0, u"");
  editors_[0]->LoadLines({});
  editors_[0]->SetReadOnly(true);
  fileTable_.clear();
  navigation_.clear();
  SendMessageW(Item(kNavigation), CB_RESETCONTENT, 0, 0);
  SetWindowTextW(Item(kPrintOut), L"");
  ClearGrids();
  tooManyFilesNoted_ = false;
  lang::AssembledProgram program = lang::AssembleProgram(mainPath_, false, *this);
  bool ok = false;
  if (!program.failed && !program.files.empty()) {
    fileTable_ = program.files;
    // Files past kMaxTabs stay in fileTable_ but get no tab or editor.
    const int count = std::min<int>(static_cast<int>(fileTable_.size()), kMaxTabs);
    for (int i = 0; i < count; ++i) {
      // Tab 0 always shows mainPath_, the full path, rather than the table's first entry.
      const std::u16string& path = i == 0 ? mainPath_ : fileTable_[static_cast<size_t>(i)].path;
      if (i == 0) {
        SetTabCaption(0, CaptionOf(path));
        platform::FileError error;
        if (editors_[0]->LoadIntoEditor(path, &error))
          Notice(Msg(u"ファイルを読み込めません: ", u"The file cannot be read: ") + path + u"\r" + error.text);
      } else {
        AddTab(i, path);
      }
      editors_[static_cast<size_t>(i)]->SetReadOnly(false);
    }
    if (static_cast<int>(fileTable_.size()) > kMaxTabs) {
      tooManyFilesNoted_ = true;
      Notice(Msg(u"タブは最初の256ファイルだけです。", u"Only the first 256 files get a tab.") );
    }
    FillNavigation(program.navigation);
    Enable(kBtnRun, true);
    Enable(kBtnStepIn, true);
    Enable(kBtnStepOver, true);
    ok = true;
  }
  // Tab 0 becomes editable whether or not the assembly succeeded.
  editors_[0]->SetReadOnly(false);
  Enable(kTabs, true);
  ShowTab(0);
  return ok;
}

bool TFOya::RefreshTabs(lang::AssembledProgram& program) {
  WaitCursor wait;
  Enable(kTabs, false);
  SendMessageW(Item(kNavigation), CB_RESETCONTENT, 0, 0);
  ClearGrids();
  // For the unnamed script, the temporary file is created empty if it is missing. It also gets a
  // table entry with time 0, so the copy loop below covers tab 0.
  if (IsNewScript()) {
    // The unnamed script runs from its temporary file.
    mainPath_ = newScriptPath_;
    if (!platform::FileExists(newScriptPath_)) platform::WriteWholeFile(newScriptPath_, "");
    if (fileTable_.empty()) fileTable_.push_back({newScriptPath_, 0});
  }
  // The editors' unsaved texts go to "<path>$$$", which the assembly
  // prefers; they are removed again whatever happens.
  std::vector<std::u16string> copies;
  // Only tabs with a table entry get a copy. A stale copy is deleted first, so an unmodified
  // editor leaves no "$$$" file for the assembly to prefer.
  for (int i = 0; i < TabCount() && i < static_cast<int>(fileTable_.size()); ++i) {
    const std::u16string path = (i == 0 ? mainPath_ : fileTable_[static_cast<size_t>(i)].path) + u"$$$";
    platform::RemoveFile(path);
    TFMyEdit* editor = Editor(i);
    // SaveToFile returns true on failure, so only copies that were actually written are remembered
    // for deletion. With adopt false, the editor's own path and modified flag stay unchanged.
    if (editor->IsModified() && !editor->SaveToFile(path, false)) copies.push_back(path);
  }
  // Kept so a failed assembly restores the old table, and so each tab can be compared with the
  // file it showed before.
  const std::vector<lang::TsvFileJyho> before = fileTable_;
  program = lang::AssembleProgram(mainPath_, true, *this);
  // The copies are deleted right after assembling, whether or not it succeeded.
  for (const std::u16string& copy : copies) platform::RemoveFile(copy);
  bool ok = false;
  if (program.failed || program.files.empty()) {
    fileTable_ = before;
  } else {
    fileTable_ = program.files;
    const int count = std::min<int>(static_cast<int>(fileTable_.size()), kMaxTabs);
    if (count < TabCount()) RemoveTabsFrom(count);
    // Starts at 1 because tab 0 always shows mainPath_.
    for (int i = 1; i < count; ++i) {
      const std::u16string& path = fileTable_[static_cast<size_t>(i)].path;
      if (i >= TabCount()) {
        AddTab(i, path);
      } else if (static_cast<size_t>(i) >= before.size() || !SamePath(before[static_cast<size_t>(i)].path, path)) {
        SetTabCaption(i, CaptionOf(path));
        Editor(i)->LoadIntoEditor(path);
      }
    }
    FillNavigation(program.navigation);
    ok = true;
  }
  Enable(kTabs, true);
  return ok;
}

bool TFOya::AskCreateMissingFile(const std::u16string& path, const std::u16string& text,
                                 const std::u16string& caption) {
  // True only when OK was pressed and there is a path to create.
  return MessageBoxText(window_, text, kMbOkCancel | kMbIconQuestion, caption) == kIdOk && !path.empty();
}

bool TFOya::EditorHoldsFile(const std::u16string& path) {
  // Only files that have a tab count; files past the tab limit do not.
  for (int i = 0; i < TabCount() && i < static_cast<int>(fileTable_.size()); ++i)
    if (SamePath(fileTable_[static_cast<size_t>(i)].path, path)) return true;
  return false;
}

// ---- Navigation and search ----------------------------------------------------------

void TFOya::FillNavigation(const std::vector<lang::NavigationItem>& items) {
  navigation_ = items;
  HWND combo = Item(kNavigation);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (const lang::NavigationItem& item : navigation_)
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

void TFOya::NavigationChosen() {
  const int chosen = static_cast<int>(SendMessageW(Item(kNavigation), CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL gives -1 when nothing is chosen; that and any index past the list are ignored.
  if (chosen < 0 || static_cast<size_t>(chosen) >= navigation_.size()) return;
  const lang::NavigationItem& item = navigation_[static_cast<size_t>(chosen)];
  ShowTab(item.fileIndex);
  TFMyEdit* editor = Editor(item.fileIndex);
  // ShowTab ignores an index without a tab, and Editor returns null for it, so such an item does
  // nothing further.
  if (!editor) return;
  // Suspended so that the jump to the last line and the search repaint only once, at the end.
  editor->SuspendUpdates(true);
  // From the end upward, so the last occurrence in the file is found.
  editor->MarkLine(-1, false);
  // When the text is not found, the caret goes to the first line instead.
  if (editor->SearchText(false, item.searchText, false) < 0) editor->MarkLine(0, false);
  editor->SuspendUpdates(false);
  SetFocus(editor->Window());
}

void TFOya::Search(bool down) {
  TFMyEdit* editor = Editor(ActiveTab());
  if (!editor) return;
  std::u16string selected = editor->SelectedText();
  // Only the first line of a multi-line selection is used.
  if (size_t end = selected.find_first_of(u"\r\n"); end != std::u16string::npos) selected.resize(end);
  // A blank selection leaves the search box as it was, so its earlier text is searched again.
  if (!TrimBlanks(selected).empty()) SetWindowTextW(Item(kSearchEdit), Wide(selected));
  wchar_t buffer[1024] = {};
  // Reads at most 1022 characters of the box.
  GetWindowTextW(Item(kSearchEdit), buffer, 1023);
  const std::u16string text = reinterpret_cast<const char16_t*>(buffer);
  if (!text.empty()) editor->SearchText(down, text, true);
}

// ---- Saving ----------------------------------------------------------------------------

void TFOya::SaveCommand() {
  Enable(kBtnSave, false);
  // Setting watching_ makes WatchFiles return at once, so it cannot react to these saves while
  // they are written.
  watching_ = true;  // the change watch waits meanwhile
  for (int i = 0; i < TabCount(); ++i) {
    TFMyEdit* editor = Editor(i);
    if (!editor->IsModified()) continue;
    if (i == 0 && IsNewScript()) {
      // An unnamed script that holds no lines is skipped rather than saved.
      if (editor->LineCount() <= 1 && editor->Lines().empty()) continue;
      const std::u16string chosen = ClassicScriptFileDialog(window_, u"", true);
      // Cancelling the dialog stops the whole command, so later tabs stay unsaved.
      if (chosen.empty()) break;
      const std::u16string path = WithObxExtension(chosen);
      if (platform::FileExists(path) &&
          MessageBoxText(window_, Msg(u"上書きしてもよろしいですか？", u"Are you sure you want to overwrite it?"),
                         kMbYesNo, u"ORBA Debugger Confirm") != kIdYes)
        break;
      // With adopt true, the chosen path becomes the editor's own path; a true result means the
      // write failed.
      if (editor->SaveToFile(path, true)) {
        Notice(Msg(u"ファイルの書き込みに失敗しました。", u"Failed to write file"));
        break;
      }
      mainPath_ = path;
      scriptName_ = FileNameOf(path);
      loadCommand_ = path;
      if (fileTable_.empty()) fileTable_.push_back({});
      // Records the written file's time, so the change watch does not treat this save as an
      // outside change.
      fileTable_[0] = {path, platform::FileModifiedTime(path)};
      SetTabCaption(0, CaptionOf(path));
      UpdateTitle(u"");
      continue;
    }
    // An empty path saves to the editor's own path and clears its modified flag.
    if (editor->SaveToFile(u"", false)) {
      Notice(Msg(u"ファイルの書き込みに失敗しました。", u"Failed to write file"));
      Enable(kBtnSave, true);
      break;
    }
    // Our own save is no outside change.
    if (i < static_cast<int>(fileTable_.size()))
      fileTable_[static_cast<size_t>(i)].modifiedTime = platform::FileModifiedTime(editor->OwnPath());
    // The caption is rebuilt from the path, which drops any "*".
    SetTabCaption(i, CaptionOf(editor->OwnPath()));
  }
  Enable(kBtnSave, AnyModified());
  watching_ = false;
}

void TFOya::LoadCommand() {
  // Asks only when some editor has unsaved changes; Cancel keeps everything as it is.
  if (AnyModified() &&
      MessageBoxText(window_,
                     Msg(u"現在のファイルを破棄してもよろしいですか？", u"Are you sure you want to discard the current file?"),
                     kMbOkCancel, u"ORBA Debugger") != kIdOk)
    return;
  const std::u16string choice = OpenScriptDialog(window_);
  if (!choice.empty()) OpenScript(choice);
}

// ---- The change watch and drops ------------------------------------------------------

void TFOya::WatchFiles() {
  // Skips the watch while a save or an earlier watch is running, during a debug session, and while
  // another window is in the foreground.
  if (watching_ || session_->Active() || GetForegroundWindow() != window_) return;
  watching_ = true;
  // "*" on the captions of changed editors; Save while any has changes.
  bool any = false;
  for (int i = 0; i < TabCount(); ++i) {
    const bool modified = Editor(i)->IsModified();
    any = any || modified;
    const std::u16string caption = TabText(i);
    // The "*" prefix is added or removed so that it always matches the editor's modified flag.
    const bool starred = !caption.empty() && caption[0] == u'*';
    if (modified && !starred) SetTabCaption(i, u"*" + caption);
    if (!modified && starred) SetTabCaption(i, caption.substr(1));
    if (i == 0 && modified && mainPath_.empty()) {
      // Typing into the empty window makes a new script that can run.
      mainPath_ = newScriptPath_;
      fileTable_ = {{newScriptPath_, 0}};
      Enable(kBtnRun, true);
      Enable(kBtnStepIn, true);
      Enable(kBtnStepOver, true);
    }
  }
  Enable(kBtnSave, any);

  std::u16string changed;
  // Stops at the first changed file; other changed files are caught on later calls, since their
  // times are still newer.
  for (lang::TsvFileJyho& file : fileTable_) {
    if (IsNewScript() && SamePath(file.path, newScriptPath_)) continue;
    const double time = platform::FileModifiedTime(file.path);
    // A newer time is stored before asking, so declining the reload does not ask again for the
    // same change.
    if (time > file.modifiedTime) {
      file.modifiedTime = time;
      changed = file.path;
      break;
    }
  }
  if (!changed.empty()) {
    bool reload = true;
    // With unsaved work the user is asked; without it, the program is reloaded without a question.
    if (any) {
      reload = MessageBoxText(window_,
                              Msg(u"外部にてファイルが更新されました。\r更新してもよろしいですか？",
                                  u"File has been updated in the external.\rAre you sure you want to update?"),
                              kMbOkCancel, u"ORBA Debugger") == kIdOk;
    }
    if (reload) {
      // Without unsaved work nobody is asked: a balloon at the window's
      // corner says which file was read again, and stays FileUpMsgTime.
      std::unique_ptr<builtins::dialogs::BalloonWindow> balloon;
      const uint64_t shownAt = platform::TickCountMs();
      if (!any && settings_.fileUpMsgTime > 0) {
        RECT corner;
        GetWindowRect(window_, &corner);
        builtins::dialogs::BalloonRequest request;
        request.text = u"ORBA Debugger\r" + changed + u"\r" + Msg(u"ファイルが更新されました", u"File was updated");
        request.x = corner.left;
        request.y = corner.top;
        request.fontName = u"Tahoma";
        balloon = std::make_unique<builtins::dialogs::BalloonWindow>(window_, false);
        balloon->Show(request);
        // Its text for screen readers and other programs.
        SetWindowTextW(balloon->Handle(), Wide(request.text));
      }
      std::vector<std::vector<CarriedBreakpoint>> marks;
      // Breakpoints are saved per editor and restored by tab position, because OpenScript rebuilds
      // every tab from disk.
      for (TFMyEdit* editor : editors_) marks.push_back(editor->SaveBreakpoints());
      OpenScript(loadCommand_);
      for (size_t i = 0; i < editors_.size() && i < marks.size(); ++i) editors_[i]->RestoreBreakpoints(marks[i]);
      // Keeps the balloon up for the rest of fileUpMsgTime while messages are pumped. For example,
      // with 3000 ms and a reload that took 1200 ms, it waits about 1800 ms more; the balloon
      // closes when it goes out of scope.
      while (balloon && platform::TickCountMs() - shownAt < static_cast<uint64_t>(settings_.fileUpMsgTime)) {
        platform::SleepMs(50);
        platform::ProcessPendingMessages();
      }
    }
  }
  watching_ = false;
}

void TFOya::FilesDropped(HDROP drop) {
  wchar_t file[MAX_PATH * 4] = {};
  const UINT length = DragQueryFileW(drop, 0, file, MAX_PATH * 4);
  // Only the first file is used; the drop handle is freed before the script is opened.
  DragFinish(drop);
  if (length > 0) FileDropped(reinterpret_cast<const char16_t*>(file));
}

void TFOya::FileDropped(std::u16string path) {
  // Drops are ignored while a debug session is running.
  if (session_->Active()) return;
  std::u16string target, arguments;
  // A shortcut is replaced by its target, and its arguments are passed on after the path.
  if (platform::ReadShellLink(path, target, arguments)) {
    path = target;
  }
  const size_t dot = path.find_last_of(u'.');
  // The extension is compared without regard to case, so "a.obx" gives ".OBX" and is accepted.
  if (dot == std::u16string::npos || Upper(path.substr(dot)) != u".OBX") {
    Notice(Msg(u"指定外ファイル", u"It is not ORBA file"));
    return;
  }
  if (AnyModified() &&
      MessageBoxText(window_,
                     Msg(u"現在のファイルを破棄してもよろしいですか？", u"Are you sure you want to discard the current file?"),
                     kMbOkCancel, u"ORBA Debugger") != kIdOk)
    return;
  OpenScript(arguments.empty() ? path : path + u" " + arguments);
}

}  // namespace orba::kestrel
