// The debugger's load command: a script path, optionally followed by the
// script's parameters ("C:\W\A.OBX a "b c""). It comes from Kestrel's
// command line, the open dialog, a dropped file or link, and is kept so the
// change watch can open the script again the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orba::kestrel {

struct LoadCommand {
  std::u16string path;                    // the script, as named (not yet checked)
  std::vector<std::u16string> parameters;  // PARAM_STR of the runs
};

// Takes a load command apart. A command without ".OBX" gets that extension
// (in place of its own); the path is the command up to ".OBX" and the one
// character after it, trimmed (double quotes round it removed). A path
// beginning ".\" or "./" is taken in `programFolder` (with its trailing
// separator), "..\" or "../" in its parent. The rest are the parameters:
// split at blanks outside double quotes, quotes removed, and "-r<n>"
// pieces (a restart count) dropped.
LoadCommand ParseLoadCommand(std::u16string_view command, std::u16string_view programFolder);

// The path with its extension (after the last "." of its last part)
// replaced by ".OBX", or ".OBX" added when it has none.
std::u16string WithObxExtension(std::u16string_view path);

// The parameter part alone (after the path), split as above.
std::vector<std::u16string> SplitParameters(std::u16string_view text);

// A file's name without its folder; TabCaption also drops ".OBX" (any case).
std::u16string FileNameOf(std::u16string_view path);
std::u16string TabCaption(std::u16string_view path);

}  // namespace orba::kestrel
