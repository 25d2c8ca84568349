// EXEC: starts a program and hands back its window's ID, or waits for its
// end and hands back its exit code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/automation/automation_state.h"

namespace orba::automation {

struct ExecArgs {
  std::u16string commandLine;
  bool sync = false;           // wait for the end and return the exit code
  int64_t x = -1, y = -1;      // position of the window unless both are -1
  int64_t width = 0, height = 0;  // size of the window when both are positive
};

// Without `sync`: the ID of the started program's window (-1 when it shows
// none in time). With `sync`: its exit code. -1 when it cannot be started.
int64_t Exec(AutomationState& state, int threadNumber, const ExecArgs& args);

// How EXEC reads its command line (exposed for tests):
// the folder the program starts in: the command line cut before its last
// ".", that text's folder part without double quotes ("" when none);
std::u16string ExecWorkingFolder(std::u16string_view commandLine);
// the program's name: the file name of that cut text, without quotes and
// extension, upper-cased and cut at the first blank;
std::u16string ExecProgramName(std::u16string_view commandLine);
// the command line's extension, upper-cased, at most four characters (".CPL").
std::u16string ExecExtension(std::u16string_view commandLine);

}  // namespace orba::automation
