/*
 * Turns one frame's variables and hash tables into three-column debugger grid rows, and writes an
 * edited value back into a variable. ListVariables and SetVariable choose the frame and pass it
 * on: the globals under the store's recursive lock, or the main script's innermost activation.
 * Rows list the variables first, by slot index, and the hash tables after them, so a row number
 * matches a slot index only for variables.
 */
#include "engine/lang/run/debug_variables.h"

#include <mutex>
#include <string>
#include <utility>

#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"

namespace orba::lang {

namespace {

// One "[]" per dimension; a count of zero gives an empty text.
std::u16string Brackets(size_t count) {
  std::u16string text;
  for (size_t i = 0; i < count; ++i) text += u"[]";
  return text;
}

// Joins at most `shown` items with ", " and appends ",..." when `more`; the caller works out
// `more` from the full count, not from how many items it passed.
std::u16string JoinShown(const std::vector<std::u16string>& items, size_t shown, bool more) {
  std::u16string text;
  for (size_t i = 0; i < items.size() && i < shown; ++i) {
    if (i > 0) text += u", ";
    text += items[i];
  }
  if (more) text += u",...";
  return text;
}

}  // namespace

std::vector<VariableGridRow> FrameVariableRows(THensuFmt& frame) {
  std::vector<VariableGridRow> rows;
  for (int i = 0; i < frame.VariableCount(); ++i) {
    const VariableSlot& slot = frame.Slot(i);
    VariableGridRow row;
    row[0] = frame.VariableName(i) + Brackets(slot.bounds.size());
    // A slot that does not hold exactly one value lists its first ten elements and cannot be
    // edited; an empty slot shows an empty text.
    if (slot.values.size() != 1) {
      std::vector<std::u16string> items;
      for (size_t k = 0; k < slot.values.size() && k < 10; ++k)
        items.push_back(ValueToText(slot.values[k], TextForm::Display));
      row[1] = JoinShown(items, 10, slot.values.size() > 10);
      row[2] = u"-1";
    } else if (slot.values[0].IsArray()) {
      const Value& array = slot.values[0];
      const std::vector<ArrayBound>& bounds = array.ArrayBounds();
      // Replaces the declared-bounds name: an array held in a value is shown with its own
      // dimensions.
      row[0] = frame.VariableName(i) + u"->" + Brackets(bounds.size());
      std::vector<std::u16string> items;
      if (!bounds.empty()) {
        // Along the last dimension, the other indices at their low bounds.
        std::vector<int64_t> at;
        for (const ArrayBound& b : bounds) at.push_back(b.low);
        const ArrayBound& last = bounds.back();
        for (int64_t k = 0; k < last.count && k < 10; ++k) {
          at.back() = last.low + k;
          const Value* element = array.ArrayElement(at);
          items.push_back(element ? ValueToText(*element, TextForm::Display) : std::u16string());
        }
        // Ten elements are gathered but only nine are shown. With last.count 12, elements low to
        // low+8 appear, then ",..."; with a count of 9, all nine appear with no mark.
        row[1] = JoinShown(items, 9, last.count >= 10);
      }
      row[2] = u"-1";
    } else {
      row[1] = ValueToText(slot.values[0], TextForm::Display);
      // A scalar's kind is its numeric type code as decimal text.
      row[2] = Utf8ToUtf16(std::to_string(slot.values[0].Type()));
    }
    rows.push_back(std::move(row));
  }
  for (int j = 0; j < frame.HashTableCount(); ++j) {
    TUZHash& table = frame.HashTable(j);
    VariableGridRow row;
    row[0] = frame.HashTableName(j) + u"[]";
    std::vector<std::u16string> items;
    const std::vector<std::u16string>& keys = table.KeysInOrder();
    for (size_t k = 0; k < keys.size() && k < 10; ++k)
      items.push_back(keys[k] + u":" + ValueToText(table.Get(keys[k]), TextForm::Display));
    row[1] = JoinShown(items, 10, keys.size() > 10);
    row[2] = u"-1";
    rows.push_back(std::move(row));
  }
  return rows;
}

bool SetFrameVariable(THensuFmt& frame, int row, Value value) {
  // Hash table rows follow the variables, so their row numbers fall outside this range and are
  // refused.
  if (row < 0 || row >= frame.VariableCount()) return false;
  VariableSlot& variable = frame.Slot(row);
  if (variable.values.empty()) return false;
  // Only the first element changes; the other elements of a declared array stay as they were.
  variable.values[0] = std::move(value);
  return true;
}

std::vector<VariableGridRow> ListVariables(TUScript& engine, VariableScope scope) {
  if (scope == VariableScope::Globals) {
    std::lock_guard<std::recursive_mutex> lock(engine.Store().GlobalLock());
    return FrameVariableRows(engine.Store().Globals());
  }
  const std::vector<Activation*>& running = engine.MainActivations();
  // Locals with no running function give an empty list.
  if (running.empty()) return {};
  return FrameVariableRows(running.back()->frame);
}

bool SetVariable(TUScript& engine, VariableScope scope, int row, Value value) {
  if (scope == VariableScope::Globals) {
    std::lock_guard<std::recursive_mutex> lock(engine.Store().GlobalLock());
    return SetFrameVariable(engine.Store().Globals(), row, std::move(value));
  }
  const std::vector<Activation*>& running = engine.MainActivations();
  if (running.empty()) return false;
  return SetFrameVariable(running.back()->frame, row, std::move(value));
}

}  // namespace orba::lang
