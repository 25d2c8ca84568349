// ControlZoo's command line:
//   ControlZoo.exe <log file> [/delay=<ms>] [/showdelay=<ms>] [/hidden]
//                  [/title=<text>] [/nosecond] [/exitafter=<ms>] [/exitcode=<n>]
// /delay       creates the windows only after <ms> (the program pumps
//              messages meanwhile, so it counts as idle)
// /showdelay   creates the main window hidden and shows it after <ms>
// /hidden      creates the main window hidden and leaves it so
// /title       main window title (default "ControlZoo Main"); the second
//              window and the MDI child are then "<text> - Second" and
//              "<text> - Child" (default "ControlZoo Second", "ControlZoo Child")
// /nosecond    no second window (and so no MDI child)
// /exitafter   ends the program after <ms>, with the /exitcode (default 0)
#pragma once

#include <string>

namespace zoo {

struct Options {
  std::wstring logPath;
  int delayMs = 0;
  int showDelayMs = 0;
  bool hidden = false;
  std::wstring mainTitle = L"ControlZoo Main";
  std::wstring secondTitle = L"ControlZoo Second";
  std::wstring childTitle = L"ControlZoo Child";
  bool second = true;
  int exitAfterMs = -1;
  int exitCode = 0;
};

Options ParseOptions(int argc, wchar_t** argv);

}  // namespace zoo
