// Normalising script lines as they are assembled into the program text:
// comments go, continuation lines ("_" at the end) are joined onto the last
// physical line, blanks are tidied, and everything outside string literals
// is upper-cased (member names after "." keep their case), so that names
// and keywords compare without regard to case from here on. Lines inside a
// TEXTBLOCK stay exactly as written.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace orba::lang {

// The first word of a line, upper-cased: the text before the first ";" or
// blank, after leading blanks.
std::u16string FirstWordOfLine(std::u16string_view line);

// Tabs and ideographic spaces outside string literals become spaces, then
// the line is trimmed.
std::u16string ConvertBlanks(std::u16string_view line);

class LineNormalizer {
 public:
  // Forgets the TEXTBLOCK and continuation states and the module numbers
  // (at the start of every assembly).
  void Reset();

  // Normalises one physical line. With numberModules (the assembler's own
  // walk), MODULE and CLASS headers get their module number appended.
  std::u16string Normalize(std::u16string_view raw, bool numberModules);

  bool InTextblock() const { return inTextblock_; }
  // The last line was TEXTBLOCK content and came back unchanged.
  bool LastWasTextblockContent() const { return lastWasTextblockContent_; }
  // The last line ended in "_" and went into the pending continuation.
  bool LastLineContinued() const { return lastLineContinued_; }
  bool ContinuationPending() const { return pending_; }

  // Ends a pending continuation that has no line left to complete it (the
  // end of a file): the collected text, normalised as a line of its own.
  std::u16string FlushContinuation(bool numberModules);

 private:
  std::u16string Finish(std::u16string_view joined, bool numberModules);
  std::u16string NumberModule(std::u16string line);

  bool inTextblock_ = false;
  bool lastWasTextblockContent_ = false;
  bool lastLineContinued_ = false;
  bool pending_ = false;
  std::u16string pendingText_;
  std::unordered_map<std::u16string, int> moduleNumbers_;
};

}  // namespace orba::lang
