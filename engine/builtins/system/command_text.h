// The texts of DOSCMD and POWERSHELL, as pure functions: the command line
// each builds from the script's command, and the output text each makes of
// the bytes the program wrote.
#pragma once

#include <string>
#include <string_view>

namespace orba::builtins::system {

// DOSCMD's flags (the option argument).
inline constexpr int kDosUnicode = 1;   // cmd writes UTF-16 (CMD /U)
inline constexpr int kDosExitCode = 2;  // the result is the exit code

// The command text DOSCMD gives cmd: trimmed, its lines (cut at line ends)
// trimmed, empty ones dropped, joined with " & "; enclosed in double quotes
// when it holds a blank or "(", unless it begins with two double quotes.
std::u16string DosCommandText(std::u16string_view command);
// The whole command line: the system's cmd.exe (`cmdPath`), "/U/C" or "/C",
// and the command text.
std::u16string DosCommandLine(std::u16string_view cmdPath, std::u16string_view command, int option);
// The output text: UTF-16 when `unicode`, else bytes of `codePage`; every
// NUL becomes a blank.
std::u16string DosOutputText(std::string_view bytes, bool unicode, int codePage);

// POWERSHELL's flags (the option argument).
inline constexpr int kPowerShellAsWritten = 1;  // the command goes as it is written
inline constexpr int kPowerShellUtf8 = 2;       // the output comes in UTF-8
// What is put before the command when UTF-8 output is asked for.
inline constexpr std::u16string_view kPowerShellUtf8Prefix = u"[Console]::OutputEncoding=[Text.Encoding]::UTF8;";

// The arguments after the program's name: "-EncodedCommand " and the
// Base64 of the command's UTF-16LE bytes, or with kPowerShellAsWritten the
// command itself. `capturing`: the output is read (the UTF-8 prefix only
// matters then).
std::u16string PowerShellArguments(std::u16string_view command, int option, bool capturing);
// The output text: UTF-8 when the bytes are valid UTF-8, else the ANSI code
// page; NUL as blank, the UTF-8 prefix removed (option 2), lone LF as CR LF,
// no leading byte-order mark.
std::u16string PowerShellOutputText(std::string_view bytes, int option);

// Standard Base64 with "=" padding.
std::u16string Base64(std::string_view bytes);

}  // namespace orba::builtins::system
