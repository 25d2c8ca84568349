// How one line of a script is coloured: runs of a word class over a range
// of characters, and the text form in which colourings are compared
// ("class,start,length," per run).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orba::kestrel {

// Word classes; the options window lists them in this order.
enum WordClass : int {
  kPlain = 0,
  kSyntax = 1,
  kConstant = 2,
  kSpecialVar = 3,
  kComment = 4,
  kFunction = 5,
  kString = 6,
};
inline constexpr int kWordClassCount = 7;  // 0 (plain text) and the six classes

struct ColourRun {
  uint16_t start = 0;   // 0-based within the line
  uint16_t length = 0;  // characters
  uint8_t wordClass = 0;
  friend bool operator==(const ColourRun&, const ColourRun&) = default;
};
using ColourRuns = std::vector<ColourRun>;

// "class,start,length," for each run, in order; two colourings are equal
// exactly when their texts are.
std::u16string ColourRunsText(const ColourRuns& runs);

class WordClassifier;
struct EditorSettings;

// The runs a line should show: its words classified one by one (cut at the
// 18 delimiters " ,;()+-*/:!=<>{}[]" outside double quotes), then a comment
// run from "//" (outside quotes) to the end of the line. Lines longer than
// 65535 characters are coloured over their first 65535 only.
ColourRuns LineColourRuns(std::u16string_view line, const WordClassifier& classifier,
                          const EditorSettings& settings);

// True when a breakpoint on this line would never be reached: blank lines,
// comments, block ends (ELSE, ENDIF, ...), declarations (FUNCTION f(),
// CONST ...) and lines continued with "_". A line with several statements
// (";") can hold one when any statement can.
bool NoBreakpointLine(std::u16string_view line);

}  // namespace orba::kestrel
