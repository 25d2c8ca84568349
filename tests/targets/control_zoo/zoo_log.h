// The event log of ControlZoo: one line per notification, appended to the
// file named on the command line and written through at once, so a test that
// polls the file sees every line as soon as the event happened.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zoo {

void OpenLog(const std::wstring& path);
// Closes the log file (a test that hosted the windows in its own process).
void CloseLog();
// Writes `line` (without line end) as UTF-8 followed by "\n".
void LogLine(std::wstring_view line);

// A text value in log form: in double quotes, with \ " CR LF escaped as
// \\ \" \r \n, so a value never spans lines and never ends a field early.
std::wstring Quote(std::wstring_view text);
std::wstring Hex(uint64_t value);
std::wstring Num(int64_t value);

}  // namespace zoo
