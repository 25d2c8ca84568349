/*
 * Cuts the assembled program text into statements, one line at a time, and fills the statement,
 * source-line and position arrays in step. Line repairs escapes and call-then-member text, then
 * keeps a line whole, expands a single-line IF into a block IF, or cuts it at ";". Every piece
 * goes through Append, which hands the new index to the listener before recording where the
 * statement came from. BuildStatementLists runs one Cutter over all lines, then sizes the kinds
 * and matched arrays to the final count.
 */
#include "engine/lang/load/statement_cutter.h"

#include <tuple>
#include <utility>

#include "engine/common/message_language.h"
#include "engine/common/string_helpers.h"
#include "engine/lang/load/line_normalizer.h"

namespace orba::lang {
namespace {

// A statement that starts with this marker carries a syntax error instead of code; Line also
// treats a line equal to it as broken.
constexpr std::u16string_view kErrorMarker = u"__ORBA_ERROR_ARI__";
// Stands in for an empty THEN or ELSE branch, so an expanded IF always has both branches between
// IFB and ENDIF.
constexpr std::u16string_view kNop = u"__DF_ORBA_SYNTAX_NOP__";

std::u16string Error(std::u16string_view message) {
  std::u16string text(kErrorMarker);
  text += message;
  return text;
}

// The earlier of the two separators " <WORD> " and ")<WORD> " outside
// literals. `keepsParen` tells that the ")" belongs to the text before it.
struct Separator {
  size_t at = std::u16string_view::npos;  // 0-based start of the separator
  size_t length = 0;
  bool keepsParen = false;
};

// PosOutside gives a 1-based position or 0, and the earlier hit wins. For "(A=1)THEN B" only
// ")THEN " matches, at index 4, so the head keeps "(A=1)" and the tail is "B".
Separator FindSeparator(std::u16string_view text, std::u16string_view spaced, std::u16string_view afterParen) {
  const int plain = PosOutside(spaced, text);
  const int paren = PosOutside(afterParen, text);
  Separator found;
  if (plain > 0 && (paren == 0 || plain < paren)) {
    found.at = static_cast<size_t>(plain - 1);
    found.length = spaced.size();
  } else if (paren > 0) {
    found.at = static_cast<size_t>(paren - 1);
    found.length = afterParen.size();
    found.keepsParen = true;
  }
  return found;
}

// The text before a separator (with its ")" when the separator keeps it)
// and the text after it.
std::pair<std::u16string_view, std::u16string_view> SplitAt(std::u16string_view text, const Separator& s) {
  const size_t headEnd = s.at + (s.keepsParen ? 1 : 0);
  return {text.substr(0, headEnd), text.substr(s.at + s.length)};
}

// The name in a FUNCTION/PROCEDURE header: after the keyword, before "(".
std::u16string HeaderName(std::u16string_view statement) {
  // With no space, find gives npos, and npos + 1 wraps to 0, so the whole statement is taken.
  std::u16string_view rest = statement.substr(statement.find(u' ') + 1);
  return TrimBlanks(rest.substr(0, rest.find(u'(')));
}

std::u16string SecondWord(std::u16string_view statement) {
  const size_t space = statement.find(u' ');
  if (space == std::u16string_view::npos) return {};
  const std::u16string_view rest = TrimBlanksView(statement.substr(space));
  return std::u16string(rest.substr(0, rest.find(u' ')));
}

class Cutter {
 public:
  Cutter(Program& program, StatementListener& listener) : program_(program), listener_(listener) {}

  void Line(const std::u16string& line);

 private:
  void Cut(const std::u16string& text, const std::u16string& source, bool insideTextblock);
  void SingleLineIf(std::u16string_view text, const std::u16string& source, bool insideTextblock);
  void Append(std::u16string statement, const std::u16string& source, bool mustLeaveTextblock);
  void Track(const std::u16string& statement);

  Program& program_;
  StatementListener& listener_;
  // Line numbers count each file's lines from 1 although the assembler put
  // a header before and a FEND after each file's top-level code.
  int lineCounter_ = 0;
  // Subtracted from lineCounter_ to give the file line: 1 while only the header precedes the
  // file's lines, 2 once the inserted closing FEND has also been counted.
  int lineOffset_ = 1;
  // The main file is index 0, because its header "PROCEDURE __MAIN__()" does not end in ".OBX()"
  // and is never counted as a file header.
  int fileCounter_ = 0;
  // True until the first FEND after a file header, which is the one Wrap inserted before any
  // definition; it starts true for the main file.
  bool awaitingClosingFend_ = true;
  EnclosingFunction function_;
  std::u16string module_;
};

void Cutter::Line(const std::u16string& line) {
  const bool insideTextblock = listener_.InTextblock();
  // TEXTBLOCK text stays exactly as written; only its closing line is code.
  const bool textblockText = insideTextblock && FirstWordOfLine(line) != u"ENDTEXTBLOCK";

  // RewriteEscapes lengthens each escape, so source is taken after it; RewriteCallThenMember only
  // swaps characters, so text and source keep matching offsets.
  std::u16string text = textblockText || line.find(u"<#") == std::u16string::npos ? line : RewriteEscapes(line);
  const std::u16string source = text;
  // Unbalanced parentheses or a ")." with no opener turn the line into one error statement.
  const bool broken = !textblockText && (text == kErrorMarker || !RewriteCallThenMember(text));

  // Counted per input line, so all statements cut from one line share its line number.
  ++lineCounter_;
  if (broken) {
    Append(Error(u"SyntaxError-45"), source, false);
    return;
  }

  bool whole;
  if (insideTextblock) {
    whole = !(text.find(u';') != std::u16string::npos &&
              (text.starts_with(u"ENDTEXTBLOCK;") || text.starts_with(u"ENDTEXTBLOCK ")));
  } else {
    // A DEF_DLL line is never cut at ";", and a line starting with "IF " always goes to
    // SingleLineIf, which handles a trailing ";" itself.
    whole = text.starts_with(u"DEF_DLL ") || (!text.starts_with(u"IF ") && PosOutside(u";", text) == 0);
  }
  if (whole) {
    Append(std::move(text), source, false);
  } else if (text.starts_with(u"IF ")) {
    SingleLineIf(text, source, insideTextblock);
  } else {
    Cut(text, source, insideTextblock);
  }
}

// Cuts at each ";" outside literals, parentheses and brackets. The source
// text is cut at the same places: the rewrites above keep every position.
void Cutter::Cut(const std::u16string& text, const std::u16string& source, bool insideTextblock) {
  std::u16string_view rest = text;
  for (;;) {
    char16_t found = 0;
    const std::u16string_view head = SplitOff(rest, u";", {.parens = true, .brackets = true}, found);
    const std::u16string_view part = TrimBlanksView(head);
    if (!part.empty()) {
      // part points into text, so its offset there locates the same span in source: for "A; B" the
      // part "B" sits at offset 3.
      const size_t offset = static_cast<size_t>(part.data() - text.data());
      const std::u16string partSource = source.substr(offset, part.size());
      if (part.starts_with(u"IF ")) SingleLineIf(part, partSource, insideTextblock);
      else Append(std::u16string(part), partSource, insideTextblock);
    }
    if (found == 0) break;
  }
}

void Cutter::SingleLineIf(std::u16string_view text, const std::u16string& source, bool insideTextblock) {
  bool resultInFunction = false;
  for (std::u16string& statement : ExpandSingleLineIf(text, function_, resultInFunction))
    Append(std::move(statement), source, insideTextblock);
  if (resultInFunction) listener_.NoteResultInFunction();
}

void Cutter::Append(std::u16string statement, const std::u16string& source, bool mustLeaveTextblock) {
  bool fileHeader = false;
  bool closingFend = false;
  if (!listener_.InTextblock()) {
    // An included file's header is written as "PROCEDURE <name>()"; only one ending in ".OBX()"
    // restarts the line counter and advances the file counter.
    fileHeader = statement.starts_with(u"PROCEDURE ") && statement.ends_with(u".OBX()");
    closingFend = awaitingClosingFend_ && statement == u"FEND";
    Track(statement);
  }

  program_.statements.push_back(std::move(statement));
  const size_t index = program_.statements.size() - 1;
  // The listener sees the statement before its position is recorded, and both checks below read
  // its state afterwards.
  listener_.OnStatement(index);
  // A part cut from a line inside a TEXTBLOCK must close it (the line began
  // with ENDTEXTBLOCK); otherwise code would vanish into the block.
  if (mustLeaveTextblock && listener_.InTextblock()) program_.statements[index] = Error(u"SyntaxError-46");

  if (fileHeader) {
    lineCounter_ = 1;
    lineOffset_ = 1;
    ++fileCounter_;
    awaitingClosingFend_ = true;
  }
  if (closingFend) {
    awaitingClosingFend_ = false;
    lineOffset_ = 2;
  }
  const int line = lineCounter_ - lineOffset_;
  program_.sourceLines.push_back({line, source});
  // Tested after OnStatement, so a statement the listener left empty gets no position, and neither
  // does the inserted closing FEND.
  const bool executes = !closingFend && !program_.statements[index].empty();
  program_.positions.push_back(executes ? StatementPosition{fileCounter_, line} : StatementPosition{});
}

// Keeps the enclosing function and module up to date for the RESULT rule of
// single-line IFs.
void Cutter::Track(const std::u16string& statement) {
  const std::u16string word = FirstWordOfLine(statement);
  if (word == u"FUNCTION" || word == u"PROCEDURE") {
    // The name is qualified by the open MODULE or CLASS: FUNCTION F inside MODULE M is recorded as
    // M.F.
    function_.kind = word == u"FUNCTION" ? EnclosingFunction::kFunction : EnclosingFunction::kProcedure;
    function_.name = HeaderName(statement);
    if (!module_.empty()) function_.name = module_ + u"." + function_.name;
  } else if (word == u"FEND") {
    function_ = {};
  } else if (word == u"MODULE" || word == u"CLASS") {
    module_ = SecondWord(statement);
  } else if (word == u"ENDMODULE" || word == u"ENDCLASS") {
    module_.clear();
  }
}

}  // namespace

std::u16string RewriteEscapes(std::u16string_view line) {
  // Each escape gains an underscore, "<#CR>" becoming "<#_CR>"; ExpandEscapes in the loader
  // accepts both forms.
  std::u16string text = ReplaceAll(line, u"<#CR>", u"<#_CR>", true);
  text = ReplaceAll(text, u"<#TAB>", u"<#_TAB>", true);
  return ReplaceAll(text, u"<#DBL>", u"<#_DBL>", true);
}

// One pass with a stack of open parentheses: each ")" followed by "." and
// its matching "(" become brackets. Equivalent to rewriting the leftmost
// ")." again and again, without rescanning a long line each time.
bool RewriteCallThenMember(std::u16string& line) {
  if (PosOutside(u").", line) == 0) return true;
  // Unequal counts outside literals fail the rewrite, and Line then emits SyntaxError-45.
  if (CountOutside(u'(', line) != CountOutside(u')', line)) return false;
  std::u16string text = line;
  std::vector<size_t> open;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"') {
      inString = !inString;
    } else if (inString) {
      continue;
    } else if (c == u'(') {
      open.push_back(i);
    } else if (c == u')') {
      // Example: "A(B(1).C)" becomes "A(B[1].C)": the ")" at index 5 is followed by "." and closes
      // the "(" at index 3.
      const bool member = i + 1 < text.size() && text[i + 1] == u'.';
      if (open.empty()) {
        if (member) return false;
        continue;
      }
      if (member) {
        text[open.back()] = u'[';
        text[i] = u']';
      }
      open.pop_back();
    }
  }
  line = std::move(text);
  return true;
}

// A name is a run between the listed delimiters, quotes or the ends, and only a run equal to
// "RESULT" counts, so "RESULT=1" matches while "X.RESULT" and "MY_RESULT" do not.
bool UsesResultAsName(std::u16string_view text) {
  constexpr std::u16string_view kDelimiters = u" ,+-*/=<>()!?";
  bool inString = false;
  size_t start = std::u16string_view::npos;  // start of the name being read
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    const bool quote = !end && text[i] == u'"';
    if (!inString && (end || quote || kDelimiters.find(text[i]) != std::u16string_view::npos)) {
      if (start != std::u16string_view::npos && text.substr(start, i - start) == u"RESULT") return true;
      start = std::u16string_view::npos;
    } else if (!inString && start == std::u16string_view::npos) {
      start = i;
    }
    if (quote) inString = !inString;
  }
  return false;
}

std::vector<std::u16string> ExpandSingleLineIf(std::u16string_view text, const EnclosingFunction& function,
                                               bool& resultInFunction) {
  resultInFunction = false;
  std::u16string_view body = text.substr(3);  // after "IF "

  if (PosOutside(u" IF ", body) || PosOutside(u" IFB ", body) || PosOutside(u" ELSEIF ", body))
    return {Error(u"SyntaxError-85")};
  // Only a ";" in the last position is allowed: "IF A THEN B;" drops it, while "IF A THEN B; C"
  // gives an error statement.
  if (const int semicolon = PosOutside(u";", body)) {
    if (static_cast<size_t>(semicolon) != body.size())
      return {Msg(u"__ORBA_ERROR_ARI__IF行のマルチ宣言はNG", u"__ORBA_ERROR_ARI__The multi-declaration of the IF line is NG")};
    body.remove_suffix(1);
  }

  std::u16string padded;  // holds the text the parts below may point into
  std::u16string_view condition = body;
  std::u16string_view thenPart;
  std::u16string_view elsePart;
  const Separator then = FindSeparator(body, u" THEN ", u")THEN ");
  // Without THEN the whole body is the condition, and the result is the IFB line alone.
  if (then.at == std::u16string_view::npos) {
    if (FindSeparator(body, u" ELSE ", u")ELSE ").at != std::u16string_view::npos)
      return {Error(u"THEN: SyntaxError")};
  } else {
    std::u16string_view rest;
    std::tie(condition, rest) = SplitAt(body, then);
    // "THEN ELSE x": the ELSE must still be found as the separator.
    if (rest.starts_with(u"ELSE ")) {
      // The padding gives " ELSE B", so the search for " ELSE " succeeds and the THEN part stays
      // empty.
      padded = u" " + std::u16string(rest);
      rest = padded;
    }
    const Separator otherwise = FindSeparator(rest, u" ELSE ", u")ELSE ");
    if (otherwise.at == std::u16string_view::npos) {
      thenPart = rest;
    } else {
      std::tie(thenPart, elsePart) = SplitAt(rest, otherwise);
    }
    thenPart = TrimBlanksView(thenPart);
    elsePart = TrimBlanksView(elsePart);
  }

  // The whole line, condition included, is checked; inside a PROCEDURE any RESULT turns the
  // expansion into one error statement.
  if (function.kind != EnclosingFunction::kNone && UsesResultAsName(text)) {
    if (function.kind == EnclosingFunction::kProcedure)
      return {Msg(u"__ORBA_ERROR_ARI__PROCEDURE " + function.name + u": Resultは無効です",
                  u"__ORBA_ERROR_ARI__There is RESULT: " + function.name)};
    resultInFunction = true;
  }

  std::vector<std::u16string> out;
  out.push_back(u"IFB " + TrimBlanks(condition));
  // Example: "IF A THEN B" gives IFB A, B, ELSE, the no-op statement and ENDIF, while "IF A THEN"
  // with nothing after it gives only IFB A.
  if (thenPart.empty() && elsePart.empty()) return out;
  out.emplace_back(thenPart.empty() ? kNop : thenPart);
  out.emplace_back(u"ELSE");
  out.emplace_back(elsePart.empty() ? kNop : elsePart);
  out.emplace_back(u"ENDIF");
  return out;
}

void BuildStatementLists(const std::vector<std::u16string>& programText, Program& program,
                         StatementListener& listener) {
  program.statements.clear();
  program.sourceLines.clear();
  program.positions.clear();
  // One statement per line is only a starting size, since cut lines and expanded IFs add more.
  program.statements.reserve(programText.size());
  program.sourceLines.reserve(programText.size());
  program.positions.reserve(programText.size());

  Cutter cutter(program, listener);
  for (const std::u16string& line : programText) cutter.Line(line);

  program.kinds.assign(program.statements.size(), 0);
  program.matched.assign(program.statements.size(), 0);
  // Called once every line is cut and all side arrays match the statement count.
  listener.Finish();
}

}  // namespace orba::lang
