// Folders of the system and the rules that turn the file names scripts use
// into full paths. Scripts speak Windows (".\", "..\", "\"); the rules take
// "\" and "/" alike everywhere and build paths the platform layer opens.
#pragma once

#include <string>
#include <string_view>

namespace orba {

// How the rules spell the paths they build.
struct PathStyle {
  char16_t separator = u'\\';
  // Where file names ignore case the current directory is used in upper
  // case (as the Windows program always did); elsewhere that would name
  // another folder, so it is kept as it is.
  bool upperCurrentDirectory = true;
};
// The style of the running system.
PathStyle SystemPathStyle();

// The per-user application-data folder (Linux: the XDG config folder),
// with the separator and "ORBA" appended when asked. No trailing separator.
std::u16string SettingsFolder(bool withSubfolder = true);
// The current directory and the system temporary folder, no trailing
// separator.
std::u16string CurrentDirectory();
std::u16string TempFolder();

// A name relative to the current directory becomes a full path: a bare
// file name gets "<current directory>\" in front, ".\" and "./" stand for
// the current directory, "..\" and "../" for its parent. Other names
// (absolute, or with a folder of their own) stay as they are.
std::u16string ResolvePath(std::u16string_view name);
std::u16string ResolvePath(std::u16string_view name, std::u16string_view currentDirectory, PathStyle style);

// The file an include (CALL) names, relative to the folder of the including
// file: ".OBX" is added when the name has no such extension (before the
// argument list "(...)" when there is one); then a bare name, ".\" and
// "..\" are taken relative to `baseFolder`. Without a base folder
// ResolvePath applies. The argument list stays at the end of the result.
std::u16string ResolveIncludePath(std::u16string_view name, std::u16string_view baseFolder);
std::u16string ResolveIncludePath(std::u16string_view name, std::u16string_view baseFolder,
                                  std::u16string_view currentDirectory, PathStyle style);

// For a shell-link file (".LNK") replaces `path` by the link's target and
// returns " <arguments>" when the link has arguments, else "". Any other
// path stays as it is.
std::u16string ResolveShortcut(std::u16string& path);

}  // namespace orba
