/*
 * Turns the source text of an array argument into an ArrayReference, then reads or writes the
 * elements it stands for. ResolveArrayReference tries three readings in turn: a declared array
 * picked by fewer indices than it has dimensions, a row of a two-dimensional array value named
 * with one index more, and the plain value of the text. ReadElements and WriteElements work on
 * copies. A declared run is recomputed under the lock on each call, while an array value is
 * changed in a copy and assigned back by name. RunOf and RowOf hold the index arithmetic that
 * resolving, reading and writing share.
 */
#include "engine/builtins/arrays/array_reference.h"

#include <limits>
#include <mutex>
#include <optional>

#include "engine/common/message_language.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/run/expression_eval.h"
#include "engine/lang/data/variable_store.h"

namespace orba::builtins {
namespace {

using lang::Value;

struct NameAndIndices {
  std::u16string name;
  std::vector<std::u16string> indices;  // the index texts, "][" and "," both separating
  // Set whenever the text ends in ']' and holds a '['. When false, name is the whole text and
  // indices is empty.
  bool hasIndices = false;
};

// Splits "NAME[i][j, k]" into the name and the index texts (outside quotes
// and nested brackets).
NameAndIndices SplitNameAndIndices(std::u16string_view text) {
  NameAndIndices out;
  const size_t open = text.find(u'[');
  // A text without a trailing ']' or without any '[' is only a name, e.g. "A" or "f(1)".
  if (text.empty() || text.back() != u']' || open == std::u16string_view::npos) {
    out.name = std::u16string(text);
    return out;
  }
  out.hasIndices = true;
  out.name = std::u16string(text.substr(0, open));
  // inner drops the first '[' and the final ']'. For "A[1][2, f(3,4)]" it is "1][2, f(3,4)", which
  // the loop splits into "1", "2" and " f(3,4)", with the blank kept.
  const std::u16string_view inner = text.substr(open + 1, text.size() - open - 2);
  std::u16string current;
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < inner.size(); ++i) {
    const char16_t c = inner[i];
    // The quote toggles before the checks below, so separators inside a quoted string stay part of
    // the current index.
    if (c == u'"') quoted = !quoted;
    if (!quoted) {
      // Parentheses and brackets share one depth counter, so a comma or "][" inside f(3,4) or
      // B[1,2] stays in the index.
      if (c == u'(' || c == u'[') ++depth;
      if ((c == u')' || c == u']') && depth > 0) {
        --depth;
        current += c;
        continue;
      }
      if (depth == 0 && c == u',') {
        out.indices.push_back(current);
        current.clear();
        continue;
      }
      // A "][" at depth zero ends one index and starts the next; ++i skips the '['.
      if (depth == 0 && c == u']' && i + 1 < inner.size() && inner[i + 1] == u'[') {
        out.indices.push_back(current);
        current.clear();
        ++i;
        continue;
      }
    }
    current += c;
  }
  // The last index is pushed even when empty, so "A[]" yields one empty index text.
  out.indices.push_back(current);
  return out;
}

// Rebuilds NAME[i][j] from the first count index texts, always in the "][" form, so "M" with
// {"1","2"} and count 1 gives "M[1]". With count 0 the result is the bare name.
std::u16string JoinIndices(const std::u16string& name, const std::vector<std::u16string>& indices, size_t count) {
  if (count == 0) return name;
  std::u16string text = name + u"[";
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += u"][";
    text += indices[i];
  }
  return text + u"]";
}

// A text that names a variable (with or without indices), so a changed
// array value can be assigned back to it.
bool IsPlace(std::u16string_view text) {
  const size_t open = text.find(u'[');
  const std::u16string_view name = text.substr(0, open);
  // Only the part before the first '[' is checked. It must be non-empty, must not start with a
  // digit, and must hold none of these operator, quote, blank or separator characters, so "A[i+1]"
  // passes but "A+1" and "f(x)" do not.
  if (name.empty() || (name[0] >= u'0' && name[0] <= u'9')) return false;
  return name.find_first_of(u"()\"' +-*/=<>!&|,;:\t") == std::u16string_view::npos;
}

// The run of a declared array picked by leading indices: every given index
// inside its bound, the run inside the vector.
bool RunOf(const lang::VariableSlot& slot, const std::vector<int64_t>& leading, size_t& start, size_t& count) {
  const size_t dims = slot.bounds.size();
  // At least one dimension must stay unpicked, since picking every dimension names a single
  // element rather than a run.
  if (leading.size() >= dims) return false;
  std::vector<int64_t> extent(dims);
  // Bounds are upper bounds, so each extent is bound + 1, clamped at zero.
  for (size_t d = 0; d < dims; ++d) extent[d] = slot.bounds[d] + 1 < 0 ? 0 : slot.bounds[d] + 1;
  int64_t first = 0;
  for (size_t d = 0; d < leading.size(); ++d) {
    if (leading[d] < 0 || leading[d] >= extent[d]) return false;
    first = first * extent[d] + leading[d];
  }
  int64_t length = 1;
  for (size_t d = leading.size(); d < dims; ++d) length *= extent[d];
  // Leading indices fold in row-major order and are then scaled by the run length. For bounds
  // {2,3} the extents are {3,4}, and leading {1} gives first 1 and length 4, so the run starts at
  // 4 and holds 4 values.
  first *= length;
  // A run past the stored values is refused. ReadElements and WriteElements repeat this check
  // under the lock, so a slot changed since resolving is caught there.
  if (first + length > static_cast<int64_t>(slot.values.size())) return false;
  start = static_cast<size_t>(first);
  count = static_cast<size_t>(length);
  return true;
}

std::unique_lock<std::recursive_mutex> LockFor(BuiltinCall& call, const lang::THensuFmt* frame) {
  lang::VariableStore& store = call.context.store;
  // Only the global frame's slots are taken under GlobalLock. Any other frame gets an empty lock,
  // so callers hold the result the same way in both cases.
  if (frame == &store.Globals()) return std::unique_lock<std::recursive_mutex>(store.GlobalLock());
  return std::unique_lock<std::recursive_mutex>();
}

// Evaluates an index text to an integer; Failed after a reported error.
Resolved EvaluateIndex(BuiltinCall& call, const std::u16string& text, int64_t& index) {
  // Failed means evaluation failed and was already reported. Unusable means the value has no
  // integer form per IndexToInteger, and the caller reports it.
  lang::EvalOutcome outcome = lang::EvaluateExpression(text, call.context);
  if (outcome.failed) return Resolved::Failed;
  const std::optional<int64_t> integer = lang::IndexToInteger(outcome.value);
  if (!integer) return Resolved::Unusable;
  index = *integer;
  return Resolved::Ok;
}

// Position of row `row` in a two-dimensional array value, and its length.
bool RowOf(const Value& array, int64_t row, size_t& start, size_t& count) {
  const auto& bounds = array.ArrayBounds();
  if (bounds.size() != 2) return false;
  // Rows run from bounds[0].low for bounds[0].count rows. With low 1, count 3 and 4 columns, row 2
  // starts at (2 - 1) * 4 = 4, and row 4 is refused.
  if (row < bounds[0].low || row >= bounds[0].low + bounds[0].count) return false;
  count = static_cast<size_t>(bounds[1].count);
  start = static_cast<size_t>(row - bounds[0].low) * count;
  return true;
}

}  // namespace

const std::u16string& ArgumentSource(const BuiltinCall& call, int i) {
  static const std::u16string kNone;
  // Positions out of range give a shared empty text, which QuickSortArrays treats as an omitted
  // argument.
  if (i < 0 || static_cast<size_t>(i) >= call.site.arguments.size()) return kNone;
  return call.site.arguments[static_cast<size_t>(i)].text;
}

std::u16string ArrayUnspecifiedMessage(std::u16string_view text) {
  return Msg(u"配列指定外です: " + std::u16string(text), u"Array unspecified: " + std::u16string(text));
}

Value IntegerValue(int64_t value) {
  // Values outside the int32 range become a double-valued Number rather than an Int32.
  if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
    return Value::Int32(static_cast<int32_t>(value));
  return Value::Number(static_cast<double>(value));
}

Resolved ResolveArrayReference(BuiltinCall& call, std::u16string_view text, ArrayReference& reference,
                               ResolveOptions options) {
  lang::VariableStore& store = call.context.store;
  // The reference is reset first, so fields from an earlier use never survive a resolve that
  // returns early.
  reference = ArrayReference{};
  const NameAndIndices split = SplitNameAndIndices(text);

  // 1. A declared array, whole or with fewer indices than it has dimensions.
  if (!split.name.empty() && IsPlace(split.name)) {
    const lang::ArrayArgument found = store.ResolveArrayArgument(split.name, call.context, true);
    if (found.Found()) {
      size_t dims = 0;
      {
        // The dimension count is read under the lock, and the lock is dropped before the index
        // texts are evaluated. The run is then checked again under a fresh lock.
        auto lock = LockFor(call, found.frame);
        dims = found.frame->Slot(found.slot).bounds.size();
      }
      // A declared array without bounds, or a text with as many indices as dimensions, falls
      // through to the value readings below.
      if (dims > 0 && split.indices.size() < dims) {
        reference.kind = ArrayReference::Kind::Declared;
        reference.frame = found.frame;
        reference.slot = found.slot;
        for (const std::u16string& indexText : split.indices) {
          int64_t index = 0;
          const Resolved r = EvaluateIndex(call, indexText, index);
          if (r != Resolved::Ok) return r;
          reference.leading.push_back(index);
        }
        auto lock = LockFor(call, found.frame);
        size_t start = 0, count = 0;
        // start and count are only checked here, since ReadElements and WriteElements compute them
        // again.
        return RunOf(found.frame->Slot(found.slot), reference.leading, start, count) ? Resolved::Ok
                                                                                       : Resolved::Unusable;
      }
    }
  }

  // 2. A two-dimensional array value written with one index more: a row.
  if (split.hasIndices && !split.indices.empty() && IsPlace(text)) {
    // The base is the text without its last index, e.g. "M[1]" for "M[1][2]" and "M" for "M[2]".
    const std::u16string base = JoinIndices(split.name, split.indices, split.indices.size() - 1);
    // The error flag is saved and restored around this probe read, so a base that cannot be read
    // leaves no error mark and the third reading still runs.
    const bool flag = call.context.frame.errorFlag;
    Value baseValue = store.GetValue(base, call.context, true);
    call.context.frame.errorFlag = flag;
    if (baseValue.IsArray() && baseValue.ArrayDimensions() == 2) {
      int64_t row = 0;
      const Resolved r = EvaluateIndex(call, split.indices.back(), row);
      if (r != Resolved::Ok) return r;
      size_t start = 0, count = 0;
      if (!RowOf(baseValue, row, start, count)) return Resolved::Unusable;
      reference.kind = ArrayReference::Kind::Value;
      reference.value = std::move(baseValue);
      reference.hasRow = true;
      reference.row = row;
      // Writing the row changes a copy of the whole base value, which is then assigned back to the
      // base text.
      reference.assignTo = base;
      return Resolved::Ok;
    }
  }

  // 3. Any other text: its value. A variable (or element) is read without
  // the reader's own messages: an unknown plain name is reported as an
  // unknown array name, any other failed read (an index outside the array)
  // as an unusable array.
  Value value;
  const std::u16string textCopy(text);
  // A dotted name that is not a module member is evaluated as an expression rather than read as a
  // variable.
  const bool comMember = split.name.find(u'.') != std::u16string::npos &&
                         !store.IsModuleMember(split.name, call.context.frame);
  if (IsPlace(text) && !comMember) {
    const bool flag = call.context.frame.errorFlag;
    // The flag is cleared so that failedRead reflects this read alone. Afterwards it is set again
    // if it was set before or if this read failed.
    call.context.frame.errorFlag = false;
    value = store.GetValue(textCopy, call.context, true);
    const bool failedRead = call.context.frame.errorFlag;
    call.context.frame.errorFlag = flag || failedRead;
    // A plain name that cannot be read gets the unknown-name message and Failed. With indices, the
    // caller reports Unusable instead.
    if (failedRead && !split.hasIndices) {
      store.ResolveArrayArgument(textCopy, call.context, false);  // reports the unknown name
      return Resolved::Failed;
    }
    if (failedRead) return Resolved::Unusable;
  } else {
    lang::EvalOutcome outcome = lang::EvaluateExpression(text, call.context);
    if (outcome.failed) return Resolved::Failed;
    value = std::move(outcome.value);
  }
  if (value.IsArray()) {
    const size_t dims = value.ArrayDimensions();
    // A two-dimensional value is taken whole only when the options allow it; any other dimension
    // count is Unusable.
    if (dims == 1 || (dims == 2 && options.wholeTwoDimensional)) {
      reference.kind = ArrayReference::Kind::Value;
      reference.value = std::move(value);
      // Only a place gets assignTo, which lets WriteElements assign the changed copy back to it.
      if (IsPlace(text)) reference.assignTo = textCopy;
      return Resolved::Ok;
    }
    return Resolved::Unusable;
  }
  if (options.scalarAllowed) {
    // With scalarAllowed, a non-array value stands for itself and ReadElements returns it as one
    // element.
    reference.kind = ArrayReference::Kind::Scalar;
    reference.value = std::move(value);
    return Resolved::Ok;
  }
  return Resolved::Unusable;
}

bool HashTableValues(BuiltinCall& call, const std::u16string& text, std::vector<Value>& values) {
  // Texts holding a bracket, parenthesis, quote or blank are refused before any table lookup.
  if (text.empty() || text.find_first_of(u"[(\" ") != std::u16string::npos) return false;
  lang::THensuFmt& frame = call.context.frame;
  const int local = frame.FindHashTable(text);
  lang::TUZHash* table = nullptr;
  // The lock is declared outside the branches, so a global table stays locked through the copy
  // below and is released on return.
  std::unique_lock<std::recursive_mutex> lock;
  if (local >= 0) {
    table = &frame.HashTable(local);
  } else {
    lang::VariableStore& store = call.context.store;
    lock = std::unique_lock(store.GlobalLock());
    const int global = store.ModuleQualified(text, frame, lang::VariableStore::GlobalTable::HashTables);
    if (global < 0) return false;
    table = &store.Globals().HashTable(global);
  }
  const int count = table->Count();
  for (int i = 0; i < count; ++i) {
    const Value* value = table->ValueAt(i);
    // A missing value is copied as an empty Value, so exactly Count() entries are appended to what
    // values already holds.
    values.push_back(value ? *value : Value());
  }
  return true;
}

bool ReadElements(BuiltinCall& call, const ArrayReference& reference, std::vector<Value>& elements) {
  elements.clear();
  switch (reference.kind) {
    case ArrayReference::Kind::Declared: {
      // The run is recomputed under the lock instead of being taken from resolve time, and false
      // is returned if it no longer fits.
      auto lock = LockFor(call, reference.frame);
      const lang::VariableSlot& slot = reference.frame->Slot(reference.slot);
      size_t start = 0, count = 0;
      if (!RunOf(slot, reference.leading, start, count)) return false;
      elements.assign(slot.values.begin() + static_cast<std::ptrdiff_t>(start),
                      slot.values.begin() + static_cast<std::ptrdiff_t>(start + count));
      return true;
    }
    case ArrayReference::Kind::Value: {
      const std::vector<Value>& all = reference.value.ArrayElements();
      if (!reference.hasRow) {
        // Without a row, every element is copied in the order ArrayElements keeps.
        elements = all;
        return true;
      }
      size_t start = 0, count = 0;
      if (!RowOf(reference.value, reference.row, start, count)) return false;
      elements.assign(all.begin() + static_cast<std::ptrdiff_t>(start),
                      all.begin() + static_cast<std::ptrdiff_t>(start + count));
      return true;
    }
    case ArrayReference::Kind::Scalar:
      elements.push_back(reference.value);
      return true;
  }
  return false;
}

bool CanGrow(BuiltinCall& call, const ArrayReference& reference) {
  switch (reference.kind) {
    case ArrayReference::Kind::Declared: {
      auto lock = LockFor(call, reference.frame);
      // A declared array can grow only when it is whole and one-dimensional; a sub-array is a run
      // inside a larger vector.
      return reference.leading.empty() && reference.frame->Slot(reference.slot).bounds.size() == 1;
    }
    case ArrayReference::Kind::Value:
      return !reference.hasRow && reference.value.ArrayDimensions() == 1;
    case ArrayReference::Kind::Scalar:
      return false;
  }
  return false;
}

bool WriteElements(BuiltinCall& call, const ArrayReference& reference, const std::vector<Value>& elements,
                   bool grow) {
  switch (reference.kind) {
    case ArrayReference::Kind::Declared: {
      auto lock = LockFor(call, reference.frame);
      lang::VariableSlot& slot = reference.frame->Slot(reference.slot);
      size_t start = 0, count = 0;
      if (!RunOf(slot, reference.leading, start, count)) return false;
      // For a one-dimensional declared array, leading is empty and start is 0. Growing sets the
      // upper bound to size - 1, so writing 5 elements into A[2] makes it A[4].
      if (grow && elements.size() > count && slot.bounds.size() == 1) {
        slot.values.resize(elements.size());
        slot.bounds[0] = static_cast<int64_t>(elements.size()) - 1;
        count = elements.size();
      }
      // Only min(count, elements.size()) values are stored. Extra elements are dropped, and a
      // shorter list leaves the rest of the run as it was.
      const size_t n = std::min(count, elements.size());
      for (size_t i = 0; i < n; ++i) slot.values[start + i] = elements[i];
      return true;
    }
    case ArrayReference::Kind::Value: {
      // The change is made on a copy of the value read at resolve time, not on a fresh read.
      Value array = reference.value;
      size_t start = 0, count = array.ArrayElementCount();
      if (reference.hasRow && !RowOf(array, reference.row, start, count)) return false;
      if (grow && !reference.hasRow && array.ArrayDimensions() == 1 && elements.size() > count) {
        // The larger array keeps the low bound and the element type. Its old elements are not
        // copied, but n equals elements.size() here, so every position is overwritten below.
        Value larger = Value::Array({lang::ArrayBound{array.ArrayBounds()[0].low,
                                                      static_cast<int64_t>(elements.size())}},
                                    array.ArrayElementType());
        array = std::move(larger);
        count = elements.size();
      }
      std::vector<Value>& target = array.MutableArrayElements();
      const size_t n = std::min(count, elements.size());
      const bool typed = array.ArrayElementType() != lang::vt::kVariant;
      for (size_t i = 0; i < n; ++i) {
        if (typed) {
          // A typed array keeps its element kind (what COM would convert).
          std::optional<Value> converted = lang::ConvertToType(elements[i], array.ArrayElementType());
          // If conversion fails, the element is stored unconverted.
          target[start + i] = converted ? std::move(*converted) : elements[i];
        } else {
          target[start + i] = elements[i];
        }
      }
      // With a place name, the copy is assigned back and PutValue's result is returned. Otherwise
      // true is returned and the changed copy goes no further.
      if (!reference.assignTo.empty()) return call.context.store.PutValue(reference.assignTo, array, call.context);
      return true;
    }
    case ArrayReference::Kind::Scalar:
      return false;
  }
  return false;
}

}  // namespace orba::builtins
