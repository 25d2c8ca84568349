// The compiled program: what the loader makes of the script files and what
// every later stage (definitions pass, block matching, checks, executor,
// error reporting, debugger) reads.
//
// A program is a list of statement texts plus side arrays indexed by
// statement number, all of the same length, so that anything known about
// statement i is reached in constant time. Statements are never removed:
// one that is consumed while precompiling is left as an empty string, so
// indices never shift.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orba::lang {

// One file that took part in the assembly: the main file first (index 0),
// then the included files in the order in which they were first CALLed.
struct TsvFileJyho {
  std::u16string path;          // the main path as given; an included file's upper-case key
  double modifiedTime = 0;      // seconds since 1970-01-01 UTC, as read before the run
};

// The line a statement came from: its 1-based number within its own file
// and the program-text line that produced it (normalised, escapes
// rewritten; for a line cut at ";" the statement's own part; for an
// expanded single-line IF the text of that IF).
struct SourceLine {
  int line = 0;
  std::u16string text;
};

// Where a statement executes: index into the file table and line number.
// A statement that does not execute (an emptied definition, the FEND that
// closes a file's top-level code) has no position.
struct StatementPosition {
  int file = -1;
  int line = 0;

  bool Executes() const { return file >= 0; }
  friend bool operator==(const StatementPosition&, const StatementPosition&) = default;
};

struct Program {
  std::vector<std::u16string> statements;
  std::vector<int> kinds;                   // statement kinds of block matching, 0 for none
  std::vector<SourceLine> sourceLines;
  std::vector<StatementPosition> positions;
  std::vector<uint8_t> matched;             // block matching: partner claimed by its opener
  std::vector<TsvFileJyho> files;

  size_t size() const { return statements.size(); }

  // The traditional text forms that messages and the debugger show:
  // "<line>,<source text>" and "<file index>,<line>" ("" when the statement
  // does not execute).
  std::u16string SourceLineEntry(size_t index) const;
  std::u16string PositionEntry(size_t index) const;

  void Clear();
};

}  // namespace orba::lang
