// The script editor's text: its lines, one breakpoint mark per line, undo
// and redo, search, and the character offsets the edit-control messages
// speak in. No window code: the Win32 view draws and drives it, the native
// build unit-tests it.
//
// Every change goes through Replace(range, text), the one edit primitive;
// undo and redo replay it backwards and forwards, and the marks follow the
// lines it moves (a line pushed down by lines inserted above it keeps its
// mark, a line removed takes its mark with it).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/text_file.h"
#include "kestrel/editor/colour_runs.h"

namespace orba::kestrel {

// The longest line the language reads; a longer file line is cut into
// pieces of this many characters, each but the last followed by "_".
inline constexpr int kMaxLineLength = 1020;

// A place in the text: 0-based line and column (UTF-16 units). Column 0 is
// before the first character, column = length after the last.
struct TextPos {
  int line = 0;
  int col = 0;
  friend bool operator==(TextPos a, TextPos b) { return a.line == b.line && a.col == b.col; }
  friend bool operator<(TextPos a, TextPos b) { return a.line != b.line ? a.line < b.line : a.col < b.col; }
  friend bool operator<=(TextPos a, TextPos b) { return !(b < a); }
};

// Cuts every line longer than kMaxLineLength as the language continues
// lines: the first 1020 characters and "_", then the rest on the next line
// (cut again while still too long); a rest that is exactly "_" is dropped,
// since the line already ends in one.
void SplitLongLines(TextLines& lines);

// What kind of edit a Replace is, so typing groups into one undo step.
enum class EditKind { kOther, kTyping, kDeleting };

class TextModel {
 public:
  TextModel();

  // Replaces the whole text (long lines split), clears the marks, the undo
  // history and the modified flag. An empty list gives one empty line: the
  // model always has at least one line.
  void Load(TextLines lines);
  TextLines Lines() const;

  int LineCount() const { return static_cast<int>(lines_.size()); }
  const std::u16string& Line(int line) const { return lines_[line].text; }
  int LineLength(int line) const { return static_cast<int>(lines_[line].text.size()); }
  // The text between two places, lines joined by `lineEnd`.
  std::u16string Text(TextPos from, TextPos to, std::u16string_view lineEnd = u"\r\n") const;
  std::u16string AllText(std::u16string_view lineEnd = u"\r\n") const;
  // Characters of the whole text (line ends counted as lineEndLength).
  int64_t TextLength() const;

  // The one edit: replaces [from, to) by `text` (CR LF, CR or LF break
  // lines) and returns the place after the inserted text. Records an undo
  // step (typing and deleting next to the previous step of the same kind
  // join it) and sets the modified flag.
  TextPos Replace(TextPos from, TextPos to, std::u16string_view text, EditKind kind = EditKind::kOther);
  // Closes the current undo step, so the next typing starts a new one.
  void BreakUndoGroup() { groupOpen_ = false; }

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // Undo and redo return the range the step leaves selected (the text it
  // put back); nothing when there is no step.
  std::optional<std::pair<TextPos, TextPos>> Undo();
  std::optional<std::pair<TextPos, TextPos>> Redo();
  void ClearUndo();

  bool IsModified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  // Breakpoint marks; a line outside the text reads as unmarked and
  // cannot be marked.
  bool HasMark(int line) const;
  void SetMark(int line, bool marked);
  std::vector<int> MarkedLines() const;
  // A mark's condition (the debugger's conditional breakpoint): it goes
  // where the mark goes and is dropped with it. Empty for plain marks and
  // unmarked lines; an unmarked line takes none.
  const std::u16string& MarkCondition(int line) const;
  void SetMarkCondition(int line, std::u16string condition);

  // Places clamped into the text.
  TextPos Clamp(TextPos pos) const;
  // Offsets count every line end as `lineEndLength` characters (2: CR LF,
  // as an edit control's text reads).
  int64_t OffsetOf(TextPos pos) const;
  TextPos PosOf(int64_t offset) const;
  int64_t LineStart(int line) const;
  static constexpr int lineEndLength = 2;

  // Case-insensitive search from `caret`. Down: the caret's line counts
  // after its first caret.col + 1 characters, then the lines below; the
  // first occurrence wins. Up: the caret's line counts up to caret.col,
  // then the lines above; the last occurrence in a line wins. Nothing for
  // an empty text.
  std::optional<TextPos> Search(bool down, std::u16string_view text, TextPos caret) const;

  // Colour runs of a line, computed by the colourer on first use and kept
  // until the line changes or Recolour() is called.
  using Colourer = std::function<ColourRuns(std::u16string_view line)>;
  void SetColourer(Colourer colourer);
  const ColourRuns& RunsOf(int line) const;
  // Computes the runs of every line now (loading colours the whole text).
  void ColourAll() const;
  // Forgets all runs (after the colours or classes changed).
  void Recolour();

  // Bumped by every change of the text; lets views notice changes.
  uint64_t Version() const { return version_; }
  // Lines touched since the last call: the first and the last line of the
  // changed range after the change, and whether the line count changed.
  struct Damage {
    int firstLine = -1;
    int lastLine = -1;
    bool linesMoved = false;
  };
  Damage TakeDamage();

 private:
  struct LineEntry {
    std::u16string text;
    mutable ColourRuns runs;
    mutable bool coloured = false;
    bool mark = false;
    std::u16string condition;  // of the mark
  };
  struct SavedMark {
    bool mark = false;
    std::u16string condition;
  };
  struct UndoStep {
    TextPos from;            // where the change starts
    std::u16string removed;  // the text it replaced (lines joined by "\n")
    std::u16string inserted; // the text it put in
    std::vector<SavedMark> marksBefore;  // marks of the lines the removed text spanned
    EditKind kind = EditKind::kOther;
  };

  TextPos ApplyReplace(TextPos from, TextPos to, std::u16string_view text, std::vector<SavedMark>* marksOfRemoved);
  TextPos EndOf(TextPos from, std::u16string_view text) const;
  void Touch(int first, int last, bool moved);
  std::optional<std::pair<TextPos, TextPos>> Replay(std::vector<UndoStep>& from, std::vector<UndoStep>& to);

  std::vector<LineEntry> lines_;
  std::vector<UndoStep> undo_;
  std::vector<UndoStep> redo_;
  bool groupOpen_ = false;
  bool modified_ = false;
  uint64_t version_ = 0;
  Damage damage_;
  Colourer colourer_;
  // Offsets of line starts, valid for lines below startsValid_.
  mutable std::vector<int64_t> starts_;
  mutable int startsValid_ = 0;
};

}  // namespace orba::kestrel
