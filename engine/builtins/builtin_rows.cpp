/*
 * Holds one row per built-in in code order. Each row has the upper-case name, the family, the
 * least number of arguments the built-in needs (SLEEP's 0 lets it be called with none), and four
 * letters. For each position, the letter sets how the argument is passed and what text the type
 * check accepts. PassingAt and TextRuleAt each read one letter, BuiltinCode maps a name to its
 * row's index, and IsPortableFamily picks the families not limited to Windows.
 */
#include "engine/builtins/builtin_rows.h"

#include <string>
#include <unordered_map>

namespace orba::builtins {

namespace {
using F = BuiltinFamilyKind;
}  // namespace

// In code order: a row's position is the built-in's code.
const std::array<BuiltinRow, kBuiltinCount> kBuiltinRows{{
    {u"INT",             F::kNumeric, 1, "nnnn"},
    {u"ABS",             F::kNumeric, 1, "nnnn"},
    {u"ZCUT",            F::kNumeric, 1, "nnnn"},
    {u"ROUND",           F::kNumeric, 1, "nnnn"},
    {u"SQRT",            F::kNumeric, 1, "nnnn"},
    {u"POWER",           F::kNumeric, 1, "nnnn"},
    {u"SIN",             F::kNumeric, 1, "nnnn"},
    {u"COS",             F::kNumeric, 1, "nnnn"},
    {u"TAN",             F::kNumeric, 1, "nnnn"},
    {u"EXP",             F::kNumeric, 1, "nnnn"},
    {u"LN",              F::kNumeric, 1, "nnnn"},
    {u"LOGN",            F::kNumeric, 1, "nnnn"},
    {u"GETID",           F::kWindowIdentification, 1, "tttt"},
    {u"EXEC",            F::kWindowIdentification, 1, "tnnn"},
    {u"MSGBOX",          F::kDialogs, 1, "tttt"},
    {u"CTRLWIN",         F::kWindowState, 2, "nnnn"},
    {u"SLEEP",           F::kTimeAndChance, 0, "nnnn"},
    {u"SENDSTR",         F::kControlTexts, 2, "ntnn"},
    {u"MMV",             F::kKeyboardMouse, 2, "nnnn"},
    {u"BTN",             F::kKeyboardMouse, 1, "nnnn"},
    {u"KBD",             F::kKeyboardMouse, 1, "nnnn"},
    {u"ACW",             F::kWindowState, 1, "nttn"},
    {u"FUKIDASI",        F::kDialogs, 0, "tttt"},
    {u"CLKITEM",         F::kControlItems, 2, "ntee"},
    {u"DOSCMD",          F::kSystem, 1, "tttn"},
    {u"SCKEY",           F::kKeyboardMouse, 2, "nkkk"},
    {u"SOUND",           F::kSound, 0, "tnnn"},
    {u"INPUT",           F::kDialogs, 0, "tttn"},
    {u"COPY",            F::kText, 2, "tnnn"},
    {u"LENGTH",          F::kText, 1, "snnn"},
    {u"POS",             F::kText, 2, "ttnn"},
    {u"GETSTR",          F::kControlTexts, 1, "nnnn"},
    {u"CHKNUM",          F::kText, 1, "tnnn"},
    {u"SETSLIDER",       F::kControlItems, 2, "nnnn"},
    {u"STATUS",          F::kWindowState, 2, "nnnn"},
    {u"GETALLWIN",       F::kWindowIdentification, 0, "nnnn"},
    {u"GETTIME",         F::kTimeAndChance, 0, "ntnn"},
    {u"LOGPRINT",        F::kDialogs, 0, "nnnn"},
    {u"VAL",             F::kText, 1, "ttnn"},
    {u"FOPEN",           F::kFiles, 1, "tnnn"},
    {u"FCLOSE",          F::kFiles, 1, "nnnn"},
    {u"FGET",            F::kFiles, 2, "nntn"},
    {u"FPUT",            F::kFiles, 2, "ntnn"},
    {u"SETCLEAR",        F::kArrays, 1, "atnn"},
    {u"FORMAT",          F::kText, 2, "ttnn"},
    {u"STOPFORM",        F::kDialogs, 0, "nnnn"},
    {u"CHGMOJ",          F::kText, 3, "tttn"},
    {u"POFF",            F::kSystem, 1, "nnnn"},
    {u"CHKBTN",          F::kControlItems, 2, "ntnn"},
    {u"SLCTBOX",         F::kDialogs, 3, "nnss"},
    {u"MOUSEORG",        F::kKeyboardMouse, 0, "nnnn"},
    {u"TRIM",            F::kText, 1, "tnnn"},
    {u"GETITEM",         F::kControlTexts, 2, "nntt"},
    {u"PEEKCOLOR",       F::kScreenImages, 2, "nntn"},
    {u"CHKIMG",          F::kScreenImages, 0, "tttt"},
    {u"SAVEIMG",         F::kScreenImages, 0, "tttt"},
    {u"KINDOFOS",        F::kSystem, 0, "nnnn"},
    {u"CHR",             F::kText, 1, "nnnn"},
    {u"ASC",             F::kText, 1, "tnnn"},
    {u"GETKEYSTATE",     F::kKeyboardMouse, 1, "nnnn"},
    {u"RANDOM",          F::kTimeAndChance, 0, "nnnn"},
    {u"LOCKHARD",        F::kSystem, 0, "nnnn"},
    {u"GETDIR",          F::kFiles, 1, "tttn"},
    {u"GETOLEITEM",      F::kComObjects, 1, "snnn"},
    {u"MUSCUR",          F::kKeyboardMouse, 0, "nnnn"},
    {u"GETCTLHND",       F::kControlTexts, 2, "ntnn"},
    {u"IDTOHND",         F::kWindowIdentification, 1, "nnnn"},
    {u"HNDTOID",         F::kWindowIdentification, 1, "nnnn"},
    {u"TOKEN",           F::kText, 2, "twnn"},
    {u"CPUUSERATE",      F::kSystem, 0, "nnnn"},
    {u"RESIZE",          F::kArrays, 1, "annn"},
    {u"POSACC",          F::kAccessibility, 3, "nnnn"},
    {u"SPEAK",           F::kSound, 0, "tnnn"},
    {u"RECOSTATE",       F::kSound, 0, "nsss"},
    {u"DICTATE",         F::kSound, 0, "nnnn"},
    {u"BALLOON",         F::kDialogs, 0, "teet"},
    {u"CREATEFORM",      F::kHtmlForm, 1, "ttnt"},
    {u"GETFORMDATA",     F::kHtmlForm, 1, "ttnn"},
    {u"DELETEFILE",      F::kFiles, 1, "tnnn"},
    {u"CREATEOLEOBJ",    F::kComObjects, 1, "tnnn"},
    {u"GETACTIVEOLEOBJ", F::kComObjects, 1, "ttnn"},
    {u"LENGTHB",         F::kText, 1, "tnnn"},
    {u"COPYB",           F::kText, 2, "tnnn"},
    {u"POSB",            F::kText, 2, "ttnn"},
    {u"SENSOR",          F::kSystem, 1, "nnnn"},
    {u"POPUPMENU",       F::kDialogs, 1, "attn"},
    {u"ISUNICODE",       F::kText, 1, "tnnn"},
    {u"FDELLINE",        F::kFiles, 2, "nnnn"},
    {u"CEIL",            F::kNumeric, 1, "nnnn"},
    {u"ARCSIN",          F::kNumeric, 1, "nnnn"},
    {u"ARCCOS",          F::kNumeric, 1, "nnnn"},
    {u"ARCTAN",          F::kNumeric, 1, "nnnn"},
    {u"DROPFILE",        F::kComEvents, 3, "nsss"},
    {u"STRCONV",         F::kText, 2, "tnnn"},
    {u"IEGETDATA",       F::kBrowser, 2, "tttn"},
    {u"IESETDATA",       F::kBrowser, 3, "tttt"},
    {u"SETFORMDATA",     F::kHtmlForm, 2, "tttn"},
    {u"IELINK",          F::kBrowser, 1, "tttn"},
    {u"ENCODE",          F::kText, 1, "tnnn"},
    {u"DECODE",          F::kText, 1, "tnnn"},
    {u"OLEEVENT",        F::kComEvents, 1, "tttt"},
    {u"REPLACE",         F::kText, 3, "tttn"},
    {u"ASCB",            F::kText, 1, "tnnn"},
    {u"XLGETDATA",       F::kSpreadsheets, 1, "tttt"},
    {u"XLSETDATA",       F::kSpreadsheets, 2, "tstt"},
    {u"XLACTIVATE",      F::kSpreadsheets, 1, "tttn"},
    {u"XLSHEET",         F::kSpreadsheets, 2, "ttnn"},
    {u"XLOPEN",          F::kSpreadsheets, 0, "tttt"},
    {u"XLCLOSE",         F::kSpreadsheets, 1, "ttnn"},
    {u"VARTYPE",         F::kEvaluation, 1, "tnnn"},
    {u"READINI",         F::kFiles, 2, "tttn"},
    {u"WRITEINI",        F::kFiles, 3, "tttt"},
    {u"DELETEINI",       F::kFiles, 1, "tttn"},
    {u"IEGETSRC",        F::kBrowser, 2, "ttnn"},
    {u"BETWEENSTR",      F::kText, 2, "tttn"},
    {u"EVAL",            F::kEvaluation, 1, "tnnn"},
    {u"GETSLCTLST",      F::kControlTexts, 1, "nnnn"},
    {u"CHRB",            F::kText, 1, "nnnn"},
    {u"SHIFTARRAY",      F::kArrays, 2, "annn"},
    {u"CALCARRAY",       F::kArrays, 2, "annn"},
    {u"SAFEARRAY",       F::kArrays, 0, "nnnn"},
    {u"POWERSHELL",      F::kSystem, 1, "tnnn"},
    {u"SET8087CW",       F::kEvaluation, 0, "nnnn"},
    {u"SETHOTKEY",       F::kThreads, 1, "tttn"},
    {u"GETSLIDER",       F::kControlItems, 1, "nnnn"},
    {u"SPLIT",           F::kArrays, 1, "ttnn"},
    {u"JOIN",            F::kArrays, 1, "atnn"},
    {u"SLICE",           F::kArrays, 1, "atnn"},
    {u"QSORT",           F::kArrays, 1, "ataa"},
    {u"IESETSRC",        F::kBrowser, 3, "tttn"},
    {u"MONITOR",         F::kWindowState, 0, "nnnn"},
    {u"CTRLTRD",         F::kThreads, 2, "nnnn"},
    {u"LOCKHARDEX",      F::kSystem, 0, "nnnn"},
    {u"LENGTHS",         F::kText, 1, "tnnn"},
    {u"IEGETFRAME",      F::kBrowser, 2, "ttnn"},
}};

// This is the passing half of a letter: 'a', 'w', 's' and 'k' keep the argument out of normal
// evaluation, and every other letter evaluates it. In SETCLEAR's "atnn" the first argument is an
// array's name and the rest are values; in SCKEY's "nkkk" arguments 1 to 3 are keys.
lang::ArgumentPassing BuiltinRow::PassingAt(int position) const {
  switch (LetterAt(position)) {
    // 'a' marks an array's name, as in SETCLEAR, RESIZE, POPUPMENU, SHIFTARRAY, CALCARRAY, JOIN,
    // SLICE and QSORT.
    case 'a': return lang::ArgumentPassing::kName;
    // 'w' appears only in TOKEN, for its second argument.
    case 'w': return lang::ArgumentPassing::kWrittenName;
    // 's' keeps the source text, as for the first argument of LENGTH and GETOLEITEM, the second of
    // XLSETDATA, and the last two or three of SLCTBOX, RECOSTATE and DROPFILE.
    case 's': return lang::ArgumentPassing::kSource;
    // 'k' appears only in SCKEY; PrepareArguments turns a one-character key into its VK_ name.
    case 'k': return lang::ArgumentPassing::kKey;
    default: return lang::ArgumentPassing::kValue;
  }
}

// This is the type-check half of a letter: 'n' needs a number and 'e' accepts a number or the
// empty text. Every passing letter falls to kText, so names, source texts and keys are never
// type-checked. CLKITEM's "ntee" and BALLOON's "teet" are the only rows with 'e'.
TextRule BuiltinRow::TextRuleAt(int position) const {
  switch (LetterAt(position)) {
    case 'n': return TextRule::kNumber;
    case 'e': return TextRule::kEmptyOnly;
    default: return TextRule::kText;
  }
}

// The index is a function-local static built on the first call, never freed, and keyed by views of
// the row names' literals. A name not in the rows, including any lower-case spelling, gives -1.
int BuiltinCode(std::u16string_view upperName) {
  static const auto* index = [] {
    auto* map = new std::unordered_map<std::u16string_view, int>();
    for (int code = 0; code < kBuiltinCount; ++code) map->emplace(kBuiltinRows[static_cast<size_t>(code)].name, code);
    return map;
  }();
  const auto it = index->find(upperName);
  return it == index->end() ? -1 : it->second;
}

// Six families count as portable; every other family, such as kBrowser or kSpreadsheets, counts as
// Windows-only. RunRegistered consults this only for a built-in with no registered function, to
// choose its message when not built for Windows.
bool IsPortableFamily(BuiltinFamilyKind family) {
  switch (family) {
    case BuiltinFamilyKind::kNumeric:
    case BuiltinFamilyKind::kTimeAndChance:
    case BuiltinFamilyKind::kText:
    case BuiltinFamilyKind::kEvaluation:
    case BuiltinFamilyKind::kFiles:
    case BuiltinFamilyKind::kArrays:
      return true;
    default:
      return false;
  }
}

}  // namespace orba::builtins
