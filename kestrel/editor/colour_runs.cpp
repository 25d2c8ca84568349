/*
 * Colours one script line. It cuts off a trailing "//" comment, upper-cases the code and treats
 * tabs as blanks, classifies each word with the WordClassifier, merges touching runs of one class,
 * and appends the comment run. ColourRunsText turns runs into comparable text, and
 * NoBreakpointLine uses the same comment and blank handling to judge whether a line can hold a
 * breakpoint.
 */
#include "kestrel/editor/colour_runs.h"

#include <algorithm>

#include "engine/common/string_helpers.h"
#include "kestrel/editor/editor_settings.h"
#include "kestrel/editor/word_classes.h"

namespace orba::kestrel {
namespace {

constexpr std::u16string_view kWordDelimiters = u" ,;()+-*/:!=<>{}[]";
// Run start and length are uint16_t, so lines are limited to that range.
constexpr size_t kLongestColouredLine = 65535;

// Tabs and full-width spaces count as blanks; positions do not move.
std::u16string BlanksAndUpper(std::u16string_view text) {
  std::u16string out = UpperCase(text);
  for (char16_t& c : out) {
    if (c == u'\t' || c == u'\u3000') c = u' ';
  }
  return out;
}

bool IsBlankText(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; });
}

void AppendNumber(std::u16string& out, int value) {
  std::string digits = std::to_string(value);
  out.append(digits.begin(), digits.end());
  out += u',';
}

}  // namespace

// A run of class 1 at 0 with length 5, followed by a run of class 3 at 6 with length 10, gives
// "1,0,5,3,6,10,".
std::u16string ColourRunsText(const ColourRuns& runs) {
  std::u16string out;
  for (const ColourRun& run : runs) {
    AppendNumber(out, run.wordClass);
    AppendNumber(out, run.start);
    AppendNumber(out, run.length);
  }
  return out;
}

ColourRuns LineColourRuns(std::u16string_view line, const WordClassifier& classifier,
                          const EditorSettings& settings) {
  ColourRuns runs;
  line = line.substr(0, std::min(line.size(), kLongestColouredLine));
  std::u16string_view code = line;
  ColourRun comment;
  // PosOutside's result is used as a 1-based position, with 0 meaning not found. For "x // c", at
  // is 3, so the code part is "x " and the comment run starts at 2 with length 6 - 3 + 1 = 4.
  if (int at = PosOutside(u"//", line); at > 0) {
    code = line.substr(0, at - 1);
    comment = {static_cast<uint16_t>(at - 1), static_cast<uint16_t>(line.size() - at + 1),
               static_cast<uint8_t>(NormaliseClass(kComment, settings))};
  }
  const std::u16string text = BlanksAndUpper(code);
  // These flags are plain substring searches over the whole code part, so the words can appear
  // anywhere on the line.
  const bool optionLine = text.find(u"OPTION ") != std::u16string::npos;
  const bool externalDeclLine = text.find(u"DEF_DLL ") != std::u16string::npos;
  const bool forLine = text.find(u"FOR ") != std::u16string::npos;
  const bool hasParen = text.find(u')') != std::u16string::npos;

  std::u16string_view rest = text;
  while (!IsBlankText(rest)) {
    // start is the offset where rest begins before SplitOff takes the next word.
    const size_t start = rest.data() - text.data();
    char16_t delimiter = 0;
    std::u16string_view word = SplitOff(rest, kWordDelimiters, {}, delimiter);
    if (word.empty()) continue;
    int wordClass = classifier.ClassifyWord(word, optionLine, externalDeclLine, settings);
    if (wordClass == kSyntax) {
      // TO, STEP and IN are statement words only in a FOR, VAR only in a
      // parameter list.
      if ((word == u"TO" || word == u"STEP" || word == u"IN") && !forLine) wordClass = kPlain;
      if (word == u"VAR" && !hasParen) wordClass = kPlain;
    }
    if (wordClass != kPlain) {
      // A word of the same class that begins exactly where the previous run ends extends that run
      // instead of adding a new one.
      if (!runs.empty() && runs.back().wordClass == wordClass && runs.back().start + runs.back().length == start) {
        runs.back().length += static_cast<uint16_t>(word.size());
        continue;
      }
      runs.push_back({static_cast<uint16_t>(start), static_cast<uint16_t>(word.size()),
                      static_cast<uint8_t>(wordClass)});
    }
  }
  // When the comment class normalises to kPlain, no comment run is added.
  if (comment.length > 0 && comment.wordClass != kPlain) {
    // Touching runs of one class read back from the screen as one run.
    if (!runs.empty() && runs.back().wordClass == comment.wordClass &&
        runs.back().start + runs.back().length == comment.start) {
      runs.back().length += comment.length;
    } else {
      runs.push_back(comment);
    }
  }
  return runs;
}

// An empty or comment-only line leaves no pieces, so the loop is skipped and the function returns
// true.
bool NoBreakpointLine(std::u16string_view line) {
  static constexpr std::u16string_view kBlockEnds[] = {u"ELSE", u"ENDIF", u"ENDTEXTBLOCK", u"ENDMODULE",
                                                       u"ENDCLASS"};
  static constexpr std::u16string_view kDeclarations[] = {u"FUNCTION ", u"PROCEDURE ", u"TEXTBLOCK ",
                                                          u"CONST ",    u"PUBLIC ",    u"OPTION ",
                                                          u"MODULE ",   u"CLASS "};
  if (int at = PosOutside(u"//", line); at > 0) line = line.substr(0, at - 1);
  std::u16string text = TrimBlanks(BlanksAndUpper(TrimBlanksView(line)));
  std::u16string_view rest = text;
  while (!rest.empty()) {
    char16_t delimiter = 0;
    std::u16string_view piece = TrimBlanksView(SplitOff(rest, u";", {}, delimiter));
    if (piece.empty()) continue;
    // Block ends must match the whole piece, so "ELSE X = 1" does not count as a block end.
    bool blockEnd = std::find(std::begin(kBlockEnds), std::end(kBlockEnds), piece) != std::end(kBlockEnds);
    bool declaration = std::any_of(std::begin(kDeclarations), std::end(kDeclarations),
                                   [&](std::u16string_view word) { return piece.starts_with(word); });
    // A single statement that is none of the three kinds makes the line able to hold a breakpoint.
    // For example, "ENDIF; X = 1" returns false at "X = 1".
    if (!blockEnd && !declaration && !piece.ends_with(u'_')) return false;
  }
  return true;
}

}  // namespace orba::kestrel
