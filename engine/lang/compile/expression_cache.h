// Compiled expressions kept per statement, for one script thread.
//
// The executor asks for the compiled form of the text a statement evaluates;
// the first request compiles it, later requests find it. A statement may
// evaluate several texts (the three parts of a FOR, the values of a CASE
// list): up to kPerStatement of them are kept, further ones replace the
// oldest. Emptied at the start of every run.
#pragma once

#include <string_view>
#include <vector>

#include "engine/lang/compile/expression_parser.h"

namespace orba::lang {

class ExpressionCache {
 public:
  static constexpr size_t kPerStatement = 6;

  // The reference stays valid until the next Get or Clear; copy the
  // CompiledExpression (cheap) to keep it longer.
  const CompiledExpression& Get(int statementIndex, std::u16string_view text) {
    if (statementIndex < 0) {
      scratch_ = CompileExpression(text);
      return scratch_;
    }
    if (static_cast<size_t>(statementIndex) >= entries_.size())
      entries_.resize(static_cast<size_t>(statementIndex) + 1);
    Entry& entry = entries_[static_cast<size_t>(statementIndex)];
    for (const CompiledExpression& expression : entry.expressions)
      if (expression.Text() == text) return expression;
    if (entry.expressions.size() < kPerStatement) {
      entry.expressions.push_back(CompileExpression(text));
      return entry.expressions.back();
    }
    CompiledExpression& replaced = entry.expressions[entry.next];
    entry.next = (entry.next + 1) % kPerStatement;
    replaced = CompileExpression(text);
    return replaced;
  }

  void Clear() {
    entries_.clear();
    scratch_ = CompiledExpression();
  }

 private:
  struct Entry {
    std::vector<CompiledExpression> expressions;
    size_t next = 0;
  };
  std::vector<Entry> entries_;
  CompiledExpression scratch_;
};

}  // namespace orba::lang
