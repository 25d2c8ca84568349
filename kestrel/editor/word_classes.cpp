/*
 * Sorts a script's words into the editor's colour classes. WordClassifier fills its sets once,
 * from fixed word lists and from the engine's built-in function rows and constant table. RawClass
 * checks those sets in a fixed order, counting OPTION switches and DLL type words only on lines of
 * those kinds. ClassifyWord passes the result through NormaliseClass, so classes that would be
 * drawn alike collapse to the lowest of them. HelpKind uses the same function sets to choose a
 * help topic.
 */
#include "kestrel/editor/word_classes.h"

#include "engine/builtins/builtin_rows.h"
#include "engine/builtins/constants.h"
#include "engine/common/string_helpers.h"
#include "engine/lang/load/dll_types.h"
#include "kestrel/editor/editor_settings.h"

namespace orba::kestrel {
namespace {

// Statement words (the lone "_" is the line continuation).
constexpr std::u16string_view kSyntaxWords[] = {
    u"DIM", u"PUBLIC", u"CONST", u"IF", u"THEN", u"ELSE", u"IFB", u"ELSEIF", u"ENDIF", u"SELECT", u"CASE",
    u"DEFAULT", u"SELEND", u"FOR", u"NEXT", u"TO", u"STEP", u"WHILE", u"WEND", u"REPEAT", u"UNTIL", u"CALL",
    u"BREAK", u"CONTINUE", u"EXIT", u"EXITEXIT", u"AND", u"OR", u"XOR", u"MOD", u"PROCEDURE", u"FUNCTION",
    u"FEND", u"PRINT", u"VAR", u"DEF_DLL", u"OPTION", u"THREAD", u"CLASS", u"ENDCLASS", u"MODULE",
    u"ENDMODULE", u"WITH", u"ENDWITH", u"TEXTBLOCK", u"ENDTEXTBLOCK", u"HASHTBL", u"TRY", u"ENDTRY",
    u"EXCEPT", u"FINALLY", u"COM_ERR_IGN", u"COM_ERR_RET", u"IN", u"_",
};

// The switches of OPTION lines.
constexpr std::u16string_view kOptionWords[] = {
    u"EXPLICIT", u"SAMESTR", u"OPTPUBLIC", u"OPTFINALLY", u"SPECIALCHAR", u"SHORTCIRCUIT", u"DEFAULTFONT",
    u"POSITION", u"LOGPATH", u"LOGLINES", u"LOGFILE", u"DLGTITLE", u"NOSTOPHOTKEY", u"TOPSTOPFORM",
    u"FIXBALLOON",
};

// Constants the engine's constant table does not hold: the literal words
// of the language and the marker names of windows and menus.
constexpr std::u16string_view kLiteralConstants[] = {
    u"TRUE", u"FALSE", u"NULL", u"EMPTY", u"NOTHING", u"EMPTYPARAM", u"GET_ACTIVE_WIN", u"GET_FROMPOINT_WIN",
    u"GET_FROMPOINT_OBJ", u"GET_THISORBA_WIN", u"GET_LOGPRINT_WIN", u"GET_FUKIDASI_WIN", u"GET_BALLOON_WIN",
    u"GET_FORM_WIN", u"GET_FORM_WIN2", u"GET_SCHEDULE_WIN", u"GET_MENU_HND", u"GET_SYSMENU_HND",
};

// Names whose values the engine supplies while a script runs.
constexpr std::u16string_view kSpecialVariables[] = {
    u"PARAM_STR", u"TRY_ERRMSG", u"TRY_ERRLINE", u"RESULT", u"ALL_ITEM_LIST", u"ALL_WIN_ID", u"ALL_IMG_X",
    u"ALL_IMG_Y", u"G_IMG_X", u"G_IMG_Y", u"G_TIME_YY", u"G_TIME_MM", u"G_TIME_DD", u"G_TIME_HH",
    u"G_TIME_NN", u"G_TIME_SS", u"G_TIME_ZZ", u"G_TIME_WW", u"G_TIME_YY2", u"G_TIME_MM2", u"G_TIME_DD2",
    u"G_TIME_HH2", u"G_TIME_NN2", u"G_TIME_SS2", u"G_TIME_ZZ2", u"G_TIME_YY4", u"HOTKEY_VK", u"HOTKEY_MOD",
    u"GETDIR_FILES", u"ALL_OLE_ITEM", u"EVENT_PRM", u"COM_ERR_FLG", u"G_MOUSE_X", u"G_MOUSE_Y",
    u"GET_WIN_DIR", u"GET_SYS_DIR", u"GET_CUR_DIR", u"GET_APPDATA_DIR", u"GET_ORBA_DIR", u"GET_ORBA_VER",
    u"GET_ORBA_NAME", u"G_SCREEN_W", u"G_SCREEN_H", u"G_SCREEN_C",
};

// Functions whose help is the one "mathematical functions" topic.
constexpr std::u16string_view kMathFunctions[] = {
    u"RANDOM", u"ABS", u"ZCUT", u"INT", u"CEIL", u"ROUND", u"SQRT", u"POWER", u"EXP", u"LN", u"LOGN",
    u"SIN", u"COS", u"TAN", u"ARCSIN", u"ARCCOS", u"ARCTAN",
};

// Words longer than this skip every lookup and are plain.
constexpr size_t kLongestLookedUpWord = 23;

}  // namespace

WordClassifier::WordClassifier() {
  syntax_.insert(std::begin(kSyntaxWords), std::end(kSyntaxWords));
  options_.insert(std::begin(kOptionWords), std::end(kOptionWords));
  specials_.insert(std::begin(kSpecialVariables), std::end(kSpecialVariables));
  math_.insert(std::begin(kMathFunctions), std::end(kMathFunctions));
  // Function names come from the engine's built-in rows; constants come from the literal list
  // above and from the engine's constant table.
  for (const builtins::BuiltinRow& row : builtins::kBuiltinRows) functions_.insert(row.name);
  constants_.insert(std::begin(kLiteralConstants), std::end(kLiteralConstants));
  for (const builtins::NamedConstant& constant : builtins::AllConstants()) constants_.insert(constant.name);
}

int WordClassifier::RawClass(std::u16string_view word, bool optionLine, bool externalDeclLine) const {
  // A quoted word is tested before the length limit, so a long string is still coloured as a
  // string.
  if (word.size() >= 2 && word.front() == u'"' && word.back() == u'"') return kString;
  if (word.empty() || word.size() > kLongestLookedUpWord) return kPlain;
  // Key names are constants of the engine's table too; any other VK_ word
  // is a plain name.
  if (word.starts_with(u"VK_")) return constants_.contains(word) ? kConstant : kPlain;
  // The order settles overlaps: a word found in both the syntax and the constant sets is syntax.
  // OPTION switches and DLL type names count only on lines of those kinds and lose to every set
  // checked before them.
  if (syntax_.contains(word)) return kSyntax;
  if (constants_.contains(word)) return kConstant;
  if (specials_.contains(word)) return kSpecialVar;
  if (functions_.contains(word)) return kFunction;
  if (optionLine && options_.contains(word)) return kSyntax;
  if (externalDeclLine && lang::DllTypeOfWord(word) != lang::kDllUnknown) return kSyntax;
  return kPlain;
}

int WordClassifier::ClassifyWord(std::u16string_view word, bool optionLine, bool externalDeclLine,
                                 const EditorSettings& settings) const {
  return NormaliseClass(RawClass(word, optionLine, externalDeclLine), settings);
}

int WordClassifier::HelpKind(std::u16string_view word) const {
  // Unlike RawClass, this upper-cases the word first. 0 means no built-in function, 2 the math
  // topic and 1 any other function, so "sqrt" gives 2.
  std::u16string upper = UpperCase(word);
  if (!functions_.contains(upper)) return 0;
  return math_.contains(upper) ? 2 : 1;
}

int NormaliseClass(int wordClass, const EditorSettings& settings) {
  // Class 0 and any value out of range read as plain.
  if (wordClass <= kPlain || wordClass >= kWordClassCount) return kPlain;
  ClassStyle style = settings.StyleOf(wordClass);
  // A class drawn exactly like plain text reads as plain, and one drawn like a lower class reads
  // as that class, so words that look alike form one run; ReadBackRuns and ColouredRichText pick
  // the lowest matching class the same way.
  if (style == settings.StyleOf(kPlain)) return kPlain;
  for (int lower = kSyntax; lower < wordClass; ++lower) {
    if (settings.StyleOf(lower) == style) return lower;
  }
  return wordClass;
}

}  // namespace orba::kestrel
