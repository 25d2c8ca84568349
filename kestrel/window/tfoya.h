// TFOya, Kestrel's main window "ORBA Debugger": the toolbar with the run
// buttons, Trace, the navigation list and the search box; one tab per file
// of the loaded program, each an editor; on the right the global and local
// variable grids and the print-out panel. It drives a DebugSession (the run
// on its own thread) and is the session's window: the session calls it
// before the statements it stops at, and for printed lines and messages.
//
// tfoya.cpp: creation, layout, keys, title, closing and the message loop.
// run_control.cpp: Run, Pause, Stop, Step In, Step Over, Trace, the session.
// variable_grids.cpp: the two grids and the variable change dialog.
// file_tabs.cpp: loading, tabs, rebuilding before a run, saving, the change
// watch, drops, navigation and search.
// tool_menus.cpp: the Script, Option and Help menus and the programs they start.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/lang/run/debug_variables.h"
#include "engine/lang/load/script_loader.h"
#include "kestrel/debugger/debug_session.h"
#include "kestrel/debugger/debugger_settings.h"
#include "kestrel/dialogs/small_dialogs.h"
#include "kestrel/dialogs/tffontcs.h"
#include "kestrel/view/tfmyedit.h"
#include "kestrel/window/debug_key_hook.h"
#include "kestrel/window/drop_target.h"

namespace orba::kestrel {

// Private messages of the window.
inline constexpr UINT kMsgRestartRun = 0x8002;    // Run, as the Run button
inline constexpr UINT kMsgDebugKey = 0x8014;      // a key press from a keyboard hook
inline constexpr UINT kMsgShowLine = 0x805C;      // wParam: 1-based line of the active tab
inline constexpr UINT kMsgAtStatement = WM_APP + 0x101;  // from the script thread, sent
inline constexpr UINT kMsgEngineText = WM_APP + 0x102;   // an error, question or notice, sent
inline constexpr UINT kMsgRunEnded = WM_APP + 0x103;     // posted
inline constexpr UINT kMsgPrinted = WM_APP + 0x104;      // posted once per batch of lines
// WM_APP + 0x105: a file dropped through OLE (drop_target.h)
inline constexpr UINT kMsgSuspendKey = WM_APP + 0x106;   // wParam: 1 suspend, 0 resume; sent

// The window's controls.
namespace oya_ids {
enum : WORD {
  kBtnLoad = 100, kBtnSave, kBtnRun, kBtnPause, kBtnStop, kBtnStepIn, kBtnStepOver,
  kChkTrace = 120, kTraceEdit, kTraceSpin,
  kNavigation = 130, kSearchEdit, kSearchUp, kSearchDown,
  kBtnScript = 140, kBtnOption, kBtnHelp,
  kTabs = 150, kGridPublic, kGridLocal, kPrintOut, kCallStack,
  kFirstEditor = 1000,  // editor i has id kFirstEditor + i
  // Menu commands.
  kMenuXRef = 2000, kMenuTransp, kMenuFontColor, kMenuObx2Exe, kMenuCondition,
  kMenuDebugHelp = 2010, kMenuOrbaHelp, kMenuIniFolder, kMenuAbout,
  kMenuScript = 2100,  // + entry index, up to 64 entries
};
}  // namespace oya_ids

// The most tabs the window keeps (files beyond them run without a tab).
inline constexpr int kMaxTabs = 256;
// The print-out panel keeps the last lines only, so that a script printing
// without end cannot exhaust memory or slow the window down.
inline constexpr int kMaxPrintLines = 5000;

class TFOya : public SessionWindow, private lang::LoaderHost {
 public:
  TFOya();
  ~TFOya() override;
  TFOya(const TFOya&) = delete;
  TFOya& operator=(const TFOya&) = delete;

  // Creates the window, opens `loadCommand` (when not empty) and runs the
  // message loop until the window closes. Returns the exit code.
  int Run(int show, const std::u16string& loadCommand);
  // The window alone, for a caller that runs the message loop itself (the
  // window tests): closing it then posts no WM_QUIT.
  bool Create(int show, bool endsLoop = false);
  HWND Window() const { return window_; }

 private:
  // ---- tfoya.cpp ----
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Command(WORD id, WORD code, HWND control);
  LRESULT Notify(NMHDR* header);
  void CreateControls();
  void Layout();
  void StartSplitterDrag(int x, int y);
  void DragSplitter(int x, int y);
  bool KeyDown(WPARAM key, bool alt);
  void UpdateTitle(const std::u16string& status);
  // Beep, the window to the front, a plain message box.
  void Notice(std::u16string_view text);
  bool CloseQuery();
  void SaveWindowPlacement();
  HWND Item(WORD id) const { return GetDlgItem(window_, id); }
  void Enable(WORD id, bool on) { EnableWindow(Item(id), on ? TRUE : FALSE); }
  bool Enabled(WORD id) const { return IsWindowEnabled(Item(id)) != FALSE; }

  // ---- run_control.cpp ----
  void RunCommand();
  void StepCommand(StepMode mode);
  void PauseRun();
  void StopRun();
  void StartRun(StepMode mode);
  void RunHasEnded();
  void PushBreakpoints();
  void TraceChanged();
  void ShowCurrentLine(bool show);
  void AtStatementOnWindow(CodePlace place, bool showLine, bool refresh, bool paused);
  void FlushPrinted();
  // SessionWindow (script threads).
  void AtStatement(CodePlace place, bool showLine, bool refresh, bool paused) override;
  void Print(const std::u16string& line) override;
  void ShowError(const std::u16string& text) override;
  bool AskAbort(const std::u16string& text) override;
  // Also LoaderHost's notice (on the window's own thread).
  void ShowNotice(const std::u16string& text) override { ShowEngineText(text, 0); }
  void RunEnded(lang::RunResult result) override;
  void RerunRequested() override { restartRequest_ = true; }
  void SuspendDebugKey(bool suspend, int key) override;
  uintptr_t MainWindow() const override { return reinterpret_cast<uintptr_t>(window_); }
  uintptr_t StopWindow() const override { return reinterpret_cast<uintptr_t>(stopWindow_); }
  int ShowEngineText(const std::u16string& text, unsigned style);

  // ---- variable_grids.cpp ----
  void CreateGrid(WORD id, const char16_t* header);
  void ClearGrids();
  void RefreshGrids();
  void FillGrid(WORD id, const std::vector<lang::VariableGridRow>& rows);
  void EditVariable(WORD id, int row);
  LRESULT DrawGridRow(NMLVCUSTOMDRAW* draw);
  void RefreshCallStack();

  // ---- file_tabs.cpp ----
 public:
  bool OpenScript(const std::u16string& command);

 private:
  bool BuildTabs();
  bool RefreshTabs(lang::AssembledProgram& program);
  TFMyEdit* AddTab(int index, const std::u16string& path);
  void RemoveTabsFrom(int index);
  void SetTabCaption(int index, const std::u16string& caption);
  std::u16string TabText(int index) const;
  void ShowTab(int index);
  int ActiveTab() const;
  TFMyEdit* Editor(int index) const;
  int TabCount() const { return static_cast<int>(editors_.size()); }
  void FillNavigation(const std::vector<lang::NavigationItem>& items);
  void NavigationChosen();
  void Search(bool down);
  void SaveCommand();
  void LoadCommand();
  void WatchFiles();
  void FilesDropped(HDROP drop);
  // The first file of a drop (WM_DROPFILES or OLE): ignored while a script
  // runs; a script opens, anything else is refused.
  void FileDropped(std::u16string path);
  bool AnyModified() const;
  bool IsNewScript() const;
  // LoaderHost (the window's thread: assembly happens here).
  bool AskCreateMissingFile(const std::u16string& path, const std::u16string& text,
                            const std::u16string& caption) override;
  bool EditorHoldsFile(const std::u16string& path) override;

  // ---- tool_menus.cpp ----
  void PopMenu(WORD buttonId);
  void MenuCommand(WORD id);
  void EditBreakpointCondition();
  void FillScriptMenu();
  bool LaunchCommand(const std::u16string& commandLine);
  void ApplyTransparency();
  void TranslucentForeground();
  void RestoreLayered();

  HWND window_ = nullptr;
  HWND stopWindow_ = nullptr;  // TFTeisi, "STOP"
  HWND tooltip_ = nullptr;
  HFONT font_ = nullptr;
  std::vector<HICON> buttonImages_;  // the run buttons' pictures
  std::unique_ptr<TFfontCs> options_;
  std::unique_ptr<DebugSession> session_;
  DebuggerSettings settings_;
  std::u16string iniPath_;

  // Files and tabs.
  std::vector<TFMyEdit*> editors_;
  std::vector<lang::TsvFileJyho> fileTable_;
  std::vector<lang::NavigationItem> navigation_;
  std::u16string mainPath_, scriptName_, loadCommand_;
  std::vector<std::u16string> scriptParams_;
  std::u16string newScriptPath_;
  bool tooManyFilesNoted_ = false;

  // Run control.
  bool stopping_ = false;  // Stop pressed, the run's thread not yet ended
  // The script asked to be run again (set on its thread): Run once it ended.
  std::atomic<bool> restartRequest_{false};
  CodePlace shownPlace_;
  std::mutex printLock_;
  std::vector<std::u16string> printed_;
  size_t printDropped_ = 0;
  bool printPosted_ = false;
  // The rows last shown in each grid (names, values, type codes).
  std::vector<lang::VariableGridRow> globalRows_, localRows_;

  // Layout: right-hand panel width, global grid height, print-out height.
  int panelWidth_ = 208, publicHeight_ = 240, printHeight_ = 247;
  int dragging_ = -1;  // splitter being dragged (0 vertical, 1, 2 horizontal), -1 none
  RECT splitters_[3]{};

  // Translucency and menus.
  TFTransp transparency_;
  std::vector<HWND> layered_;
  HWND lastFront_ = nullptr;
  RECT lastFrontRect_{};
  std::vector<std::u16string> scriptMenu_;
  bool shown_ = false;
  // The run keys (Stop, Run, Pause, Step In, Step Over) for the keyboard-hook
  // library, when there is one.
  std::array<int, kDebugKeyCount> debugKeys_{};
  DebugKeyHook keyHook_;
  // Drops through OLE (RegisterDragDrop) besides WM_DROPFILES.
  bool oleStarted_ = false;
  FileDropTarget* dropTarget_ = nullptr;
  bool watching_ = false;
  bool endsLoop_ = false;
};

// Kestrel's entry: the main window with the load command of the command line.
int RunDebuggerWindow(int show);

}  // namespace orba::kestrel
