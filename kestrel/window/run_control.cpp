// Run control of the main window: the buttons and keys, the session's calls
// from the script's thread (they reach the window by messages), the printed
// lines, trace and breakpoints.
#include "kestrel/window/tfoya.h"

#include <algorithm>
#include <array>

#include "engine/common/message_box.h"
#include "engine/common/message_language.h"
#include "engine/common/paths.h"
#include "engine/platform/platform.h"

namespace orba::kestrel {
namespace {

using namespace oya_ids;
constexpr UINT_PTR kTimerActvWin = 2, kTimerBreakpoints = 3;

std::u16string Executing() { return Msg(u"実行中", u"Executing"); }
std::u16string Stopped() { return Msg(u"停止", u"Stop"); }

}  // namespace

// ---- Buttons ------------------------------------------------------------------

void TFOya::RunCommand() {
  if (!Enabled(kBtnRun)) return;
  UpdateTitle(Executing());
  Enable(kBtnLoad, false);
  Enable(kBtnRun, false);
  Enable(kBtnPause, true);
  Enable(kBtnStop, true);
  Enable(kBtnStepIn, false);
  Enable(kBtnStepOver, false);
  if (session_->State() == kPaused) {
    ShowCurrentLine(false);
    PushBreakpoints();
    session_->Continue(StepMode::kNone);
    return;
  }
  StartRun(StepMode::kNone);
}

void TFOya::StepCommand(StepMode mode) {
  if (!Enabled(mode == StepMode::kStepIn ? kBtnStepIn : kBtnStepOver)) return;
  UpdateTitle(Executing());
  Enable(kBtnLoad, false);
  Enable(kBtnRun, false);
  Enable(kBtnPause, false);
  Enable(kBtnStop, true);
  Enable(kBtnStepIn, false);
  Enable(kBtnStepOver, false);
  if (session_->State() == kPaused) {
    PushBreakpoints();
    session_->Continue(mode);
  } else if (!session_->Active()) {
    StartRun(mode);
  }
}

void TFOya::PauseRun() {
  if (!Enabled(kBtnPause)) return;
  session_->Pause();
  Enable(kBtnLoad, false);
  Enable(kBtnRun, true);
  Enable(kBtnStop, true);
  Enable(kBtnStepIn, true);
  Enable(kBtnStepOver, true);
  Enable(kBtnPause, false);
  // The line shows when the run reaches its next statement.
}

void TFOya::StopRun() {
  UpdateTitle(Stopped());
  stopping_ = session_->Active();
  session_->Stop();
  Enable(kBtnPause, false);
  Enable(kBtnStop, false);
  // Load and the run buttons come back when the run's thread has ended.
  const bool idle = !stopping_;
  Enable(kBtnLoad, idle);
  Enable(kBtnRun, idle);
  Enable(kBtnStepIn, idle);
  Enable(kBtnStepOver, idle);
  for (TFMyEdit* editor : editors_) {
    editor->ClearCurrentLine();
    editor->SetReadOnly(false);
  }
  shownPlace_ = {};
  keyHook_.Stop();
  KillTimer(window_, kTimerActvWin);
  KillTimer(window_, kTimerBreakpoints);
  RestoreLayered();
}

void TFOya::StartRun(StepMode mode) {
  shownPlace_ = {};
  lastFront_ = nullptr;
  layered_.clear();
  restartRequest_ = false;
  {
    std::lock_guard guard(printLock_);
    printed_.clear();
    printDropped_ = 0;
  }
  lang::AssembledProgram program;
  if (!RefreshTabs(program) || program.newlyAccepted) {
    StopRun();
    return;
  }
  if (!mainPath_.empty()) {
    const size_t cut = mainPath_.find_last_of(u"\\/");
    if (cut != std::u16string::npos) SetCurrentDirectoryW(reinterpret_cast<LPCWSTR>(mainPath_.substr(0, cut).c_str()));
  }
  SetWindowTextW(Item(kPrintOut), L"");
  for (TFMyEdit* editor : editors_) editor->SetReadOnly(true);
  PushBreakpoints();
  TraceChanged();
  SetTimer(window_, kTimerActvWin, 500, nullptr);
  // Breakpoints set while the run goes on count from the next statement.
  SetTimer(window_, kTimerBreakpoints, 250, nullptr);
  if (keyHook_.Start(window_, debugKeys_)) ShowCursor(TRUE);
  if (!session_->Start(std::move(program), scriptParams_, mode)) StopRun();
}

void TFOya::RunHasEnded() {
  session_->Join();
  stopping_ = false;
  FlushPrinted();
  StopRun();
  if (restartRequest_) PostMessageW(window_, kMsgRestartRun, 0, 0);
}

void TFOya::PushBreakpoints() {
  BreakpointTable table(editors_.size());
  for (size_t i = 0; i < editors_.size(); ++i) {
    const TFMyEdit& editor = *editors_[i];
    for (int line = 0; line < editor.LineCount(); ++line)
      if (editor.HasBreakpoint(line)) table[i].push_back({line, editor.BreakpointCondition(line)});
  }
  session_->SetBreakpoints(std::move(table));
}

void TFOya::TraceChanged() {
  const bool on = SendMessageW(Item(kChkTrace), BM_GETCHECK, 0, 0) == BST_CHECKED;
  Enable(kTraceEdit, on);
  Enable(kTraceSpin, on);
  BOOL failed = FALSE;
  int value = static_cast<int>(SendMessageW(Item(kTraceSpin), UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
  static int lastValue = 100;
  // One step up from -1 is 0, not 99.
  if (lastValue < 0 && value == 99) {
    value = 0;
    SendMessageW(Item(kTraceSpin), UDM_SETPOS32, 0, 0);
  }
  if (value < 0 && lastValue >= 0) ShowCurrentLine(false);
  lastValue = value;
  if (!on) ShowCurrentLine(false);
  session_->SetTrace(on, value);
}

void TFOya::ShowCurrentLine(bool show) {
  if (shownPlace_.tab < 0 || shownPlace_.line < 0 || shownPlace_.tab >= TabCount()) return;
  TFMyEdit* editor = Editor(shownPlace_.tab);
  if (!show) {
    editor->ClearCurrentLine();
    return;
  }
  if (ActiveTab() != shownPlace_.tab) {
    if (TFMyEdit* other = Editor(ActiveTab())) other->ClearCurrentLine();
    ShowTab(shownPlace_.tab);
  }
  editor->MarkLine(shownPlace_.line, true);
}

// ---- The session's calls ----------------------------------------------------------

void TFOya::AtStatement(CodePlace place, bool showLine, bool refresh, bool paused) {
  // The script's thread waits here until the window has shown the line and
  // read the variables, so they hold still meanwhile.
  std::array<int, 5> at{place.tab, place.line, showLine, refresh, paused};
  SendMessageW(window_, kMsgAtStatement, 0, reinterpret_cast<LPARAM>(&at));
}

void TFOya::AtStatementOnWindow(CodePlace place, bool showLine, bool refresh, bool paused) {
  if (showLine) {
    if (shownPlace_.tab >= 0 && shownPlace_.tab != place.tab && shownPlace_.tab < TabCount())
      Editor(shownPlace_.tab)->ClearCurrentLine();
    shownPlace_ = place;
    ShowCurrentLine(true);
  }
  if (refresh) {
    FlushPrinted();
    RefreshGrids();
  }
  if (paused && !stopping_) {
    Enable(kBtnRun, true);
    Enable(kBtnStepIn, true);
    Enable(kBtnStepOver, true);
    Enable(kBtnPause, false);
    Enable(kBtnStop, true);
  }
}

void TFOya::Print(const std::u16string& line) {
  bool post = false;
  {
    std::lock_guard guard(printLock_);
    printed_.push_back(line);
    // A script printing faster than the window shows keeps only the last
    // lines waiting; the panel keeps no more than those either.
    if (printed_.size() > static_cast<size_t>(kMaxPrintLines) * 2) {
      const size_t drop = printed_.size() - kMaxPrintLines;
      printed_.erase(printed_.begin(), printed_.begin() + static_cast<std::ptrdiff_t>(drop));
      printDropped_ += drop;
    }
    post = !printPosted_;
    printPosted_ = true;
  }
  if (post) PostMessageW(window_, kMsgPrinted, 0, 0);
}

void TFOya::FlushPrinted() {
  std::vector<std::u16string> lines;
  {
    std::lock_guard guard(printLock_);
    lines.swap(printed_);
    printPosted_ = false;
  }
  if (lines.empty()) return;
  if (lines.size() > static_cast<size_t>(kMaxPrintLines))
    lines.erase(lines.begin(), lines.end() - kMaxPrintLines);
  std::u16string text;
  for (const std::u16string& line : lines) text += line + u"\r\n";
  HWND out = Item(kPrintOut);
  const int length = GetWindowTextLengthW(out);
  SendMessageW(out, EM_SETSEL, length, length);
  SendMessageW(out, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  const int count = static_cast<int>(SendMessageW(out, EM_GETLINECOUNT, 0, 0));
  if (count > kMaxPrintLines + 1) {
    const int cut = static_cast<int>(SendMessageW(out, EM_LINEINDEX, count - kMaxPrintLines - 1, 0));
    SendMessageW(out, EM_SETSEL, 0, cut);
    SendMessageW(out, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
    const int end = GetWindowTextLengthW(out);
    SendMessageW(out, EM_SETSEL, end, end);
  }
  SendMessageW(out, EM_SCROLLCARET, 0, 0);
}

int TFOya::ShowEngineText(const std::u16string& text, unsigned style) {
  return static_cast<int>(SendMessageW(window_, kMsgEngineText, style, reinterpret_cast<LPARAM>(&text)));
}

void TFOya::ShowError(const std::u16string& text) { ShowEngineText(text, kMbOk | kMbIconError); }

bool TFOya::AskAbort(const std::u16string& text) {
  return ShowEngineText(text, kMbYesNo | kMbIconWarning) != kIdNo;
}

void TFOya::SuspendDebugKey(bool suspend, int key) {
  // Only the run keys concern the library. It is told on the window's
  // thread, the one that started it; the pressing thread waits, so the
  // library stands aside before the key goes out and watches again after
  // it. (The window's own messages go on by themselves meanwhile.)
  if (!keyHook_.CanSuspend() || key <= 0) return;
  if (std::find(debugKeys_.begin(), debugKeys_.end(), key) == debugKeys_.end()) return;
  SendMessageW(window_, kMsgSuspendKey, suspend ? 1 : 0, key);
}

void TFOya::RunEnded(lang::RunResult) { PostMessageW(window_, kMsgRunEnded, 0, 0); }

}  // namespace orba::kestrel
