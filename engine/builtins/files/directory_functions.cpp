// DELETEFILE and GETDIR.
#include <algorithm>

#include "engine/builtins/arrays/array_reference.h"
#include "engine/builtins/arrays/natural_order.h"
#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/files/files.h"
#include "engine/builtins/files/wildcard.h"
#include "engine/common/message_language.h"
#include "engine/common/string_helpers.h"
#include "engine/lang/data/variable_store.h"
#include "engine/platform/directory.h"

namespace orba::builtins {
namespace {

using lang::Value;

// Splits "folder\pattern" at its last separator; the folder keeps the
// separator ("" when the pattern has none: the current directory).
void SplitFolder(std::u16string_view path, std::u16string& folder, std::u16string& name) {
  // Both separators count. "C:\data\*.txt" gives folder "C:\data\" and name "*.txt"; "*.txt" alone
  // gives an empty folder.
  const size_t slash = path.find_last_of(u"\\/");
  if (slash == std::u16string_view::npos) {
    folder.clear();
    name = std::u16string(path);
  } else {
    folder = std::u16string(path.substr(0, slash + 1));
    name = std::u16string(path.substr(slash + 1));
  }
}

// ---- DELETEFILE -----------------------------------------------------------------------------------

void DeleteFiles(BuiltinCall& call) {
  // Only the single pattern argument is accepted.
  if (call.args.Count() > 1) {
    call.Error(Msg(u"引数の数が多すぎます", u"Too many argument"));
    return;
  }
  std::u16string folder, pattern;
  SplitFolder(TrimBlanks(call.args.Text(0)), folder, pattern);
  bool deleted = false;
  std::vector<platform::DirectoryEntry> entries;
  // An empty name part, as in "C:\data\", deletes nothing. A folder that cannot be listed also
  // gives false.
  if (!pattern.empty() && platform::ListDirectory(folder, entries)) {
    for (const platform::DirectoryEntry& entry : entries) {
      if (entry.isDirectory || !MatchesWildcard(entry.name, pattern)) continue;
      // Folders are skipped. The result turns true once any matching file is removed, even if
      // removing others fails.
      if (platform::RemoveFile(folder + entry.name)) deleted = true;
    }
  }
  call.result = Value::Boolean(deleted);
}

// ---- GETDIR ---------------------------------------------------------------------------------------------

constexpr int kOrderBySize = 1, kOrderByCreation = 2, kOrderByWrite = 3, kOrderByAccess = 4;

// Unknown orders give every entry key 0, but the caller only sorts with orders 1 to 4.
double SortKey(const platform::DirectoryEntry& entry, int order) {
  switch (order) {
    case kOrderBySize: return static_cast<double>(entry.size);
    case kOrderByCreation: return entry.created;
    case kOrderByWrite: return entry.modified;
    case kOrderByAccess: return entry.accessed;
    default: return 0;
  }
}

void GetDirectory(BuiltinCall& call) {
  const std::u16string resultArray = call.ListArray(u"GETDIR_FILES");
  lang::VariableStore& store = call.context.store;
  // The list array is emptied and the result set to 0 before any check, so an empty folder
  // argument or an unlistable folder returns 0 with an empty list.
  store.ResetArray(resultArray, call.context.frame);
  call.result = Value::Int32(0);
  std::u16string folder = ReplaceAll(call.args.Text(0), u"/", u"\\");
  if (folder.empty()) return;
  std::u16string pattern = ReplaceAll(call.args.Text(1), u"/", u"\\");
  const bool hiddenToo = call.args.Integer(2) != 0;
  const int order = static_cast<int>(call.args.Integer(3));
  // A trailing backslash lets the pattern's own folder part and the entry names be appended
  // directly.
  if (folder.back() != u'\\') folder += u'\\';

  // "\" lists folders (matched against what follows it); anything else
  // lists files. A pattern with a folder part of its own looks there.
  bool folders = false;
  // Example: pattern "\sub\a*" lists folders, looks in folder + "sub\" and keeps names matching
  // "a*". Pattern "\" alone lists every folder.
  if (!pattern.empty() && pattern.front() == u'\\') {
    folders = true;
    pattern.erase(0, 1);
  }
  std::u16string subfolder, namePattern;
  SplitFolder(pattern, subfolder, namePattern);
  if (namePattern.empty()) namePattern = u"*";
  folder += subfolder;

  std::vector<platform::DirectoryEntry> entries;
  if (!platform::ListDirectory(folder, entries)) return;
  // One pass keeps entries of the wanted kind (files or folders), drops hidden ones unless asked
  // for, and drops names that miss the pattern.
  std::erase_if(entries, [&](const platform::DirectoryEntry& e) {
    return e.isDirectory != folders || (e.hidden && !hiddenToo) || !MatchesWildcard(e.name, namePattern);
  });
  // Natural name order first. The later stable_sort keeps that order among ties, so files of equal
  // size stay in name order.
  std::sort(entries.begin(), entries.end(), [](const platform::DirectoryEntry& a, const platform::DirectoryEntry& b) {
    return CompareNatural(a.name, b.name) < 0;
  });
  if (order >= kOrderBySize && order <= kOrderByAccess) {
    std::stable_sort(entries.begin(), entries.end(),
                     [order](const platform::DirectoryEntry& a, const platform::DirectoryEntry& b) {
                       return SortKey(a, order) < SortKey(b, order);
                     });
  }
  for (const platform::DirectoryEntry& entry : entries)
    store.AppendToArray(resultArray, Value::String(entry.name), call.context.frame);
  // The result is the number of names appended to the list array.
  call.result = IntegerValue(static_cast<int64_t>(entries.size()));
}

}  // namespace

void RegisterDirectoryFunctions(BuiltinRegistry& registry) {
  registry.Register(BuiltinCode(u"DELETEFILE"), DeleteFiles);
  registry.Register(BuiltinCode(u"GETDIR"), GetDirectory);
}

}  // namespace orba::builtins
