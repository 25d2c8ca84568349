/*
 * Turns file names given by scripts into full paths under a PathStyle (separator and case rule),
 * and gives the settings folder and shortcut targets. ResolvePath and ResolveIncludePath share one
 * rule: a bare name is joined to a folder, "./" is joined after its prefix is dropped, "../" is
 * applied to the folder's parent, and any other name with a separator is kept unchanged. Include
 * names also gain ".OBX" and keep a trailing argument list. The overloads without a style use the
 * platform's current directory and style.
 */
#include "engine/common/paths.h"

#include "engine/common/string_helpers.h"
#include "engine/platform/platform.h"

namespace orba {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool HasSeparator(std::u16string_view name) { return name.find_first_of(u"\\/") != std::u16string_view::npos; }

bool StartsWithDotSeparator(std::u16string_view name) {
  return name.size() >= 2 && name[0] == u'.' && IsSeparator(name[1]);
}

bool StartsWithDotDotSeparator(std::u16string_view name) {
  return name.size() >= 3 && name[0] == u'.' && name[1] == u'.' && IsSeparator(name[2]);
}

// "C:x" names a file relative to drive C's own current folder: putting
// another folder in front of it would make nonsense.
bool IsDriveRelative(std::u16string_view name, PathStyle style) {
  // Only a backslash style has drive letters.
  return style.separator == u'\\' && name.size() >= 2 && name[1] == u':' &&
         ((name[0] >= u'A' && name[0] <= u'Z') || (name[0] >= u'a' && name[0] <= u'z'));
}

bool EndsWithIgnoreCase(std::u16string_view text, std::u16string_view tail) {
  return text.size() >= tail.size() && EqualsIgnoreCase(text.substr(text.size() - tail.size()), tail);
}

// A folder without its trailing separator, except a root ("C:\", "/").
std::u16string_view WithoutTrailingSeparator(std::u16string_view folder) {
  // "C:\dir\\" becomes "C:\dir", while "C:\" and "/" stay as they are.
  while (folder.size() > 1 && IsSeparator(folder.back()) && !(folder.size() == 3 && folder[1] == u':'))
    folder.remove_suffix(1);
  return folder;
}

std::u16string Join(std::u16string_view folder, std::u16string_view rest, char16_t separator) {
  if (folder.empty()) return std::u16string(rest);
  std::u16string out(folder);
  // A separator is added only when the folder does not already end with one.
  if (!IsSeparator(out.back())) out.push_back(separator);
  out.append(rest);
  return out;
}

// The folder up to and including its last separator.
std::u16string_view Parent(std::u16string_view folder) {
  // "C:\a\b\" gives "C:\a\"; a root gives itself ("C:\" gives "C:\"); a name without separators
  // gives "".
  folder = WithoutTrailingSeparator(folder);
  const size_t last = folder.find_last_of(u"\\/");
  return last == std::u16string_view::npos ? std::u16string_view{} : folder.substr(0, last + 1);
}

void UseSeparator(std::u16string& path, char16_t separator) {
  for (char16_t& c : path)
    if (IsSeparator(c)) c = separator;
}

// Index of the "(" that opens the argument list closing the name, or npos:
// the name must end with ")", and its partner is found scanning back,
// outside string literals. Folder names with brackets stay part of the path.
size_t ArgumentListStart(std::u16string_view name) {
  // For `lib(1, ")")` the scan skips the quoted ")" and returns the index of "(" after "lib";
  // "dir(x)\file" does not end with ")" and gives npos.
  if (name.empty() || name.back() != u')') return std::u16string_view::npos;
  bool inString = false;
  int depth = 0;
  for (size_t i = name.size(); i-- > 0;) {
    const char16_t c = name[i];
    if (c == u'"') inString = !inString;
    else if (inString) continue;
    else if (c == u')') ++depth;
    else if (c == u'(' && --depth == 0) return i;
  }
  return std::u16string_view::npos;
}

}  // namespace

PathStyle SystemPathStyle() {
  return PathStyle{platform::PathSeparator(), platform::FileNamesIgnoreCase()};
}

std::u16string SettingsFolder(bool withSubfolder) {
  std::u16string folder = platform::AppDataFolder();
  if (folder.empty()) folder = platform::TempFolder();  // no profile at all: still somewhere writable
  // The "ORBA" subfolder is joined with the platform separator.
  return withSubfolder ? Join(folder, u"ORBA", platform::PathSeparator()) : folder;
}

std::u16string CurrentDirectory() { return platform::CurrentDirectory(); }

std::u16string TempFolder() { return platform::TempFolder(); }

std::u16string ResolvePath(std::u16string_view name, std::u16string_view currentDirectory, PathStyle style) {
  // With upperCurrentDirectory the folder is upper-cased before joining.
  std::u16string current(WithoutTrailingSeparator(currentDirectory));
  if (style.upperCurrentDirectory) current = UpperCase(current);
  std::u16string out;
  if (!HasSeparator(name)) {
    // "a.txt" with current "C:\work" gives "C:\work\a.txt"; "C:a.txt" is kept as written.
    out = IsDriveRelative(name, style) ? std::u16string(name) : Join(current, name, style.separator);
  } else if (StartsWithDotSeparator(name)) {
    out = Join(current, name.substr(2), style.separator);
  } else if (StartsWithDotDotSeparator(name)) {
    // "..\x" with current "C:\work\sub" gives "C:\work\x"; only one leading "../" is applied, any
    // further one stays in the result.
    out = std::u16string(Parent(current)) + std::u16string(name.substr(3));
  } else {
    out = name;
  }
  // Where "/" separates, a "\" of a Windows-minded script does too.
  if (style.separator == u'/') UseSeparator(out, u'/');
  return out;
}

std::u16string ResolvePath(std::u16string_view name) {
  return ResolvePath(name, platform::CurrentDirectory(), SystemPathStyle());
}

std::u16string ResolveIncludePath(std::u16string_view name, std::u16string_view baseFolder,
                                  std::u16string_view currentDirectory, PathStyle style) {
  // " lib (1) " splits into path "lib", gap " " and arguments "(1)", giving e.g. "C:\work\lib.OBX
  // (1)".
  name = TrimBlanksView(name);
  const size_t open = ArgumentListStart(name);
  const std::u16string_view arguments = open == std::u16string_view::npos ? std::u16string_view{} : name.substr(open);
  const std::u16string_view beforeArguments = name.substr(0, name.size() - arguments.size());
  const std::u16string_view pathPart = TrimBlanksView(beforeArguments);
  const std::u16string_view gap = beforeArguments.substr(pathPart.size());  // blanks before "("

  std::u16string file(pathPart);
  // The extension is added unless already present in any case.
  if (!EndsWithIgnoreCase(file, u".OBX")) file += u".OBX";

  std::u16string out;
  // Without a base folder the name resolves like any script file name against the current
  // directory.
  if (baseFolder.empty()) {
    out = ResolvePath(file, currentDirectory, style);
  } else {
    // Both separators are normalised first, so the tests below need only the style's separator;
    // the base folder is not upper-cased.
    UseSeparator(file, style.separator);
    if (file.find(style.separator) == std::u16string::npos) {
      out = IsDriveRelative(file, style) ? file : Join(WithoutTrailingSeparator(baseFolder), file, style.separator);
    } else if (StartsWithDotSeparator(file)) {
      out = Join(WithoutTrailingSeparator(baseFolder), std::u16string_view(file).substr(2), style.separator);
    } else if (StartsWithDotDotSeparator(file)) {
      out = std::u16string(Parent(baseFolder)) + file.substr(3);
    } else {
      out = file;
    }
    if (style.separator == u'/') UseSeparator(out, u'/');
  }
  out.append(gap);
  out.append(arguments);
  return out;
}

std::u16string ResolveIncludePath(std::u16string_view name, std::u16string_view baseFolder) {
  return ResolveIncludePath(name, baseFolder, platform::CurrentDirectory(), SystemPathStyle());
}

std::u16string ResolveShortcut(std::u16string& path) {
  // Only ".LNK" names are read; on success `path` becomes the target and the result is the
  // arguments with a leading space, or "" when there are none or the link cannot be read.
  if (!EndsWithIgnoreCase(path, u".LNK")) return {};
  std::u16string target, arguments;
  if (!platform::ReadShellLink(path, target, arguments)) return {};
  path = target;
  return arguments.empty() ? std::u16string{} : u" " + arguments;
}

}  // namespace orba
