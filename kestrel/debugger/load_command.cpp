/*
 * Turns a load command into a script path and a parameter list. ParseLoadCommand makes sure the
 * text names an .OBX file through WithObxExtension. It then cuts the path just after the first
 * ".OBX", strips quotes, resolves "./" and "../" against the program folder with ParentFolder, and
 * hands the rest of the text to SplitParameters. FileNameOf and TabCaption derive display names
 * from a path.
 */
#include "kestrel/debugger/load_command.h"

#include "engine/common/string_helpers.h"

namespace orba::kestrel {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

// ChangeFileExt: the extension is what follows the last "." of the last
// path part.
std::u16string WithObxExtension(std::u16string_view command) {
  size_t dot = std::u16string_view::npos;
  // Scans backward, and a separator or drive colon ends the last path part, so in "C:\W.x\a" no
  // dot is found and the result is "C:\W.x\a.OBX".
  for (size_t i = command.size(); i-- > 0;) {
    if (IsSeparator(command[i]) || command[i] == u':') break;
    if (command[i] == u'.') {
      dot = i;
      break;
    }
  }
  // substr with npos keeps the whole text, so a name without an extension simply gains ".OBX";
  // "C:\W\a.txt" gives "C:\W\a.OBX".
  return std::u16string(command.substr(0, dot)) + u".OBX";
}

namespace {

// The folder above `folder` (which ends with a separator), with its own
// trailing separator.
std::u16string ParentFolder(std::u16string_view folder) {
  // Trailing separators are dropped first so that "C:\W\X\" yields "C:\W\" rather than itself;
  // when no separator is left, the folder comes back unchanged.
  std::u16string_view f = folder;
  while (!f.empty() && IsSeparator(f.back())) f.remove_suffix(1);
  size_t cut = f.find_last_of(u"\\/");
  return cut == std::u16string_view::npos ? std::u16string(folder) : std::u16string(f.substr(0, cut + 1));
}

bool IsRestartPiece(std::u16string_view piece) {
  // At least one character must follow "-r" or "-R", which also keeps digits[0] in range below.
  if (piece.size() < 3 || piece[0] != u'-' || (piece[1] != u'r' && piece[1] != u'R')) return false;
  std::u16string_view digits = piece.substr(2);
  if (digits[0] == u'-' || digits[0] == u'+') digits.remove_prefix(1);
  if (digits.empty()) return false;
  for (char16_t c : digits)
    if (c < u'0' || c > u'9') return false;
  return true;
}

}  // namespace

std::vector<std::u16string> SplitParameters(std::u16string_view text) {
  std::vector<std::u16string> pieces;
  std::u16string piece;
  bool quoted = false, any = false;
  auto finish = [&] {
    // A quote sets `any`, but an empty piece such as "" is still dropped, and so is a restart
    // piece like "-r3" or "-R+2".
    if (any && !piece.empty() && !IsRestartPiece(piece)) pieces.push_back(piece);
    piece.clear();
    any = false;
  };
  for (char16_t c : TrimBlanksView(text)) {
    if (c == u'"') {
      // Quote marks only toggle the blank-splitting mode and are never copied, so `a "b c"` yields
      // "a" and "b c".
      quoted = !quoted;
      any = true;
    } else if (!quoted && IsBlank(c)) {
      finish();
    } else {
      piece += c;
      any = true;
    }
  }
  finish();
  return pieces;
}

LoadCommand ParseLoadCommand(std::u16string_view command, std::u16string_view programFolder) {
  std::u16string text(command);
  // The test ignores case, and the extension is added only when ".OBX" appears nowhere in the
  // command.
  if (UpperCase(text).find(u".OBX") == std::u16string::npos) text = WithObxExtension(TrimBlanksView(text));
  const size_t obx = UpperCase(text).find(u".OBX");
  // The path keeps ".OBX" plus one more character, so a closing quote stays with it. For
  // `"C:\W\A.OBX" b`, obx is 7 and end is 12, giving the path C:\W\A.OBX and the parameters ["b"].
  // min covers a command that ends right at ".OBX".
  const size_t end = std::min(text.size(), obx + 5);
  LoadCommand result;
  std::u16string path = TrimBlanks(std::u16string_view(text).substr(0, end));
  // A quoted path ("C:\My Scripts\a.obx" b) loses its quotes.
  if (!path.empty() && path.front() == u'"') path.erase(0, 1);
  if (!path.empty() && path.back() == u'"') path.pop_back();
  path = TrimBlanks(path);
  // programFolder is expected to end with a separator, so ".\a.OBX" becomes programFolder followed
  // by "a.OBX".
  if (path.starts_with(u".\\") || path.starts_with(u"./")) {
    path = std::u16string(programFolder) + path.substr(2);
  } else if (path.starts_with(u"..\\") || path.starts_with(u"../")) {
    path = ParentFolder(programFolder) + path.substr(3);
  }
  result.path = std::move(path);
  // The remainder is passed untrimmed, because SplitParameters trims it itself.
  result.parameters = SplitParameters(std::u16string_view(text).substr(end));
  return result;
}

std::u16string FileNameOf(std::u16string_view path) {
  size_t cut = path.find_last_of(u"\\/");
  return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

std::u16string TabCaption(std::u16string_view path) {
  std::u16string name = FileNameOf(path);
  // Only a final four-character ".OBX", in any case, is cut, so "C:\W\A.obx" gives "A".
  if (name.size() >= 4 && UpperCase(std::u16string_view(name).substr(name.size() - 4)) == u".OBX")
    name.resize(name.size() - 4);
  return name;
}

}  // namespace orba::kestrel
