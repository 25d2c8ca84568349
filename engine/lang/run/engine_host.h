// What the engine needs from the program around it: where PRINT output and
// error messages go, the questions it asks, and the debugger's statement
// hook. The command-line interpreter writes to standard output and error;
// the debugger shows windows.
//
// PrintLine, ShowError and AskAbort may come from a script thread (THREAD)
// as well as from the thread that runs the script; the engine makes them one
// at a time. StatementHook and Idle come from the script's own thread only;
// SuspendDebugKey from whichever script thread presses a key.
#pragma once

#include <cstdint>
#include <string>

#include "engine/lang/load/script_loader.h"

namespace orba::lang {

class EngineHost : public LoaderHost {
 public:
  // A PRINT line (already written to the log by the engine).
  virtual void PrintLine(const std::u16string& text) = 0;
  // The message that ends a run: the message, CR, the location text.
  virtual void ShowError(const std::u16string& text) = 0;
  // ReportErrorAskAbort: the message and "Do you want to abort?". True
  // aborts the run. Default: abort (nobody is there to answer).
  virtual bool AskAbort(const std::u16string& text) { return true; }
  // Whether StatementHook is wanted before every statement (a debugger).
  virtual bool WantsStatementHook() const { return false; }
  // The debugger's hook: header index of the running function, position
  // entry "<file>,<line>", force (an error shows its line) and leaving (the
  // function body ended). Returns true when the variable views should be
  // refreshed.
  virtual bool StatementHook(size_t header, const std::u16string& position, bool force, bool leaving) {
    return false;
  }
  // Called about every 10 ms while a script runs on the main thread, so the
  // program's windows stay responsive.
  virtual void Idle() {}
  // The script asked to be run again once this run has ended (POFF with
  // P_ORBA_REEXEC): the debugger starts it again, the command-line
  // interpreter runs it once more.
  virtual void RequestRerun() {}
  // Around each real key the script presses itself (KBD, SCKEY, ...), on
  // the pressing script thread: a debugger's keyboard hook stands aside
  // for `key` (suspend) and watches it again afterwards (resume).
  virtual void SuspendDebugKey(bool suspend, int key) {}
  // The debugger's own main window and STOP window (window handles; 0
  // where there are none): window searches leave them out, and GETID's
  // special titles name them.
  virtual uintptr_t DebuggerWindow() const { return 0; }
  virtual uintptr_t StopWindow() const { return 0; }
};

}  // namespace orba::lang
