// The platform layer: the few operating-system services the language core
// and the portable built-ins need. Two implementations: win32/ and posix/.
// Nothing outside engine/platform includes <windows.h> or POSIX headers for
// these services.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orba::platform {

// ---- Files -------------------------------------------------------------
// Paths are UTF-16 in the system's own form. The POSIX implementation also
// accepts "\" as a separator and, where the exact name is missing, looks a
// name up without regard to case, so that scripts written for Windows
// (which upper-case their CALL names) find their files on Linux too.

struct FileError {
  bool notFound = false;   // the file (or a folder on its way) does not exist
  std::u16string text;     // system error text, for messages
};

bool FileExists(std::u16string_view path);
bool DirectoryExists(std::u16string_view path);
// Last-modification time as seconds since 1970-01-01 UTC; 0 when unknown.
double FileModifiedTime(std::u16string_view path);
// Reads the whole file. Opens with shared read and write access.
bool ReadWholeFile(std::u16string_view path, std::string& bytes, FileError* error = nullptr);
// Replaces the file with `bytes`. With `exclusive`, nobody else may open it
// while it is written.
bool WriteWholeFile(std::u16string_view path, std::string_view bytes, bool exclusive = false,
                    FileError* error = nullptr);
// Replaces the file with `bytes` the safe way: they go to a new file in the
// same folder, which then takes the old file's place, so a failed write
// leaves the old file as it was (a symbolic link keeps pointing at its
// target, which gets the new contents). Falls back to writing in place only
// when no file can be made beside the target or the target cannot be
// replaced while another program holds it open.
bool ReplaceWholeFile(std::u16string_view path, std::string_view bytes, bool exclusive = false,
                      FileError* error = nullptr);
bool RemoveFile(std::u16string_view path);
bool CopyFileTo(std::u16string_view from, std::u16string_view to);
bool CreateDirectories(std::u16string_view path);

// The path form the system would open for `path` (POSIX: "\" turned into
// "/" and names matched without case where needed). Windows: unchanged.
std::u16string NativePath(std::u16string_view path);

// ---- Folders -----------------------------------------------------------
std::u16string CurrentDirectory();     // no trailing separator
std::u16string TempFolder();           // no trailing separator
std::u16string AppDataFolder();        // per-user application data (Linux: XDG config home)
std::u16string ProgramPath();          // full path of the running executable
std::u16string WindowsFolder();        // Linux: "" (no such folder)
std::u16string SystemFolder();         // Linux: ""
// Separator the system uses in the paths above ('\\' or '/').
char16_t PathSeparator();
// True where file names compare without regard to case.
bool FileNamesIgnoreCase();

// ---- Text and code pages -----------------------------------------------
// The system ANSI code page (Windows: CP_ACP; Linux: 1252, or 932 when the
// message language is Japanese).
int AnsiCodePage();
std::u16string AnsiToUtf16(std::string_view bytes);
// Converts to the ANSI code page; returns false when some character has no
// exact form there (the output then holds a best-effort conversion).
bool Utf16ToAnsi(std::u16string_view text, std::string& bytes);

// ---- Language ------------------------------------------------------------
// Windows: primary language of the system default language is Japanese.
// Linux: LC_ALL, LC_MESSAGES or LANG (the first set one) begins with "ja".
bool SystemLanguageIsJapanese();

// ---- Shell and dialogs ---------------------------------------------------
// Reads a shell-link (.lnk) file: its target path and its arguments. False
// when `path` is no readable link (POSIX has none).
bool ReadShellLink(std::u16string_view path, std::u16string& target, std::u16string& arguments);
// A message box with the Windows style bits (MB_OKCANCEL, MB_DEFBUTTON2,
// MB_ICONERROR ...); returns the button code (IDOK = 1, IDCANCEL = 2, ...).
// `owner` is the owning window or null. POSIX has no dialog: the caption and
// text go to standard error and the default button of `style` is returned.
int ShowMessageBox(void* owner, std::u16string_view text, std::u16string_view caption, unsigned style);

// ---- Process -----------------------------------------------------------
// The program's arguments as UTF-16 (Windows: from the wide command line,
// so no character is lost to the ANSI code page), argv[0] included.
std::vector<std::u16string> CommandLineArguments(int argc, char** argv);
// Writes UTF-8 bytes to standard output / standard error unchanged (no
// newline translation), so redirected output is the same on both builds.
void WriteStdout(std::string_view utf8);
void WriteStderr(std::string_view utf8);

// ---- Time and waiting ------------------------------------------------------
uint64_t TickCountMs();               // monotonic milliseconds
void SleepMs(int milliseconds);
// One round of processing the calling thread's pending window messages
// (Windows; none on POSIX), then the thread's message-round hook.
void ProcessPendingMessages();
// A function run at the end of each ProcessPendingMessages on the thread
// that set it, so that events coming another way than as window messages
// (the browser's, over its socket) are delivered where window messages are.
// Null removes it.
using MessageRoundHook = void (*)();
void SetMessageRoundHook(MessageRoundHook hook);

}  // namespace orba::platform
