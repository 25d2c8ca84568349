/*
 * Holds the editor's text as a vector of line entries, each with its text, cached colour runs and
 * breakpoint mark. It keeps the derived state in step with every edit. Replace normalises line
 * breaks, records or joins an undo step and leaves the work to ApplyReplace. ApplyReplace rewrites
 * the lines, moves the marks, shortens the valid prefix of the line-start cache and reports damage
 * through Touch. Undo and Redo pass stored steps back through ApplyReplace via Replay. Line starts
 * and colour runs are computed lazily in const methods and kept in mutable members.
 */
#include "kestrel/editor/text_model.h"

#include <algorithm>

#include "engine/common/string_helpers.h"

namespace orba::kestrel {
namespace {

// Once the history grows past this many steps, the oldest step is dropped from the front.
constexpr size_t kUndoLimit = 1000;

// The text with every CR LF and lone CR made "\n".
std::u16string NormaliseBreaks(std::u16string_view text) {
  // For example, a CR LF b CR c becomes a LF b LF c; a lone LF is kept as it is.
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      out += u'\n';
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Cuts at every LF into views of `text`, which must outlive them. n breaks give n + 1 pieces, so
// an empty text gives one empty piece and a trailing break gives an empty last piece.
std::vector<std::u16string_view> SplitAtBreaks(std::u16string_view text) {
  std::vector<std::u16string_view> pieces;
  size_t start = 0;
  for (size_t at = text.find(u'\n'); at != std::u16string_view::npos; at = text.find(u'\n', start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

void SplitLongLines(TextLines& lines) {
  auto tooLong = [](const std::u16string& line) { return line.size() > static_cast<size_t>(kMaxLineLength); };
  // Returns without copying when no line is too long.
  if (std::none_of(lines.begin(), lines.end(), tooLong)) return;
  TextLines out;
  out.reserve(lines.size() + 16);
  for (std::u16string& line : lines) {
    if (!tooLong(line)) {
      out.push_back(std::move(line));
      continue;
    }
    std::u16string_view rest = line;
    bool restIsContinuation = false;
    // A 2500-character line yields 1020 characters plus "_", another 1020 plus "_", then the last
    // 460. A line of exactly 2040 characters ends with a full 1020-character piece, so the rest is
    // never empty.
    while (rest.size() > static_cast<size_t>(kMaxLineLength)) {
      std::u16string piece;
      piece.reserve(kMaxLineLength + 1);
      piece.append(rest.substr(0, kMaxLineLength)).push_back(u'_');
      out.push_back(std::move(piece));
      rest.remove_prefix(kMaxLineLength);
      if (rest == u"_") {
        restIsContinuation = true;
        break;
      }
    }
    if (!restIsContinuation) out.emplace_back(rest);
  }
  lines = std::move(out);
}

// Starts with one empty line. No edit can remove the last line, because SplitAtBreaks always gives
// at least one piece, so LineCount() - 1 is a valid line.
TextModel::TextModel() { lines_.resize(1); }

void TextModel::Load(TextLines lines) {
  SplitLongLines(lines);
  lines_.clear();
  // Fresh entries carry no mark and no runs, so the old marks and colours go away with the old
  // lines.
  lines_.resize(std::max<size_t>(lines.size(), 1));
  for (size_t i = 0; i < lines.size(); ++i) lines_[i].text = std::move(lines[i]);
  ClearUndo();
  modified_ = false;
  // Every cached line start is stale after a reload.
  startsValid_ = 0;
  Touch(0, LineCount() - 1, true);
}

TextLines TextModel::Lines() const {
  TextLines out;
  out.reserve(lines_.size());
  for (const LineEntry& line : lines_) out.push_back(line.text);
  return out;
}

std::u16string TextModel::Text(TextPos from, TextPos to, std::u16string_view lineEnd) const {
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  if (from.line == to.line) return lines_[from.line].text.substr(from.col, to.col - from.col);
  std::u16string out = lines_[from.line].text.substr(from.col);
  for (int line = from.line + 1; line < to.line; ++line) out.append(lineEnd).append(lines_[line].text);
  out.append(lineEnd).append(lines_[to.line].text, 0, to.col);
  return out;
}

std::u16string TextModel::AllText(std::u16string_view lineEnd) const {
  return Text({0, 0}, {LineCount() - 1, LineLength(LineCount() - 1)}, lineEnd);
}

// With lines "ab" and "c", the last line starts at 2 + 2 = 4, so the length is 5.
int64_t TextModel::TextLength() const { return LineStart(LineCount() - 1) + LineLength(LineCount() - 1); }

TextPos TextModel::Clamp(TextPos pos) const {
  pos.line = std::clamp(pos.line, 0, LineCount() - 1);
  pos.col = std::clamp(pos.col, 0, LineLength(pos.line));
  return pos;
}

int64_t TextModel::LineStart(int line) const {
  line = std::clamp(line, 0, LineCount() - 1);
  // When the line count has changed, the cache is resized and its valid prefix is cut to the new
  // size.
  if (starts_.size() != lines_.size()) {
    starts_.resize(lines_.size());
    startsValid_ = std::min<int>(startsValid_, static_cast<int>(lines_.size()));
  }
  if (startsValid_ == 0) {
    starts_[0] = 0;
    startsValid_ = 1;
  }
  // Extends the valid prefix only as far as the requested line; lines "ab", "" and "xyz" start at
  // 0, 4 and 6.
  for (int i = startsValid_; i <= line; ++i) starts_[i] = starts_[i - 1] + LineLength(i - 1) + lineEndLength;
  startsValid_ = std::max(startsValid_, line + 1);
  return starts_[line];
}

int64_t TextModel::OffsetOf(TextPos pos) const {
  pos = Clamp(pos);
  return LineStart(pos.line) + pos.col;
}

TextPos TextModel::PosOf(int64_t offset) const {
  if (offset <= 0) return {0, 0};
  LineStart(LineCount() - 1);  // all starts known
  auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  int line = static_cast<int>(after - starts_.begin()) - 1;
  return Clamp({line, static_cast<int>(std::min<int64_t>(offset - starts_[line], LineLength(line)))});
}

TextPos TextModel::EndOf(TextPos from, std::u16string_view text) const {
  // Finds the place reached after inserting `text` at `from`. From {2, 5}, the text ab LF cd ends
  // at {3, 2}; text without a break only advances the column.
  size_t lastBreak = text.rfind(u'\n');
  if (lastBreak == std::u16string_view::npos) return {from.line, from.col + static_cast<int>(text.size())};
  int breaks = static_cast<int>(std::count(text.begin(), text.end(), u'\n'));
  return {from.line + breaks, static_cast<int>(text.size() - lastBreak - 1)};
}

void TextModel::Touch(int first, int last, bool moved) {
  ++version_;
  // A firstLine below 0 means no damage is pending. Otherwise the ranges are merged, so several
  // edits between two TakeDamage calls report one span.
  if (damage_.firstLine < 0) {
    damage_ = {first, last, moved};
  } else {
    damage_.firstLine = std::min(damage_.firstLine, first);
    damage_.lastLine = std::max(damage_.lastLine, last);
    damage_.linesMoved = damage_.linesMoved || moved;
  }
}

TextModel::Damage TextModel::TakeDamage() {
  Damage damage = damage_;
  damage_ = {};
  return damage;
}

TextPos TextModel::ApplyReplace(TextPos from, TextPos to, std::u16string_view text,
                                std::vector<SavedMark>* marksOfRemoved) {
  // Callers pass clamped, ordered places. One saved mark is kept for each line the removed range
  // touches, so undo can restore them.
  if (marksOfRemoved) {
    marksOfRemoved->clear();
    for (int line = from.line; line <= to.line; ++line) marksOfRemoved->push_back({lines_[line].mark, lines_[line].condition});
  }
  std::vector<std::u16string_view> pieces = SplitAtBreaks(text);
  const int newCount = static_cast<int>(pieces.size());
  const int oldCount = to.line - from.line + 1;

  // The mark of a line goes where its text goes: a line whose whole text
  // ends up after the inserted text (an insertion at its start) takes the
  // mark along; a line removed up to its end loses it.
  bool headMark = from.col > 0 && lines_[from.line].mark;
  bool tailMark = false;
  if (from.col == 0) {
    if (to.line == from.line) tailMark = lines_[from.line].mark;
    else if (to.col == 0) tailMark = lines_[to.line].mark;
  }
  std::u16string headCondition = headMark ? lines_[from.line].condition : std::u16string();
  std::u16string tailCondition =
      tailMark ? lines_[to.line].condition : std::u16string();

  // The tail is copied first because the entry at to.line may be overwritten or erased below.
  std::u16string tail = lines_[to.line].text.substr(to.col);
  std::u16string& first = lines_[from.line].text;
  first.resize(from.col);
  // Entries are inserted or erased so that exactly newCount of them start at from.line. Each one
  // is then rewritten, and the first keeps its text before from.col.
  if (newCount > oldCount) {
    lines_.insert(lines_.begin() + to.line + 1, newCount - oldCount, LineEntry{});
  } else if (newCount < oldCount) {
    lines_.erase(lines_.begin() + from.line + newCount, lines_.begin() + from.line + oldCount);
  }
  for (int i = 0; i < newCount; ++i) {
    LineEntry& line = lines_[from.line + i];
    if (i > 0) line.text.assign(pieces[i]);
    else line.text.append(pieces[0]);
    line.coloured = false;
    line.runs.clear();
    line.mark = false;
    line.condition.clear();
  }
  // Example: with lines "ab" and "cd", replacing {0,1}-{1,1} by X LF Y takes the tail "d" and
  // makes the lines "aX" and "Y". The end is {1,1}, and appending the tail gives "Yd".
  TextPos end{from.line + newCount - 1, static_cast<int>(lines_[from.line + newCount - 1].text.size())};
  lines_[end.line].text += tail;
  // On a single resulting line the head mark wins. With several lines the head mark stays on the
  // first line, and the tail mark moves to the last line, where the tail text went.
  if (newCount == 1) {
    lines_[from.line].mark = headMark || tailMark;
    lines_[from.line].condition = headMark ? std::move(headCondition) : std::move(tailCondition);
  } else {
    lines_[from.line].mark = headMark;
    lines_[from.line].condition = std::move(headCondition);
    lines_[end.line].mark = tailMark;
    lines_[end.line].condition = std::move(tailCondition);
  }
  // The start of from.line itself is unchanged; only the starts after it need recomputing.
  startsValid_ = std::min(startsValid_, from.line + 1);
  // If the line count is unchanged, only the rewritten lines are damaged. Otherwise every line
  // below shifts, so the damage runs to the last line.
  Touch(from.line, newCount == oldCount ? end.line : LineCount() - 1, newCount != oldCount);
  modified_ = true;
  return end;
}

TextPos TextModel::Replace(TextPos from, TextPos to, std::u16string_view text, EditKind kind) {
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  std::u16string inserted = NormaliseBreaks(text);
  // Replacing an empty range with nothing records no step and leaves the modified flag as it was.
  if (from == to && inserted.empty()) return from;

  UndoStep step;
  step.from = from;
  // The removed text is joined by LF, the form ApplyReplace and EndOf expect when the step is
  // replayed.
  step.removed = Text(from, to, u"\n");
  step.inserted = inserted;
  step.kind = kind;
  TextPos end = ApplyReplace(from, to, inserted, &step.marksBefore);
  // A new edit makes the redo history unreachable.
  redo_.clear();

  // Typing and deleting next to the previous step of the same kind extend it.
  const bool singleLine = step.removed.find(u'\n') == std::u16string::npos &&
                          inserted.find(u'\n') == std::u16string::npos;
  // Only single-line steps of the typing or deleting kind join, and only while the group is open;
  // the joined step keeps its own saved marks.
  if (groupOpen_ && singleLine && !undo_.empty() && undo_.back().kind == kind && kind != EditKind::kOther) {
    UndoStep& last = undo_.back();
    if (kind == EditKind::kTyping && step.removed.empty() && last.removed.empty() &&
        EndOf(last.from, last.inserted) == from) {
      last.inserted += inserted;
      return end;
    }
    if (kind == EditKind::kDeleting && inserted.empty() && last.inserted.empty()) {
      // Example: the last step removed "c" at {0,3}; removing {0,2}-{0,3} now leaves one step from
      // {0,2} that removed "bc".
      if (to == last.from) {  // Backspace: the removed text lies before
        last.from = from;
        last.removed.insert(0, step.removed);
        return end;
      }
      if (from == last.from) {  // Delete: the removed text lies after
        last.removed += step.removed;
        return end;
      }
    }
  }
  // A typing or deleting step opens a group for the next edit; any other kind closes it.
  groupOpen_ = kind != EditKind::kOther;
  undo_.push_back(std::move(step));
  // Erasing the front shifts the whole vector; at most one step above the limit exists at any
  // time.
  if (undo_.size() > kUndoLimit) undo_.erase(undo_.begin());
  return end;
}

std::optional<std::pair<TextPos, TextPos>> TextModel::Replay(std::vector<UndoStep>& from,
                                                              std::vector<UndoStep>& to) {
  if (from.empty()) return std::nullopt;
  // Closing the group keeps a later keystroke from joining the replayed step.
  groupOpen_ = false;
  UndoStep step = std::move(from.back());
  from.pop_back();
  // The step's inserted text now runs from step.from to this end. It is replaced by the removed
  // text, and the marks found there are saved for the reverse step.
  TextPos end = EndOf(step.from, step.inserted);
  std::vector<SavedMark> marksNow;
  ApplyReplace(step.from, end, step.removed, &marksNow);
  // The saved marks go back onto the lines from step.from on, bounded by the current line count.
  for (size_t i = 0; i < step.marksBefore.size() && step.from.line + static_cast<int>(i) < LineCount(); ++i) {
    lines_[step.from.line + i].mark = step.marksBefore[i].mark;
    lines_[step.from.line + i].condition = step.marksBefore[i].condition;
  }
  std::pair<TextPos, TextPos> range{step.from, EndOf(step.from, step.removed)};
  // Swapping the texts and the marks turns the step into its own inverse, so the other stack can
  // replay it the same way.
  std::swap(step.removed, step.inserted);
  step.marksBefore = std::move(marksNow);
  to.push_back(std::move(step));
  return range;
}

// Both set the modified flag, since ApplyReplace does, even when the undo returns to the text last
// saved.
std::optional<std::pair<TextPos, TextPos>> TextModel::Undo() { return Replay(undo_, redo_); }
std::optional<std::pair<TextPos, TextPos>> TextModel::Redo() { return Replay(redo_, undo_); }

void TextModel::ClearUndo() {
  undo_.clear();
  redo_.clear();
  groupOpen_ = false;
}

bool TextModel::HasMark(int line) const { return line >= 0 && line < LineCount() && lines_[line].mark; }

void TextModel::SetMark(int line, bool marked) {
  if (line < 0 || line >= LineCount()) return;
  lines_[line].mark = marked;
  // Unmarking drops the condition, so a later mark starts plain.
  if (!marked) lines_[line].condition.clear();
}

const std::u16string& TextModel::MarkCondition(int line) const {
  // A static empty string keeps the returned reference valid for lines outside the text.
  static const std::u16string none;
  return line >= 0 && line < LineCount() ? lines_[line].condition : none;
}

void TextModel::SetMarkCondition(int line, std::u16string condition) {
  if (HasMark(line)) lines_[line].condition = std::move(condition);
}

std::vector<int> TextModel::MarkedLines() const {
  std::vector<int> marked;
  for (int line = 0; line < LineCount(); ++line) {
    if (lines_[line].mark) marked.push_back(line);
  }
  return marked;
}

std::optional<TextPos> TextModel::Search(bool down, std::u16string_view text, TextPos caret) const {
  if (text.empty()) return std::nullopt;
  caret = Clamp(caret);
  // Case is ignored by comparing upper-cased copies of the search text and of each line.
  const std::u16string wanted = UpperCase(text);
  if (down) {
    for (int line = caret.line; line < LineCount(); ++line) {
      std::u16string upper = UpperCase(lines_[line].text);
      // Skipping caret.col + 1 units means a match that starts at the caret is not found again, so
      // repeated searches move on: in "abcabc" with the caret at 0, "abc" is found at 3. A caret
      // at the end of its line skips that line.
      size_t skip = line == caret.line ? static_cast<size_t>(caret.col) + 1 : 0;
      if (skip > upper.size()) continue;
      size_t at = upper.find(wanted, skip);
      if (at != std::u16string::npos) return TextPos{line, static_cast<int>(at)};
    }
  } else {
    for (int line = caret.line; line >= 0; --line) {
      std::u16string upper = UpperCase(lines_[line].text);
      // Cutting the caret's line at the caret means an upward match must end at or before it.
      if (line == caret.line) upper.resize(caret.col);
      size_t at = upper.rfind(wanted);
      if (at != std::u16string::npos) return TextPos{line, static_cast<int>(at)};
    }
  }
  return std::nullopt;
}

void TextModel::SetColourer(Colourer colourer) {
  colourer_ = std::move(colourer);
  Recolour();
}

const ColourRuns& TextModel::RunsOf(int line) const {
  // The runs are cached in mutable members, so this const call may run the colourer; without a
  // colourer a line has no runs. The returned reference points into the line's entry, so an edit
  // that inserts or erases lines can invalidate it.
  const LineEntry& entry = lines_[line];
  if (!entry.coloured) {
    entry.runs = colourer_ ? colourer_(entry.text) : ColourRuns{};
    // Trims the capacity kept for each line.
    entry.runs.shrink_to_fit();
    entry.coloured = true;
  }
  return entry.runs;
}

void TextModel::ColourAll() const {
  for (int line = 0; line < LineCount(); ++line) RunsOf(line);
}

void TextModel::Recolour() {
  for (LineEntry& line : lines_) {
    line.coloured = false;
    line.runs.clear();
  }
  // Every line may now draw differently, but no line has moved.
  Touch(0, LineCount() - 1, false);
}

}  // namespace orba::kestrel
