/*
 * Builds the rule of every built-in code from the name lists above and hands it out by code.
 * BuildRules starts from default rules (family kNumeric, numbers at every position, nothing
 * unevaluated, minimum -1), then walks each list, turns every name into its code with BuiltinCode
 * and writes one field of that code's rule. The lists are applied in a fixed order, so when a name
 * sits on two lists that set the same field, the later one wins. RuleOf builds the table on its
 * first call and returns entries from it afterwards.
 */
#include "engine/builtins/builtin_rules.h"

#include <initializer_list>

namespace orba::builtins {
namespace {

using Names = std::initializer_list<std::u16string_view>;

// The positions that take a text, as the dispatcher has always checked
// them. A name that is missing from a list takes only numbers there.
constexpr Names kTextFirst = {
    u"LENGTH", u"COPY", u"POS", u"CHKNUM", u"VAL", u"FOPEN", u"SETCLEAR", u"FORMAT", u"CHGMOJ", u"TRIM",
    u"CHKIMG", u"SAVEIMG", u"ASC", u"GETDIR", u"GETOLEITEM", u"GETID", u"EXEC", u"MSGBOX", u"FUKIDASI",
    u"BALLOON", u"DOSCMD", u"SOUND", u"INPUT", u"TOKEN", u"RESIZE", u"SPEAK", u"CREATEFORM", u"GETFORMDATA",
    u"CREATEOLEOBJ", u"GETACTIVEOLEOBJ", u"LENGTHB", u"COPYB", u"POSB", u"POPUPMENU", u"ISUNICODE", u"STRCONV",
    u"DELETEFILE", u"IEGETDATA", u"IESETDATA", u"SETFORMDATA", u"IELINK", u"ENCODE", u"DECODE", u"OLEEVENT",
    u"REPLACE", u"ASCB", u"XLGETDATA", u"XLSETDATA", u"XLACTIVATE", u"XLSHEET", u"XLOPEN", u"XLCLOSE",
    u"VARTYPE", u"READINI", u"WRITEINI", u"DELETEINI", u"IEGETSRC", u"BETWEENSTR", u"EVAL", u"SHIFTARRAY",
    u"CALCARRAY", u"POWERSHELL", u"SETHOTKEY", u"SPLIT", u"JOIN", u"SLICE", u"QSORT", u"IESETSRC", u"LENGTHS",
    u"IEGETFRAME",
};
// Position 1, the second argument. POS, for example, is on this list and on kTextFirst but not on
// kTextThird, so it takes text in its first two arguments and only numbers in the third.
constexpr Names kTextSecond = {
    u"GETID", u"SENDSTR", u"CLKITEM", u"SCKEY", u"POS", u"FPUT", u"SETCLEAR", u"CHGMOJ", u"FUKIDASI",
    u"CHKBTN", u"INPUT", u"GETDIR", u"GETCTLHND", u"ACW", u"RECOSTATE", u"CREATEFORM", u"GETFORMDATA",
    u"SAVEIMG", u"GETACTIVEOLEOBJ", u"TOKEN", u"POSB", u"DROPFILE", u"IEGETDATA", u"IESETDATA", u"SETFORMDATA",
    u"IELINK", u"OLEEVENT", u"REPLACE", u"XLGETDATA", u"XLSETDATA", u"XLACTIVATE", u"XLSHEET", u"XLOPEN",
    u"XLCLOSE", u"READINI", u"WRITEINI", u"DELETEINI", u"IEGETSRC", u"BETWEENSTR", u"VAL", u"GETTIME",
    u"CHKIMG", u"POPUPMENU", u"SETHOTKEY", u"SPLIT", u"JOIN", u"SLICE", u"QSORT", u"IESETSRC", u"FORMAT",
    u"DOSCMD", u"MSGBOX", u"IEGETFRAME",
};
// Position 2, the third argument.
constexpr Names kTextThird = {
    u"GETID", u"SCKEY", u"CHGMOJ", u"REPLACE", u"SLCTBOX", u"INPUT", u"SAVEIMG", u"ACW", u"RECOSTATE",
    u"GETITEM", u"FUKIDASI", u"MSGBOX", u"DROPFILE", u"IEGETDATA", u"IESETDATA", u"SETFORMDATA", u"OLEEVENT",
    u"CHKIMG", u"XLGETDATA", u"XLSETDATA", u"XLACTIVATE", u"READINI", u"WRITEINI", u"DELETEINI", u"BETWEENSTR",
    u"IELINK", u"FGET", u"POPUPMENU", u"SETHOTKEY", u"XLOPEN", u"QSORT", u"IESETSRC", u"DOSCMD", u"PEEKCOLOR",
    u"GETDIR",
};
// Index 3 covers the fourth argument and every later one, because TextRuleAt folds any position of
// 3 or more onto index 3.
constexpr Names kTextLater = {
    u"GETID", u"FUKIDASI", u"BALLOON", u"SCKEY", u"SLCTBOX", u"MSGBOX", u"SAVEIMG", u"RECOSTATE", u"GETITEM",
    u"DROPFILE", u"IESETDATA", u"OLEEVENT", u"WRITEINI", u"CREATEFORM", u"XLGETDATA", u"XLSETDATA", u"CHKIMG",
    u"XLOPEN", u"QSORT",
};
// A number or an omitted (empty) argument, but no other text.
constexpr Names kEmptySecond = {u"BALLOON"};
// CLKITEM is on kTextSecond, so its rule reads kNumber, kText, kEmptyOnly, kEmptyOnly. BALLOON is
// on kTextFirst and kTextLater, so its rule reads kText, kEmptyOnly, kEmptyOnly, kText.
constexpr Names kEmptyThird = {u"CLKITEM", u"BALLOON"};
constexpr Names kEmptyLater = {u"CLKITEM"};

// Arguments that name a variable (usually an array) which the built-in
// reads as a whole or changes: passed on as source text.
constexpr Names kUnevaluatedFirst = {u"SETCLEAR", u"GETOLEITEM", u"RESIZE", u"POPUPMENU", u"LENGTH",
                                     u"SHIFTARRAY", u"CALCARRAY", u"JOIN", u"SLICE", u"QSORT"};
// Sets unevaluatedAt to 1, so only the second argument is taken as source text.
constexpr Names kUnevaluatedSecond = {u"TOKEN", u"XLSETDATA"};
// Sets unevaluatedFrom to 1, so the second argument and every later one arrive as source text.
constexpr Names kUnevaluatedFromSecond = {u"RECOSTATE", u"DROPFILE"};
// QSORT is also on kUnevaluatedFirst. Its first argument and its third onward are therefore source
// text, while its second argument is still evaluated.
constexpr Names kUnevaluatedFromThird = {u"SLCTBOX", u"QSORT"};

// The checks pass's minimum argument counts.
constexpr Names kMinimum0 = {
    u"SLEEP", u"FUKIDASI", u"BALLOON", u"SOUND", u"INPUT", u"GETALLWIN", u"GETTIME", u"LOGPRINT", u"STOPFORM",
    u"MOUSEORG", u"RANDOM", u"KINDOFOS", u"LOCKHARD", u"MUSCUR", u"CPUUSERATE", u"SPEAK", u"RECOSTATE",
    u"DICTATE", u"XLOPEN", u"SAFEARRAY", u"SET8087CW", u"MONITOR", u"SAVEIMG", u"CHKIMG", u"LOCKHARDEX",
};
// A code that appears on none of the four minimum lists keeps minimumArguments at -1.
constexpr Names kMinimum1 = {
    u"INT", u"ABS", u"ZCUT", u"ROUND", u"SQRT", u"POWER", u"SIN", u"COS", u"TAN", u"EXP", u"LN", u"LOGN",
    u"GETID", u"EXEC", u"MSGBOX", u"BTN", u"KBD", u"ACW", u"DOSCMD", u"LENGTH", u"GETSTR", u"CHKNUM", u"VAL",
    u"FOPEN", u"FCLOSE", u"POFF", u"TRIM", u"CHR", u"ASC", u"GETKEYSTATE", u"GETDIR", u"GETOLEITEM",
    u"IDTOHND", u"HNDTOID", u"DELETEFILE", u"RESIZE", u"CREATEFORM", u"GETFORMDATA", u"CREATEOLEOBJ",
    u"GETACTIVEOLEOBJ", u"LENGTHB", u"POPUPMENU", u"ISUNICODE", u"CEIL", u"ARCSIN", u"ARCCOS", u"ARCTAN",
    u"IELINK", u"ENCODE", u"DECODE", u"ASCB", u"XLGETDATA", u"XLCLOSE", u"VARTYPE", u"EVAL", u"GETSLCTLST",
    u"CHRB", u"SETCLEAR", u"POWERSHELL", u"SETHOTKEY", u"GETSLIDER", u"XLACTIVATE", u"SPLIT", u"JOIN",
    u"SLICE", u"QSORT", u"DELETEINI", u"OLEEVENT", u"SENSOR", u"LENGTHS",
};
constexpr Names kMinimum2 = {
    u"COPY", u"COPYB", u"CTRLWIN", u"SENDSTR", u"MMV", u"CLKITEM", u"SCKEY", u"POS", u"SETSLIDER", u"STATUS",
    u"FGET", u"FPUT", u"FORMAT", u"CHKBTN", u"GETITEM", u"PEEKCOLOR", u"GETCTLHND", u"TOKEN", u"POSB",
    u"FDELLINE", u"STRCONV", u"SETFORMDATA", u"IEGETDATA", u"XLSHEET", u"XLSETDATA", u"READINI", u"IEGETSRC",
    u"SHIFTARRAY", u"CALCARRAY", u"BETWEENSTR", u"CTRLTRD", u"IEGETFRAME",
};
constexpr Names kMinimum3 = {
    u"CHGMOJ", u"REPLACE", u"SLCTBOX", u"POSACC", u"DROPFILE", u"IESETDATA", u"WRITEINI", u"IESETSRC",
};

// Pairs one family with the names of the built-ins that family implements.
struct FamilyNames {
  BuiltinFamilyKind family;
  Names names;
};
// A name listed under two families ends with the later family. A name listed under none keeps the
// default kNumeric.
const FamilyNames kFamilies[] = {
    {BuiltinFamilyKind::kNumeric,
     {u"INT", u"ABS", u"ZCUT", u"ROUND", u"SQRT", u"POWER", u"SIN", u"COS", u"TAN", u"EXP", u"LN", u"LOGN",
      u"CEIL", u"ARCSIN", u"ARCCOS", u"ARCTAN"}},
    {BuiltinFamilyKind::kTimeAndChance, {u"SLEEP", u"GETTIME", u"RANDOM"}},
    {BuiltinFamilyKind::kText,
     {u"COPY", u"LENGTH", u"POS", u"CHKNUM", u"VAL", u"FORMAT", u"CHGMOJ", u"REPLACE", u"TRIM", u"CHR", u"ASC",
      u"TOKEN", u"LENGTHB", u"COPYB", u"POSB", u"ASCB", u"CHRB", u"ISUNICODE", u"STRCONV", u"ENCODE", u"DECODE",
      u"BETWEENSTR", u"LENGTHS"}},
    {BuiltinFamilyKind::kEvaluation, {u"EVAL", u"VARTYPE", u"SET8087CW"}},
    {BuiltinFamilyKind::kFiles,
     {u"FOPEN", u"FCLOSE", u"FGET", u"FPUT", u"FDELLINE", u"DELETEFILE", u"GETDIR", u"READINI", u"WRITEINI",
      u"DELETEINI"}},
    {BuiltinFamilyKind::kDialogs,
     {u"MSGBOX", u"INPUT", u"SLCTBOX", u"FUKIDASI", u"BALLOON", u"POPUPMENU", u"LOGPRINT", u"STOPFORM"}},
    {BuiltinFamilyKind::kThreads, {u"CTRLTRD", u"SETHOTKEY"}},
    {BuiltinFamilyKind::kSound, {u"SOUND", u"SPEAK", u"RECOSTATE", u"DICTATE"}},
    {BuiltinFamilyKind::kArrays,
     {u"SETCLEAR", u"RESIZE", u"SHIFTARRAY", u"CALCARRAY", u"SAFEARRAY", u"SPLIT", u"JOIN", u"SLICE", u"QSORT"}},
    {BuiltinFamilyKind::kSystem,
     {u"DOSCMD", u"POWERSHELL", u"KINDOFOS", u"CPUUSERATE", u"SENSOR", u"POFF", u"LOCKHARD", u"LOCKHARDEX"}},
    {BuiltinFamilyKind::kWindowIdentification, {u"GETID", u"EXEC", u"GETALLWIN", u"IDTOHND", u"HNDTOID"}},
    {BuiltinFamilyKind::kWindowState, {u"CTRLWIN", u"ACW", u"STATUS", u"MONITOR"}},
    {BuiltinFamilyKind::kControlItems, {u"CLKITEM", u"CHKBTN", u"SETSLIDER", u"GETSLIDER"}},
    {BuiltinFamilyKind::kControlTexts, {u"GETSTR", u"SENDSTR", u"GETITEM", u"GETSLCTLST", u"GETCTLHND"}},
    {BuiltinFamilyKind::kAccessibility, {u"POSACC"}},
    {BuiltinFamilyKind::kKeyboardMouse, {u"MMV", u"BTN", u"KBD", u"SCKEY", u"GETKEYSTATE", u"MOUSEORG", u"MUSCUR"}},
    {BuiltinFamilyKind::kScreenImages, {u"PEEKCOLOR", u"CHKIMG", u"SAVEIMG"}},
    {BuiltinFamilyKind::kComObjects, {u"CREATEOLEOBJ", u"GETACTIVEOLEOBJ", u"GETOLEITEM"}},
    {BuiltinFamilyKind::kComEvents, {u"OLEEVENT", u"DROPFILE"}},
    {BuiltinFamilyKind::kBrowser, {u"IEGETDATA", u"IESETDATA", u"IELINK", u"IEGETSRC", u"IESETSRC", u"IEGETFRAME"}},
    {BuiltinFamilyKind::kSpreadsheets, {u"XLOPEN", u"XLCLOSE", u"XLACTIVATE", u"XLSHEET", u"XLGETDATA", u"XLSETDATA"}},
    {BuiltinFamilyKind::kHtmlForm, {u"CREATEFORM", u"GETFORMDATA", u"SETFORMDATA"}},
};

// Calls apply with the code of each name. Names for which BuiltinCode returns a negative code are
// skipped without any report, so a misspelled name simply leaves its built-in with default values.
template <typename Apply>
void ForEach(Names names, Apply apply) {
  for (const std::u16string_view name : names) {
    const int code = BuiltinCode(name);
    if (code >= 0) apply(code);
  }
}

// Builds the table in four passes: families, text rules per position, unevaluated positions, then
// minimum counts. Each pass writes a different field, so the order between passes does not change
// the result.
std::array<BuiltinRule, kBuiltinCount> BuildRules() {
  // Value-initialisation gives every entry BuiltinRule's default member values.
  std::array<BuiltinRule, kBuiltinCount> rules{};
  // Indexes by code without checking the range. ForEach only passes on codes of 0 or more, and
  // BuildRules relies on BuiltinCode never giving a code of kBuiltinCount or more.
  auto rule = [&rules](int code) -> BuiltinRule& { return rules[static_cast<size_t>(code)]; };
  // Families are applied in the order of kFamilies.
  for (const FamilyNames& f : kFamilies) ForEach(f.names, [&](int c) { rule(c).family = f.family; });

  // Index i holds the lists for argument position i, with index 3 standing for every position from
  // 3 on, matching the four entries of textAt.
  const Names* textLists[4] = {&kTextFirst, &kTextSecond, &kTextThird, &kTextLater};
  // Position 0 has no empty-only list. For the other positions the empty list is applied after the
  // text list, so a name on both lists for the same position ends as kEmptyOnly.
  const Names* emptyLists[4] = {nullptr, &kEmptySecond, &kEmptyThird, &kEmptyLater};
  // size_t is used so that position can index textAt directly.
  for (size_t position = 0; position < 4; ++position) {
    // The lambda captures position by reference. This is only correct because ForEach runs it
    // right away, inside the same iteration.
    ForEach(*textLists[position], [&](int c) { rule(c).textAt[position] = TextRule::kText; });
    if (emptyLists[position])
      ForEach(*emptyLists[position], [&](int c) { rule(c).textAt[position] = TextRule::kEmptyOnly; });
  }

  // A name on both kUnevaluatedFirst and kUnevaluatedSecond would end with 1, since the second
  // pass runs later.
  ForEach(kUnevaluatedFirst, [&](int c) { rule(c).unevaluatedAt = 0; });
  ForEach(kUnevaluatedSecond, [&](int c) { rule(c).unevaluatedAt = 1; });
  // unevaluatedFrom is separate from unevaluatedAt, so a built-in can have both set at once, as
  // QSORT does.
  ForEach(kUnevaluatedFromSecond, [&](int c) { rule(c).unevaluatedFrom = 1; });
  ForEach(kUnevaluatedFromThird, [&](int c) { rule(c).unevaluatedFrom = 2; });

  // Index i holds the list whose names demand at least i arguments.
  const Names* minimums[4] = {&kMinimum0, &kMinimum1, &kMinimum2, &kMinimum3};
  // int8_t matches the type of minimumArguments. Because the loop goes upwards, a name on two of
  // these lists ends with the higher minimum.
  for (int8_t minimum = 0; minimum < 4; ++minimum)
    ForEach(*minimums[minimum], [&](int c) { rule(c).minimumArguments = minimum; });
  // The array is returned by value and copied into the static table in RuleOf.
  return rules;
}

}  // namespace

// The caller must pass a code from 0 to kBuiltinCount - 1, because the index is not checked here.
const BuiltinRule& RuleOf(int code) {
  // A function-local static is initialised once, on the first call, and the language makes that
  // initialisation thread-safe. Every later call reads the same table.
  static const std::array<BuiltinRule, kBuiltinCount> rules = BuildRules();
  // Returns a reference into the static table, so it stays valid for the rest of the program.
  return rules[static_cast<size_t>(code)];
}

// The six families listed in the switch return true.
bool IsPortableFamily(BuiltinFamilyKind family) {
  switch (family) {
    case BuiltinFamilyKind::kNumeric:
    case BuiltinFamilyKind::kTimeAndChance:
    case BuiltinFamilyKind::kText:
    case BuiltinFamilyKind::kEvaluation:
    case BuiltinFamilyKind::kFiles:
    case BuiltinFamilyKind::kArrays:
      return true;
    // The default case makes every family not listed above non-portable, and a new enumerator
    // added to the enum would also fall here without any compiler warning.
    default:
      return false;
  }
}

}  // namespace orba::builtins
