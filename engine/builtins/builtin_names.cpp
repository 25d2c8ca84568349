/*
 * Holds the built-in names in code order and turns an upper-case name into its code through a hash
 * index that is built on the first lookup and only read after that.
 */
#include "engine/builtins/builtin_names.h"

#include <string>
#include <unordered_map>

namespace orba::builtins {

// A name's index here is its code, so inserting or moving a name changes the code of every name
// after it.
const std::array<std::u16string_view, kBuiltinCount> kBuiltinNames{
    u"INT", u"ABS", u"ZCUT", u"ROUND", u"SQRT", u"POWER", u"SIN", u"COS", u"TAN", u"EXP",
    u"LN", u"LOGN", u"GETID", u"EXEC", u"MSGBOX", u"CTRLWIN", u"SLEEP", u"SENDSTR", u"MMV", u"BTN",
    u"KBD", u"ACW", u"FUKIDASI", u"CLKITEM", u"DOSCMD", u"SCKEY", u"SOUND", u"INPUT", u"COPY", u"LENGTH",
    u"POS", u"GETSTR", u"CHKNUM", u"SETSLIDER", u"STATUS", u"GETALLWIN", u"GETTIME", u"LOGPRINT", u"VAL", u"FOPEN",
    u"FCLOSE", u"FGET", u"FPUT", u"SETCLEAR", u"FORMAT", u"STOPFORM", u"CHGMOJ", u"POFF", u"CHKBTN", u"SLCTBOX",
    u"MOUSEORG", u"TRIM", u"GETITEM", u"PEEKCOLOR", u"CHKIMG", u"SAVEIMG", u"KINDOFOS", u"CHR", u"ASC", u"GETKEYSTATE",
    u"RANDOM", u"LOCKHARD", u"GETDIR", u"GETOLEITEM", u"MUSCUR", u"GETCTLHND", u"IDTOHND", u"HNDTOID", u"TOKEN",
    u"CPUUSERATE", u"RESIZE", u"POSACC", u"SPEAK", u"RECOSTATE", u"DICTATE", u"BALLOON", u"CREATEFORM",
    u"GETFORMDATA", u"DELETEFILE", u"CREATEOLEOBJ", u"GETACTIVEOLEOBJ", u"LENGTHB", u"COPYB", u"POSB", u"SENSOR",
    u"POPUPMENU", u"ISUNICODE", u"FDELLINE", u"CEIL", u"ARCSIN", u"ARCCOS", u"ARCTAN", u"DROPFILE", u"STRCONV",
    u"IEGETDATA", u"IESETDATA", u"SETFORMDATA", u"IELINK", u"ENCODE", u"DECODE", u"OLEEVENT", u"REPLACE", u"ASCB",
    u"XLGETDATA", u"XLSETDATA", u"XLACTIVATE", u"XLSHEET", u"XLOPEN", u"XLCLOSE", u"VARTYPE", u"READINI",
    u"WRITEINI", u"DELETEINI", u"IEGETSRC", u"BETWEENSTR", u"EVAL", u"GETSLCTLST", u"CHRB", u"SHIFTARRAY",
    u"CALCARRAY", u"SAFEARRAY", u"POWERSHELL", u"SET8087CW", u"SETHOTKEY", u"GETSLIDER", u"SPLIT", u"JOIN",
    u"SLICE", u"QSORT", u"IESETSRC", u"MONITOR", u"CTRLTRD", u"LOCKHARDEX", u"LENGTHS", u"IEGETFRAME",
};

int BuiltinCode(std::u16string_view upperName) {
  // The index is built once, on the first call, by a function-local static, which is initialized
  // only once even when threads race. The map is never freed, and its keys view the array's
  // literals, which live for the whole program. A name listed twice keeps its first code, because
  // emplace does not overwrite.
  static const auto* index = [] {
    auto* map = new std::unordered_map<std::u16string_view, int>();
    for (int code = 0; code < kBuiltinCount; ++code) map->emplace(kBuiltinNames[static_cast<size_t>(code)], code);
    return map;
  }();
  // The match is exact, so a lower-case "int" gives -1.
  const auto it = index->find(upperName);
  return it == index->end() ? -1 : it->second;
}

}  // namespace orba::builtins
