// Cutting the assembled program text into statements: one statement per
// line, or one per ";"-separated part, with single-line IFs expanded into
// block form. Every statement is handed at once to the listener (the
// definitions pass), which may empty it or replace it by an error text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lang/load/program.h"

namespace orba::lang {

// What sees each statement as soon as it is appended: the definitions pass.
// It holds its own reference to Program::statements.
class StatementListener {
 public:
  virtual ~StatementListener() = default;
  // The statement at `index` was just appended; the listener may empty it
  // or replace it by "__ORBA_ERROR_ARI__<message>".
  virtual void OnStatement(size_t index) = 0;
  // Whether a TEXTBLOCK is open (its lines are collected, not compiled).
  virtual bool InTextblock() const = 0;
  // A single-line IF inside a FUNCTION uses RESULT: the function has one.
  virtual void NoteResultInFunction() {}
  // After the last statement (the kind and matched arrays are allocated).
  virtual void Finish() {}
};

// Fills the statement list and its side arrays from the program text. The
// file table (Program::files) is left as it is.
void BuildStatementLists(const std::vector<std::u16string>& programText, Program& program,
                         StatementListener& listener);

// The single steps, exposed for their own tests.

// "<#cr>", "<#tab>" and "<#dbl>" in any case become "<#_CR>", "<#_TAB>" and
// "<#_DBL>".
std::u16string RewriteEscapes(std::u16string_view line);
// Member access on a call result: "F(A).B" becomes "F[A].B". False (and the
// line unchanged) when the parentheses around a ")." do not balance.
bool RewriteCallThenMember(std::u16string& line);
// Whether the text uses RESULT as a name outside string literals.
bool UsesResultAsName(std::u16string_view text);

// Where the statement being expanded stands, for the RESULT rule.
struct EnclosingFunction {
  enum Kind { kNone, kFunction, kProcedure } kind = kNone;
  std::u16string name;
};
// "IF <condition> THEN <statement> [ELSE <statement>]" in block form, or one
// error statement. `resultInFunction` is set when a FUNCTION's IF uses RESULT.
std::vector<std::u16string> ExpandSingleLineIf(std::u16string_view text, const EnclosingFunction& function,
                                               bool& resultInFunction);

}  // namespace orba::lang
