/*
 * Reads declarations out of the statement list before anything runs. The caller feeds statements
 * to OnStatement one by one, in order, because the pass keeps state across calls: the open module,
 * the open FUNCTION or PROCEDURE and whether it mentions RESULT, and the open TEXTBLOCK with its
 * gathered text. Functions, modules, DLL declarations and options go into Definitions. Constants,
 * publics, hash tables and textblocks go to the target, whose non-empty return is an error
 * message. Finish must follow the last statement.
 */
#include "engine/lang/load/definitions_pass.h"

#include "engine/common/message_language.h"
#include "engine/lang/load/dll_types.h"
#include "engine/lang/load/statement_kinds.h"
#include "engine/lang/compile/text_scan.h"

namespace orba::lang {
namespace {

// Characters not allowed in a TEXTBLOCK or module name.
constexpr std::u16string_view kNameDelimiters = u" ,+*/=<>()![]?";

bool HasAnyOf(std::u16string_view text, std::u16string_view chars) {
  return text.find_first_of(chars) != std::u16string_view::npos;
}

// A whole number of 0 or more, written in decimal.
bool ParseCount(std::u16string_view text, int& value) {
  text = TrimBlanksView(text);
  // Nine digits at most keep the value within int, since 999999999 is below 2147483647. No sign is
  // accepted, and value is untouched on failure.
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  value = v;
  return true;
}

std::u16string StripQuotes(std::u16string_view text) {
  text = TrimBlanksView(text);
  // Only one pair of enclosing quotes is removed, after trimming; a lone quote is kept.
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') text = text.substr(1, text.size() - 2);
  return std::u16string(text);
}

}  // namespace

void MarkError(std::u16string& statement, std::u16string_view message) {
  statement = std::u16string(kErrorMarker) + std::u16string(message);
}

bool MentionsResult(std::u16string_view text) {
  bool inString = false;
  size_t start = 0;
  // A token runs from the last delimiter or quote to the next one, and it counts only when it is
  // exactly "RESULT".
  auto isResult = [&](size_t end) { return end - start == 6 && text.substr(start, 6) == u"RESULT"; };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Quotes toggle string mode, so X = "RESULT" does not count while RESULT = 1 does; MYRESULT
    // never counts.
    if (c == u'"') {
      inString = !inString;
      start = i + 1;
      continue;
    }
    if (inString) continue;
    if (std::u16string_view(u" ,+-*/=<>()!?").find(c) != std::u16string_view::npos) {
      if (isResult(i)) return true;
      start = i + 1;
    }
  }
  // The last token has no delimiter after it, so it is checked here, unless a string is left open.
  return !inString && isResult(text.size());
}

DefinitionsPass::DefinitionsPass(std::vector<std::u16string>& statements, Definitions& definitions,
                                 DeclarationTarget& target)
    : statements_(statements), definitions_(definitions), target_(target) {}

std::u16string DefinitionsPass::Qualified(std::u16string_view name) const {
  if (module_.empty()) return std::u16string(name);
  return module_ + u"." + std::u16string(name);
}

void DefinitionsPass::OnStatement(size_t index) {
  std::u16string& s = statements_[index];
  // Inside a TEXTBLOCK every line is consumed as text before the error-marker check, so even
  // marked lines become part of it.
  if (inTextblock_) {
    HandleTextblockLine(index, s);
    return;
  }
  if (s.rfind(kErrorMarker, 0) == 0) return;
  const size_t space = s.find(u' ');
  const std::u16string word = s.substr(0, space);
  const std::u16string_view rest =
      space == std::u16string::npos ? std::u16string_view() : TrimBlanksView(std::u16string_view(s).substr(space + 1));

  if (word == u"ENDTEXTBLOCK") {
    MarkError(s, Msg(u"TEXTBLOCK文と対になっていない", u"It doesn't pair with \"TEXTBLOCK\""));
  } else if (word == u"TEXTBLOCK") {
    HandleTextblock(s, rest);
  } else if (word == u"MODULE" || word == u"CLASS") {
    HandleModule(index, s, rest);
  } else if (word == u"ENDMODULE" || word == u"ENDCLASS") {
    if (module_.empty()) {
      MarkError(s, u"SyntaxError-35");
    } else {
      module_.clear();
      s.clear();
    }
  } else if (word == u"FUNCTION") {
    HandleFunction(index, s, rest, FunctionKind::kFunction);
  } else if (word == u"PROCEDURE") {
    HandleFunction(index, s, rest, FunctionKind::kProcedure);
  } else if (word == u"FEND") {
    HandleFend(s);
  } else if (word == u"CONST") {
    HandleConst(s, rest);
  } else if (word == u"PUBLIC") {
    HandlePublic(s, rest, false);
  } else if (word == u"DIM" && InModuleBody()) {
    HandlePublic(s, rest, true);
  } else if (word == u"HASHTBL" && InModuleBody()) {
    HandleHashtbl(s, rest, true);
  } else if (word == u"DEF_DLL") {
    HandleDefDll(s, rest);
  } else if (word == u"OPTION") {
    HandleOption(s, rest);
  } else if (inFunction_ && MentionsResult(s)) {
    if (functionKind_ == FunctionKind::kProcedure)
      MarkError(s, Msg(u"PROCEDURE " + functionName_ + u": Resultは無効です", u"There is RESULT: " + functionName_));
    else
      functionHasResult_ = true;
  }
}

void DefinitionsPass::HandleTextblockLine(size_t, std::u16string& s) {
  // Lines inside a TEXTBLOCK arrive as written; only the closing line was
  // normalised by the loader.
  const size_t space = s.find(u' ');
  // ENDTEXTBLOCK is 12 characters long. Any non-blank text after it is an error, but the block is
  // still closed.
  if (s.substr(0, space) == u"ENDTEXTBLOCK") {
    if (!TrimBlanksView(std::u16string_view(s).substr(std::min(s.size(), size_t{12}))).empty()) {
      MarkError(s, u"SyntaxError-30");
    } else {
      s.clear();
    }
    // An unnamed TEXTBLOCK's text is dropped, while a named one hands the joined lines to the
    // target.
    if (!textblockName_.empty()) target_.SetTextblockText(textblockName_, std::move(textblockText_));
    inTextblock_ = false;
    textblockName_.clear();
    textblockText_.clear();
    return;
  }
  // Lines are joined with CRLF. The flag, not the text, tells whether a line came before, so the
  // lines a, an empty line, and b give a CRLF CRLF b.
  if (textblockHasLines_) textblockText_ += u"\r\n";
  textblockText_ += s;
  textblockHasLines_ = true;
  s.clear();
}

void DefinitionsPass::HandleTextblock(std::u16string& s, std::u16string_view rest) {
  // A bad name is rejected before inTextblock_ is set, so the lines after it are read as ordinary
  // statements.
  if (HasAnyOf(rest, kNameDelimiters)) {
    MarkError(s, u"SyntaxError-31");
    return;
  }
  s.clear();
  inTextblock_ = true;
  textblockText_.clear();
  textblockHasLines_ = false;
  textblockName_.clear();
  if (!rest.empty()) {
    textblockName_ = Qualified(rest);
    // A DefineTextblock error marks this line, but the block still opens and gathers its text.
    const std::u16string error = target_.DefineTextblock(textblockName_);
    if (!error.empty()) MarkError(s, error);
  }
}

void DefinitionsPass::HandleModule(size_t index, std::u16string& s, std::u16string_view rest) {
  // "MODULE NAME n": the loader appended the module's number.
  std::u16string_view name = rest;
  int number = 0;
  // Only a trailing blank-separated count is taken as the number: "FOO 3" gives FOO and 3, while
  // "FOO" keeps number 0.
  if (const size_t blank = rest.rfind(u' '); blank != std::u16string_view::npos) {
    int parsed = 0;
    if (ParseCount(rest.substr(blank + 1), parsed)) {
      number = parsed;
      name = TrimBlanksView(rest.substr(0, blank));
    }
  }
  auto fail = [&](const std::u16string& message) {
    // A placeholder entry gives later steps a name for the error position.
    definitions_.functions.Add(u"CLASS " + std::u16string(name), FunctionKind::kProcedure, index);
    MarkError(s, message);
  };
  // Apart from the nesting case, a failed MODULE leaves module_ empty, so its members are read as
  // top-level and its ENDMODULE is marked SyntaxError-35.
  if (!module_.empty()) return fail(Msg(u"MODULEが多重化している", u"MODULE is multiplexing"));
  if (name.empty() || HasAnyOf(name, kNameDelimiters) || name.find(u'.') != std::u16string_view::npos)
    return fail(u"SyntaxError-32");
  if (name == u"THIS" || name == u"GLOBAL") return fail(u"prohibition word: " + std::u16string(name));
  if (!definitions_.modules.Add(std::u16string(name), number))
    return fail(Msg(u"多重定義です", u"It is multiplex definition"));
  module_ = std::u16string(name);
  target_.DefineModule(module_, number);
  s.clear();
}

void DefinitionsPass::HandleFunction(size_t index, std::u16string& s, std::u16string_view rest, FunctionKind kind) {
  const std::u16string_view name = TrimBlanksView(rest.substr(0, rest.find(u'(')));
  // A nested header becomes the immediate error and leaves the open function's state unchanged.
  if (inFunction_) {
    definitions_.ReportOnce(Msg(std::u16string(name) + u": 関数が入れ子しているか、閉じていません",
                                u"Function/Procedure is nest or not closed: " + std::u16string(name)),
                            index);
    return;
  }
  // State is set before the name checks, so even a rejected header opens a function that its FEND
  // closes.
  inFunction_ = true;
  functionKind_ = kind;
  functionHasResult_ = false;
  functionName_ = Qualified(name);
  if (HasAnyOf(name, u",+*=<>()!?")) {
    MarkError(s, u"SyntaxError-36:" + std::u16string(name));
    return;
  }
  // On a duplicate the table keeps the first entry; this header is marked and listed in
  // duplicateHeaders.
  if (!definitions_.functions.Add(functionName_, kind, index)) {
    MarkError(s, Msg(functionName_ + u": 多重定義です", u"It is multiplex definition: " + functionName_));
    definitions_.duplicateHeaders.push_back(index);
  }
}

void DefinitionsPass::HandleFend(std::u16string& s) {
  // FEND is left in the statement list, because the block scans in MatchBlocks stop at it. A
  // FUNCTION with no RESULT line is marked here instead of at its header.
  if (inFunction_ && functionKind_ == FunctionKind::kFunction && !functionHasResult_)
    MarkError(s, Msg(functionName_ + u": Resultが無い", u"It doesn't have RESULT: " + functionName_));
  inFunction_ = false;
}

void DefinitionsPass::HandleConst(std::u16string& s, std::u16string_view rest) {
  // Inside module M, "A = 1" is passed on as "M.A = 1".
  const std::u16string text = module_.empty() ? std::u16string(rest) : module_ + u"." + std::u16string(rest);
  const std::u16string error = target_.DefineConstant(text);
  if (error.empty()) s.clear(); else MarkError(s, error);
}

void DefinitionsPass::HandlePublic(std::u16string& s, std::u16string_view rest, bool isModuleDim) {
  const bool inModuleBody = InModuleBody();
  std::u16string_view remaining = rest;
  while (!TrimBlanksView(remaining).empty()) {
    remaining = TrimBlanksView(remaining);
    // HASHTBL after PUBLIC or DIM takes the rest of the line, and HandleHashtbl clears or marks
    // the statement.
    if (remaining.rfind(u"HASHTBL ", 0) == 0) {
      HandleHashtbl(s, TrimBlanksView(remaining.substr(8)), isModuleDim);
      return;
    }
    // An array initialiser keeps its commas: when the first item declares
    // an array and assigns to it, the rest of the line belongs to it.
    const size_t comma = FindOutside(remaining, u',', kOutsideQuotes | kOutsideBrackets | kOutsideParens);
    const std::u16string_view first = remaining.substr(0, comma);
    std::u16string_view item = first;
    const size_t bracket = first.find(u'[');
    const size_t equals = FindOutside(first, u'=', kOutsideQuotes | kOutsideBrackets);
    // An item with '[' after its first character and before its '=' is an array initialiser and
    // takes the rest of the line. For example, "X, A[3] = 1,2,3" declares X, then passes A[3] =
    // 1,2,3 as one item.
    if (bracket != std::u16string_view::npos && bracket > 0 && equals != std::u16string_view::npos && bracket < equals) {
      item = remaining;
      remaining = {};
    } else {
      remaining = comma == std::u16string_view::npos ? std::u16string_view() : remaining.substr(comma + 1);
    }
    item = TrimBlanksView(item);
    if (item.empty()) continue;
    const std::u16string error = target_.DefinePublic(Qualified(item), inModuleBody, isModuleDim);
    // The first failing item stops the line; items before it stay defined.
    if (!error.empty()) {
      MarkError(s, error);
      return;
    }
  }
  s.clear();
}

void DefinitionsPass::HandleHashtbl(std::u16string& s, std::u16string_view rest, bool isModuleDim) {
  std::u16string qualifiedList;
  for (std::u16string_view item : SplitOutside(rest, u',', kOutsideQuotes | kOutsideParens)) {
    item = TrimBlanksView(item);
    const size_t equals = item.find(u'=');
    const std::u16string_view name = TrimBlanksView(item.substr(0, equals));
    if (name.empty() || HasAnyOf(name, u",+*/<>()![]?")) {
      MarkError(s, u"SyntaxError-37");
      return;
    }
    // Names are qualified and rejoined with commas, keeping the text after '='. In module M, "A,
    // B=1" becomes "M.A,M.B=1" for a single target call.
    if (!qualifiedList.empty()) qualifiedList += u",";
    qualifiedList += Qualified(name);
    if (equals != std::u16string_view::npos) {
      qualifiedList += u'=';
      qualifiedList += item.substr(equals + 1);
    }
  }
  const std::u16string error = target_.DefineGlobalHashTables(qualifiedList, isModuleDim);
  if (error.empty()) s.clear(); else MarkError(s, error);
}

void DefinitionsPass::HandleDefDll(std::u16string& s, std::u16string_view rest) {
  if (InModuleBody()) {
    MarkError(s, u"SyntaxError-40");
    return;
  }
  // The name ends at the first '(', ':' or ';'; only a '(' makes the rest a parameter list to
  // check.
  const size_t end = rest.find_first_of(u"(:;");
  const std::u16string name = Qualified(TrimBlanksView(rest.substr(0, end)));
  std::u16string declaration = end == std::u16string_view::npos ? std::u16string() : std::u16string(rest.substr(end + 1));
  // Every "[ ]" is collapsed, so "F(int[ ]):x" stores name F and declaration "int[]):x".
  for (size_t p; (p = declaration.find(u"[ ]")) != std::u16string::npos;) declaration.replace(p, 3, u"[]");
  declaration = std::u16string(TrimBlanksView(declaration));
  if (end != std::u16string_view::npos && rest[end] == u'(') {
    const std::u16string error = CheckDllDeclaration(declaration);
    if (!error.empty()) {
      MarkError(s, error);
      return;
    }
  }
  // The first declaration of a name, compared ignoring case, wins, and later ones are dropped
  // silently. The statement is not cleared, so MatchBlocks still gives it kDefDll.
  if (definitions_.dlls.Find(name) < 0) {
    definitions_.dlls.names.push_back(name);
    definitions_.dlls.declarations.push_back(declaration);
  }
}

void DefinitionsPass::HandleOption(std::u16string& s, std::u16string_view rest) {
  const auto items = SplitOutside(rest, u',', kOutsideQuotes);
  for (size_t i = 0; i < items.size(); ++i) {
    bool usedNext = false;
    const std::u16string_view next = i + 1 < items.size() ? items[i + 1] : std::u16string_view();
    // A bad option marks the whole line and stops; options before it stay applied.
    if (!ApplyOption(TrimBlanksView(items[i]), next, usedNext)) {
      MarkError(s, Msg(u"OPTION指定に間違いがあります", u"OPTION:SyntaxError"));
      return;
    }
    if (usedNext) ++i;
  }
  s.clear();
}

bool DefinitionsPass::ApplyOption(std::u16string_view option, std::u16string_view next, bool& usedNext) {
  ScriptOptions& o = definitions_.options;
  const size_t equals = option.find(u'=');
  const std::u16string_view key = TrimBlanksView(option.substr(0, equals));
  const std::u16string_view value =
      equals == std::u16string_view::npos ? std::u16string_view() : TrimBlanksView(option.substr(equals + 1));
  // Keys are compared exactly, and a switch without '=' only ever sets its flag to true.
  // TOPSTOPFORM and NOSTOPHOTKEY are accepted but only write to a local.
  if (equals == std::u16string_view::npos) {
    struct Switch { std::u16string_view name; bool* flag; };
    bool ignored = false;
    const Switch switches[] = {
        {u"EXPLICIT", &o.explicitDeclarations}, {u"SAMESTR", &o.sameStr}, {u"OPTPUBLIC", &o.optPublic},
        {u"OPTFINALLY", &o.optFinally}, {u"SPECIALCHAR", &o.specialChar}, {u"SHORTCIRCUIT", &o.shortCircuit},
        {u"ONLYSAPI", &o.onlySapi}, {u"ROUNDVALUE", &o.roundValue}, {u"DLGNOFORM", &o.dialogNoForm},
        {u"FIXBALLOON", &o.fixBalloon}, {u"TOPSTOPFORM", &ignored}, {u"NOSTOPHOTKEY", &ignored},
    };
    for (const auto& sw : switches) {
      if (key == sw.name) {
        *sw.flag = true;
        return true;
      }
    }
    return false;
  }
  if (key == u"DLGTITLE") {
    o.dialogTitle = target_.ExpandEscapes(StripQuotes(value));
    return true;
  }
  if (key == u"LOGFILE") {
    int mode = 0;
    if (!ParseCount(value, mode)) return false;
    o.logMode = mode;
    // Bit 4 of the mode also sets clearLogBuffer: LOGFILE=5 sets logMode to 5 and clearLogBuffer
    // to true.
    if (mode & 4) o.clearLogBuffer = true;
    return true;
  }
  if (key == u"LOGPATH") {
    std::u16string path;
    if (!target_.ResolveLogPath(StripQuotes(value), path)) return false;
    o.logPath = path;
    o.clearLogBuffer = true;
    return true;
  }
  if (key == u"LOGLINES") {
    int lines = 0;
    if (!ParseCount(value, lines)) return false;
    o.logLines = lines;
    return true;
  }
  if (key == u"DEFAULTFONT") {
    const std::u16string text = StripQuotes(value);
    // Font name and size are split at the last comma. The value must be quoted to survive the
    // OPTION list split, because DEFAULTFONT=A,12 arrives as DEFAULTFONT=A and fails.
    const size_t comma = text.rfind(u',');
    int size = 0;
    if (comma == std::u16string::npos || !ParseCount(std::u16string_view(text).substr(comma + 1), size)) return false;
    o.defaultFontName = std::u16string(TrimBlanksView(std::u16string_view(text).substr(0, comma)));
    o.defaultFontSize = size;
    return true;
  }
  if (key == u"POSITION") {
    // "POSITION=x,y": the list split took y as the next item.
    usedNext = true;
    // A leading '-' is allowed: POSITION=-10,20 gives x -10 and y 20.
    auto parseSigned = [](std::u16string_view t, int& v) {
      t = TrimBlanksView(t);
      bool negative = !t.empty() && t.front() == u'-';
      if (negative) t.remove_prefix(1);
      if (!ParseCount(t, v)) return false;
      if (negative) v = -v;
      return true;
    };
    int x = 0, y = 0;
    // Errors of POSITION are ignored.
    if (parseSigned(value, x) && parseSigned(next, y)) {
      o.positionSet = true;
      o.positionX = x;
      o.positionY = y;
    }
    // Failure still returns true with usedNext set, so the following item is never read as an
    // option.
    return true;
  }
  return false;
}

bool DefinitionsPass::Finish() {
  // Errors point at the last statement, or at 0 for an empty list. An open module is reported
  // before an open TEXTBLOCK, and ReportOnce keeps any earlier error.
  const size_t last = statements_.empty() ? 0 : statements_.size() - 1;
  if (!module_.empty()) {
    definitions_.ReportOnce(Msg(u"MODULE(CLASS) " + module_ + u" に対しENDMODULE(ENDCLASS)の定義が無い",
                                u"ENDMODULE(ENDCLASS) is not defined: MODULE(CLASS)" + module_),
                            last);
    return false;
  }
  if (inTextblock_) {
    definitions_.ReportOnce(Msg(u"ENDTEXTBLOCKの定義が無い", u"ENDTEXTBLOCK is not defined"), last);
    return false;
  }
  return true;
}

}  // namespace orba::lang
