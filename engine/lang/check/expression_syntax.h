// Where an expression text is malformed, found by the language's own
// parser before anything runs (the debugger checks a breakpoint's condition
// when it is typed). Names and calls are not looked up: an unknown function
// is no syntax fault.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orba::lang {

struct ExpressionFault {
  enum class Kind {
    kUnclosedString,       // a string literal without its closing quote
    kBadNumber,            // a malformed number
    kUnexpected,           // `piece` cannot stand there
    kIncomplete,           // the text ends where an operand must follow
    kUnclosedParenthesis,  // the "(" at `offset` is never closed
    kTooDeep,              // nested beyond the parser's limit
    kTooManyIndices,       // more than 16 indices in `piece`
  };
  Kind kind = Kind::kUnexpected;
  size_t offset = 0;     // 0-based, into the whole text
  std::u16string piece;  // the text found there
};

// The first fault of `text` in reading order (inside call arguments and
// indices too); nothing when it parses.
std::optional<ExpressionFault> FindExpressionFault(std::u16string_view text);

}  // namespace orba::lang
