/*
 * Resolves, reads, writes and declares script variables for the interpreter. A read tries, in
 * turn, a local of the current frame, TRUE and FALSE, a global, hash tables, the built-ins'
 * special names, the fixed names, TEXTBLOCKs and then constants; a write tries a local, a global
 * and a hash table, and otherwise declares a new local. Lookups cache their slot on the NameRef,
 * keyed by a frame serial or layout key or by the store's generation, which BumpGeneration
 * advances when global names are added or the run resets. Global tables are guarded by the
 * recursive globalLock_, and a message built under it is reported only after it is released.
 */
#include "engine/lang/data/variable_store.h"

#include <cmath>
#include <exception>
#include <optional>
#include <span>
#include <utility>

#include "engine/common/message_language.h"
#include "engine/common/utf.h"
#include "engine/lang/run/expression_eval.h"
#include "engine/lang/run/expression_ops.h"
#include "engine/lang/data/number_text.h"
#include "engine/lang/data/text_compare.h"

namespace orba::lang {

// ---- Messages ------------------------------------------------------------------

namespace {

// Joins up to three pieces into one text, reserving the full length once so the appends do not
// reallocate.
std::u16string Cat(std::u16string_view a, std::u16string_view b, std::u16string_view c = {}) {
  std::u16string text;
  text.reserve(a.size() + b.size() + c.size());
  text.append(a).append(b).append(c);
  return text;
}

// Each message builder hands Msg a Japanese and an English wording of the same message, with the
// name or access text spliced in.
std::u16string NotDefinedMessage(std::u16string_view name) {
  return Msg(Cat(u"変数: ", name, u" が定義されていません"), Cat(u"It isn't defined: ", name));
}
std::u16string ExceededMessage(std::u16string_view name) {
  return Msg(Cat(u"変数: ", name, u" 配列をオーバーしてます"), Cat(u"It exceeded array: ", name));
}
std::u16string DimensionMessage(std::u16string_view name) {
  return Msg(Cat(u"変数: ", name, u" 次元数が合いません"),
             Cat(u"Does not match the number of dimensions: ", name));
}
std::u16string OutsideRangeMessage(std::u16string_view access) {
  return Msg(Cat(access, u"：範囲外です"), Cat(access, u": It is outside the range"));
}
std::u16string SpecifiedWrongMessage(std::u16string_view what) {
  return Msg(Cat(what, u"：指定が間違っています"), Cat(what, u": Specified is wrong"));
}
std::u16string InvalidHashWriteMessage(std::u16string_view name) {
  return Msg(Cat(u"HASHTBLへの無効な書き込み: ", name), Cat(u"Invalid writing in HASHTBL: ", name));
}
std::u16string UndeclaredArrayMessage(std::u16string_view name) {
  return Msg(Cat(name, u"：宣言のない配列です"), Cat(name, u": Array without declaration"));
}
std::u16string InitialiserExceededMessage() {
  return Msg(u"設定値の数が配列をオーバーしてます", u"It exceeded array");
}
std::u16string IndexWrongMessage() {
  return Msg(u"配列のインデックスが間違っています", u"Index of the array is wrong");
}
std::u16string IndexWrongMessage(std::u16string_view name) {
  return Msg(Cat(u"配列のインデックスが間違っています:", name), Cat(u"Index of the array is wrong:", name));
}
std::u16string VariableDefinedMessage(std::u16string_view name) {
  return Msg(Cat(u"変数: ", name, u" は既に定義されています"), Cat(u"It has already been defined: ", name));
}
std::u16string NameDefinedMessage(std::u16string_view name) {
  return Msg(Cat(name, u" は既に定義されています"), Cat(u"It has already been defined: ", name));
}
std::u16string MultiplexMessage(std::u16string_view name) {
  return Msg(Cat(name, u": 多重定義です"), Cat(u"It is multiplex definition: ", name));
}
std::u16string NotRegisteredMessage(std::u16string_view name) {
  return Msg(Cat(name, u" : 未登録の変数"), Cat(u"It isn't defined: ", name));
}
// English only; callers prefix it with "GetValue:" or "PutValue:" to show which side failed.
std::u16string NotAnIndexText(std::u16string_view text) { return Cat(u"'", text, u"' is not a valid index"); }

std::u16string ExceptionText(const std::exception& e) { return Utf8ToUtf16(e.what()); }

// Errors are reported through the runtime hooks against the frame being run.
void Report(EvalContext& context, const std::u16string& message) {
  context.hooks.ReportError(context.frame, message);
}

// ---- Element access ------------------------------------------------------------------

enum class Access : uint8_t { Ok, Exceeded, Mismatch, NotAnIndex };

// badIndex is filled whenever an index does not convert to an integer, in the Exceeded case as
// well, but only the NotAnIndex message shows it.
struct Located {
  Access access = Access::Ok;
  std::u16string badIndex;  // NotAnIndex: the index as text
};

// Finds the element of a declared variable that `indices` name: the
// declared dimensions first (row-major), then any further indices inside
// the array value found there.
template <typename SlotT, typename ValueT>
Located Locate(SlotT& slot, std::span<const Value> indices, ValueT** element, bool forWrite) {
  // Locate works in three passes: convert every index, fold the declared dimensions into one flat
  // position, then hand any indices left over to the array value stored at that position.
  Located result;
  const size_t dims = slot.bounds.size();
  const size_t given = indices.size();
  // Converted indices; sized like Indices::values.
  int64_t numbers[16];
  for (size_t k = 0; k < given; ++k) {
    const auto number = IndexToInteger(indices[k]);
    if (!number) {
      // A number beyond the 64-bit range is far outside any array.
      const auto huge = ToDouble(indices[k]);
      // A value with a number that does not fit 64 bits (1e30, infinity) counts as beyond the
      // bounds; a text that is no number, NaN or EMPTY counts as no index at all.
      result.access = huge && !std::isnan(*huge) && !indices[k].IsEmpty() ? Access::Exceeded : Access::NotAnIndex;
      result.badIndex = ValueToText(indices[k]);
      return result;
    }
    numbers[k] = *number;
  }
  int64_t position = 0;
  // Bounds are inclusive upper bounds with 0 as the low end, so dimension k has bounds[k] + 1
  // elements. Example: bounds {2, 3} (3 by 4) and indices (1, 2) give 0 * 3 + 1 = 1, then 1 * 4 +
  // 2 = 6.
  for (size_t k = 0; k < given && k < dims; ++k) {
    // A bound of -1 marks an empty dimension, which rejects every index.
    if (numbers[k] < 0 || numbers[k] > slot.bounds[k]) {
      result.access = Access::Exceeded;
      return result;
    }
    position = position * (slot.bounds[k] + 1) + numbers[k];
  }
  // Fewer indices than declared dimensions is a dimension mismatch, not a range error.
  if (given < dims) {
    result.access = Access::Mismatch;
    return result;
  }
  // With no declared dimensions the position is 0, so this fails only when the slot holds no value
  // at all; that is reported as a mismatch rather than as an overrun.
  if (position < 0 || static_cast<size_t>(position) >= slot.values.size()) {
    result.access = dims == 0 ? Access::Mismatch : Access::Exceeded;
    return result;
  }
  ValueT* found = &slot.values[static_cast<size_t>(position)];
  // Indices beyond the declared dimensions go into the array value held in the element: the read
  // path uses FindNestedElement, the write path FindNestedElementForWrite, which copies shared
  // arrays on the way so other holders are not changed.
  if (given > dims) {
    const std::span<const int64_t> rest(numbers + dims, given - dims);
    ElementLookup lookup;
    if constexpr (std::is_const_v<ValueT>) {
      (void)forWrite;
      lookup = FindNestedElement(*found, rest, &found);
    } else {
      lookup = FindNestedElementForWrite(*found, rest, &found);
    }
    if (lookup == ElementLookup::OutOfRange) {
      result.access = Access::Exceeded;
      return result;
    }
    if (lookup != ElementLookup::Found) {
      result.access = Access::Mismatch;
      return result;
    }
  }
  *element = found;
  return result;
}

// Only a numeric value equal to kHashRemoveAll qualifies; a string with the same digits does not
// clear a table.
bool IsHashRemoveAll(const Value& value) {
  if (!value.IsNumeric() && !value.IsDouble()) return false;
  const auto number = ToDouble(value);
  return number && *number == kHashRemoveAll;
}

// Upper bounds of a declaration; an empty first bound is computed from the
// number of initial values. Returns false (message in `error`, or "" when
// an evaluation failed and was reported) when they cannot be had.
bool EvaluateBounds(const DeclaredItem& d, EvalContext& context, std::vector<int64_t>& bounds, bool& reported) {
  // Returns false with `reported` set when a bound expression failed to evaluate (its error was
  // already reported); other failures leave `reported` false so the caller reports an index
  // message.
  reported = false;
  // Every bound starts at 0, so an empty first bound has a value until it is computed below.
  bounds.assign(d.bounds.size(), 0);
  bool firstFromValues = false;
  for (size_t k = 0; k < d.bounds.size(); ++k) {
    // Only the first bound may be left empty, and only when initial values follow, as in "DIM a[]
    // = 1, 2, 3".
    if (d.bounds[k].empty) {
      if (k == 0 && d.hasInitialiser) {
        firstFromValues = true;
        continue;
      }
      return false;
    }
    const EvalOutcome outcome = Evaluate(d.bounds[k].expression, context);
    if (outcome.failed) {
      reported = true;
      return false;
    }
    const auto bound = IndexToInteger(outcome.value);
    // -1 is accepted and declares an empty dimension; anything lower or not an integer is refused.
    if (!bound || *bound < -1) return false;
    bounds[k] = *bound;
  }
  // The first bound is chosen so the rows hold every initial value. Example: 5 values with bounds
  // {?, 1} give rest = 2 and bounds[0] = (5 + 1) / 2 - 1 = 2, that is 3 rows of 2; no values with
  // rest 1 give -1, an empty array.
  if (firstFromValues) {
    const int64_t n = static_cast<int64_t>(d.values.size());
    int64_t rest = 1;
    for (size_t k = 1; k < bounds.size(); ++k) rest *= bounds[k] + 1;
    // A later bound of -1 makes rest 0, which would divide by zero.
    if (rest <= 0) return false;
    bounds[0] = (n + rest - 1) / rest - 1;
  }
  return true;
}

// Total elements for the bounds, or -1 when too many.
int64_t ElementCount(const std::vector<int64_t>& bounds) {
  // Product of (bound + 1) over all dimensions, e.g. {2, 3} gives 12; a -1 bound gives 0. The
  // limit is checked after each factor so the running product stops growing once it is too large.
  int64_t total = 1;
  for (const int64_t b : bounds) {
    if (b < -1) return -1;
    total *= b + 1;
    if (total > kMaxArrayElements) return -1;
  }
  return total;
}

// DeclareGlobal refuses a global name containing a blank, a comma, an operator sign, a
// parenthesis, "!" or "?".
bool NameHasInvalidCharacter(std::u16string_view name) {
  for (char16_t c : name) {
    switch (c) {
      case u' ': case u',': case u'+': case u'-': case u'*': case u'/': case u'=': case u'<':
      case u'>': case u'(': case u')': case u'!': case u'?':
        return true;
      default:
        break;
    }
  }
  return false;
}

// The last two decimal digits, zero-padded: 7 gives "07", 2024 gives "24".
std::u16string TwoDigits(int value) {
  std::u16string text;
  text.push_back(static_cast<char16_t>(u'0' + (value / 10) % 10));
  text.push_back(static_cast<char16_t>(u'0' + value % 10));
  return text;
}

// Text forms of the time fixed names: TimeYY4 joins the century digits and the year digits (2024
// gives "20" + "24"); TimeZZ2 gives the milliseconds as three digits, e.g. 45 gives "045".
std::u16string TimeText(FixedName name, const DateParts& p) {
  switch (name) {
    case FixedName::TimeYY4: {
      std::u16string text = TwoDigits(p.year / 100);
      return text + TwoDigits(p.year % 100);
    }
    case FixedName::TimeYY2: return TwoDigits(p.year % 100);
    case FixedName::TimeMM2: return TwoDigits(p.month);
    case FixedName::TimeDD2: return TwoDigits(p.day);
    case FixedName::TimeHH2: return TwoDigits(p.hour);
    case FixedName::TimeNN2: return TwoDigits(p.minute);
    case FixedName::TimeSS2: return TwoDigits(p.second);
    case FixedName::TimeZZ2: {
      std::u16string text(1, static_cast<char16_t>(u'0' + p.millisecond / 100));
      return text + TwoDigits(p.millisecond % 100);
    }
    // Names that have no text form give "".
    default: return {};
  }
}

}  // namespace

// Evaluated index values of one access; count follows the name's index expressions and View
// exposes just those.
struct VariableStore::Indices {
  size_t count = 0;
  Value values[16];
  bool broken = false;  // an index raised an exception: the access fails
  std::span<const Value> View() const { return std::span<const Value>(values, count); }
};

// ---- Life cycle and tables --------------------------------------------------------------

VariableStore::VariableStore() : globals_(false) {}

// Clears every run-wide table under the global lock; the generation bump makes every cached global
// slot or miss on a NameRef stale.
void VariableStore::ResetForRun() {
  std::lock_guard<std::recursive_mutex> lock(globalLock_);
  globals_.ClearVariables();
  globalPrivate_.clear();
  globalHashPrivate_.clear();
  constantNames_.Clear();
  constantValues_.clear();
  textblockNames_.Clear();
  textblockTexts_.clear();
  dllNames_.Clear();
  modules_.Clear();
  BumpGeneration();
}

// An unknown name is ignored; a text exists only for a name DefineTextblock added, which starts it
// empty.
void VariableStore::SetTextblockText(std::u16string_view name, std::u16string text) {
  const int index = textblockNames_.PositionOf(name);
  if (index >= 0) textblockTexts_[static_cast<size_t>(index)] = std::move(text);
}

// A slot beyond the flag vector counts as public; the vector grows only when DeclareGlobal adds a
// new name.
bool VariableStore::IsGlobalPrivate(int slot) const {
  return slot >= 0 && static_cast<size_t>(slot) < globalPrivate_.size() && globalPrivate_[static_cast<size_t>(slot)];
}

// Same rule for global hash tables, whose flags DefineHashTables keeps.
bool VariableStore::IsGlobalHashPrivate(int number) const {
  return number >= 0 && static_cast<size_t>(number) < globalHashPrivate_.size() &&
         globalHashPrivate_[static_cast<size_t>(number)];
}

// ---- Name resolution -----------------------------------------------------------------------

namespace {

// CachedSlot and CacheSlot pack a serial above 24 bits of slot into one atomic word; serials at or
// past this limit are never cached.
constexpr uint64_t kSerialLimit = kCachedSerialLimit;

// Example: serial 5 with slot 3 is stored as (5 << 24) | 3; a lookup with serial 5 gets 3, any
// other serial gets -1. Relaxed loads suffice because the word checks itself by its serial.
int CachedSlot(const std::atomic<uint64_t>& cache, uint64_t serial) {
  if (serial >= kSerialLimit) return -1;
  const uint64_t cached = cache.load(std::memory_order_relaxed);
  return (cached >> 24) == serial ? static_cast<int>(cached & 0xFFFFFF) : -1;
}

void CacheSlot(std::atomic<uint64_t>& cache, uint64_t serial, int slot) {
  // A slot of 2^24 or more does not fit beside the serial and is not cached.
  if (serial < kSerialLimit && slot < (1 << 24)) cache.store((serial << 24) | static_cast<uint64_t>(slot), std::memory_order_relaxed);
}

}  // namespace

// A name already found absent from this frame layout returns -1 at once through notLocalKey. The
// frame's case rule picks the exact or the upper-case name. A slot among the first CallLayoutCount
// is cached under the call layout key; a slot beyond them is cached under this frame's serial
// only; a miss records the layout as the negative key.
int VariableStore::FindLocalUncached(const NameRef& name, const THensuFmt& frame) const {
  const uint64_t layout = frame.LayoutKey();
  if (name.notLocalKey.load(std::memory_order_relaxed) == layout) return -1;
  const std::u16string& key = frame.names.CaseSensitive() ? name.name : name.upperName;
  const int slot = frame.names.PositionOf(key);
  if (slot >= 0 && slot < frame.CallLayoutCount()) CacheSlot(name.localSlot, frame.CallLayoutKey(), slot);
  else if (slot >= 0) CacheSlot(name.localSlot, frame.Serial(), slot);
  else name.notLocalKey.store(layout, std::memory_order_relaxed);
  return slot;
}

// In a module or for a dotted name the search goes through ModuleQualified uncached. Otherwise the
// cache word holds the generation in its top 32 bits and the slot, or 0xFFFFFFFF for "no such
// global", in the low 32; e.g. generation 7 and slot 2 give (7 << 32) | 2. Misses are cached too,
// so adding a global must bump the generation.
int VariableStore::FindGlobal(const NameRef& name, const THensuFmt& frame) const {
  if (!frame.moduleName.empty() || name.hasDot) return ModuleQualified(name.name, frame, GlobalTable::Variables);
  const uint64_t generation = Generation();
  const uint64_t cached = name.globalKey.load(std::memory_order_relaxed);
  if ((cached >> 32) == generation) {
    const uint32_t slot = static_cast<uint32_t>(cached);
    return slot == 0xFFFFFFFFu ? -1 : static_cast<int>(slot);
  }
  const int slot = globals_.FindVariable(name.upperName);
  name.globalKey.store((generation << 32) | (slot < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(slot)),
                       std::memory_order_relaxed);
  return slot;
}

// Only the frame's own hash tables are searched here, cached by frame serial; a miss is not
// cached.
int VariableStore::FindHash(const NameRef& name, const THensuFmt& frame) const {
  if (!frame.hashNames) return -1;
  const int cached = CachedSlot(name.hashSlot, frame.Serial());
  if (cached >= 0) return cached;
  const std::u16string& key = frame.hashNames->CaseSensitive() ? name.name : name.upperName;
  const int number = frame.hashNames->PositionOf(key);
  if (number >= 0) CacheSlot(name.hashSlot, frame.Serial(), number);
  return number;
}

// Without a module and without a dot the name is looked up as written. Inside a module "X" is
// first tried as "M.X" (module M) and then as "X"; "THIS.X" becomes "M.X"; ".X" joins the WITH
// prefix text; other dotted names are looked up as written.
int VariableStore::ModuleQualified(std::u16string_view name, const THensuFmt& frame, GlobalTable table) const {
  auto find = [&](std::u16string_view candidate) -> int {
    switch (table) {
      case GlobalTable::Variables: return globals_.FindVariable(candidate);
      case GlobalTable::HashTables: return globals_.FindHashTable(candidate);
      case GlobalTable::Constants: return constantNames_.PositionOf(candidate);
      case GlobalTable::Textblocks: return textblockNames_.PositionOf(candidate);
    }
    return -1;
  };
  const bool qualify = !frame.moduleName.empty() || name.find(u'.') != std::u16string_view::npos;
  if (!qualify) return find(name);
  std::u16string qualified;
  // A leading dot with a WITH prefix "P" looks up "P.X" only; with a non-text prefix nothing is
  // found and there is no fallback.
  if (!name.empty() && name.front() == u'.') {
    // ".X" belongs to the WITH prefix when that names something by text.
    if (!frame.withPrefix.IsString()) return -1;
    qualified = frame.withPrefix.StringText() + std::u16string(name);
    return find(qualified);
  }
  // substr(4) keeps the dot, so module "M" and "THIS.X" give "M.X"; outside a module nothing is
  // built and "THIS.X" is looked up as written.
  if (name.substr(0, 5) == u"THIS.") {
    if (!frame.moduleName.empty()) qualified = frame.moduleName + std::u16string(name.substr(4));
  } else if (name.find(u'.') == std::u16string_view::npos) {
    qualified = frame.moduleName + u"." + std::u16string(name);
  }
  if (!qualified.empty()) {
    const int found = find(qualified);
    if (found >= 0) return found;
  }
  return find(name);
}

// The head is the part before the first dot: an empty head defers to the WITH prefix, "THIS"
// counts only inside a module, and any other head must be a known module.
bool VariableStore::IsModuleMember(std::u16string_view name, const THensuFmt& frame) const {
  const size_t dot = name.find(u'.');
  if (dot == std::u16string_view::npos) return false;
  const std::u16string_view head = name.substr(0, dot);
  if (head.empty()) return frame.withPrefix.IsString() && modules_.Contains(frame.withPrefix.StringText());
  if (head == u"THIS") return !frame.moduleName.empty();
  return modules_.Contains(head);
}

// ---- Reading ----------------------------------------------------------------------------------

bool VariableStore::EvaluateIndices(const NameRef& name, EvalContext& context, Indices& indices) {
  // Every index is evaluated even after one throws; a failed evaluation is taken as 0, while an
  // exception is reported, stored as kNullMarker and marks the whole access as failed.
  indices.count = name.indices.size();
  for (size_t i = 0; i < indices.count; ++i) {
    try {
      EvalOutcome outcome = Evaluate(name.indices[i], context, false);
      indices.values[i] = outcome.failed ? Value::Number(0) : std::move(outcome.value);
    } catch (const std::exception& e) {
      Report(context, Cat(u"Dimension of array:", ExceptionText(e)));
      indices.values[i] = Value::String(kNullMarker);
      indices.broken = true;
    }
  }
  return !indices.broken;
}

namespace {

// An empty error means the read succeeded.
struct ReadResult {
  Value value;
  std::u16string error;  // to report after any lock is released
};

// The element is copied out, so the caller's value shares strings and arrays with the slot rather
// than referring to it.
ReadResult ReadSlot(const VariableSlot& slot, const NameRef& name, std::span<const Value> indices) {
  ReadResult result;
  const Value* element = nullptr;
  const Located located = Locate(slot, indices, &element, false);
  switch (located.access) {
    case Access::Ok:
      result.value = *element;
      break;
    case Access::Exceeded:
      // PARAM_STR read beyond its arguments is silently EMPTY.
      if (name.name != u"PARAM_STR") result.error = ExceededMessage(name.name);
      break;
    case Access::Mismatch:
      result.error = DimensionMessage(name.name);
      break;
    case Access::NotAnIndex:
      result.error = Cat(u"GetValue:", NotAnIndexText(located.badIndex));
      break;
  }
  return result;
}

// A constant or TEXTBLOCK value read with indices: only an array value can
// take them.
ReadResult ReadIndexedValue(const Value& value, const NameRef& name, std::span<const Value> indices) {
  // The value is wrapped in a slot without dimensions, so Locate sends all indices into it: an
  // array value is indexed, any other value (a TEXTBLOCK's text, for one) gives a dimension
  // message.
  VariableSlot slot;
  slot.values.push_back(value);
  return ReadSlot(slot, name, indices);
}

}  // namespace

// One index reads the entry keyed by its text. With two, the second picks the mode: kHashKey or
// kHashVal read the entry at the position given by the first index (0 to Count - 1), kHashExists
// and kHashRemove act on the key and give a Boolean, and any other integer indexes a
// one-dimensional array stored under the key. The lock is taken only for a global table.
Value VariableStore::ReadHash(TUZHash& table, const NameRef& name, const Indices& indices,
                              EvalContext& context, bool silent, bool global) {
  ReadResult result;
  {
    std::unique_lock<std::recursive_mutex> lock(globalLock_, std::defer_lock);
    if (global) lock.lock();
    // The key is the first index's text even in the position modes, where it goes unused.
    const std::u16string key = ValueToText(indices.values[0]);
    if (indices.count == 1) {
      result.value = table.Get(key);
    } else if (indices.count == 2) {
      const auto code = IndexToInteger(indices.values[1]);
      if (code && (*code == kHashKey || *code == kHashVal)) {
        const auto position = IndexToInteger(indices.values[0]);
        const bool inside = position && *position >= 0 && *position < table.Count();
        if (!inside) {
          result.error = OutsideRangeMessage(name.text);
        } else if (*code == kHashKey) {
          result.value = Value::String(*table.KeyAt(static_cast<int>(*position)));
        } else {
          result.value = *table.ValueAt(static_cast<int>(*position));
        }
      } else if (code && *code == kHashExists) {
        result.value = Value::Boolean(table.Exists(key));
      } else if (code && *code == kHashRemove) {
        // A read in this mode removes the entry from the table.
        result.value = Value::Boolean(table.Remove(key));
      } else {
        const Value* stored = table.Find(key);
        const Value* element = nullptr;
        if (code && stored && stored->IsArray() && stored->ArrayDimensions() == 1) {
          // The second index is used as the element index itself, e.g. h["a", 2] reads element 2
          // of the array stored under "a"; a missing key or a non-array gives the wrong-spec
          // message.
          const int64_t at[1] = {*code};
          element = stored->ArrayElement(at);
        }
        if (element) result.value = *element;
        else result.error = SpecifiedWrongMessage(name.text);
      }
    } else {
      result.error = SpecifiedWrongMessage(name.text);
    }
  }
  // On failure the frame's error flag is set and EMPTY returned; silent reads skip only the
  // report.
  if (!result.error.empty()) {
    context.frame.errorFlag = true;
    if (!silent) Report(context, result.error);
    return Value();
  }
  return std::move(result.value);
}

Value VariableStore::GetValueSlow(const NameRef& name, EvalContext& context, bool silent) {
  RuntimeHooks& hooks = context.hooks;
  // Once the run is stopping, every read gives the integer 0 without searching.
  if (hooks.IsStopping()) return Value::Int32(0);
  THensuFmt& frame = context.frame;
  try {
    // indexError holds a message found when the name was compiled; such an access always fails.
    if (!name.indexError.empty()) {
      frame.errorFlag = true;
      if (!silent) Report(context, name.indexError);
      return Value();
    }
    // Index values are only made for a name that has indices.
    std::optional<Indices> evaluated;
    if (name.hasIndices) {
      evaluated.emplace();
      if (!EvaluateIndices(name, context, *evaluated)) {
        frame.errorFlag = true;
        return Value();
      }
    }
    const std::span<const Value> indexValues = evaluated ? evaluated->View() : std::span<const Value>();
    // Common end of the lookups that can fail: set the error flag, report unless silent, and give
    // EMPTY.
    auto finish = [&](ReadResult result) -> Value {
      if (!result.error.empty()) {
        frame.errorFlag = true;
        if (!silent) Report(context, result.error);
        return Value();
      }
      return std::move(result.value);
    };

    // 1. a variable of the current frame
    const int local = FindLocal(name, frame);
    if (local >= 0) {
      // Fast path: an unindexed read of a plain scalar returns its value without going through
      // Locate.
      if (!name.hasIndices) {
        const VariableSlot& slot = frame.Slot(local);
        if (slot.bounds.empty() && slot.values.size() == 1) return slot.values[0];
      }
      // Also reached for an indexed read of a scalar, whose indices Locate sends into the array
      // value it holds.
      return finish(ReadSlot(frame.Slot(local), name, indexValues));
    }
    // 2. TRUE and FALSE
    if (name.fixed == FixedName::True) return Value::Boolean(true);
    if (name.fixed == FixedName::False) return Value::Boolean(false);
    // 3. a global variable
    {
      // The lock covers the lookup and the copy only; it is released before finish may report.
      std::unique_lock<std::recursive_mutex> lock(globalLock_);
      const int global = FindGlobal(name, frame);
      if (global >= 0) {
        ReadResult result = ReadSlot(globals_.Slot(global), name, indexValues);
        lock.unlock();
        return finish(std::move(result));
      }
    }
    // 4. hash tables, with indices
    if (name.hasIndices) {
      const int table = FindHash(name, frame);
      // A frame table is read without the global lock, a global table with it.
      if (table >= 0) return ReadHash(frame.HashTable(table), name, *evaluated, context, silent, false);
      int globalTable;
      {
        std::lock_guard<std::recursive_mutex> lock(globalLock_);
        globalTable = ModuleQualified(name.name, frame, GlobalTable::HashTables);
      }
      if (globalTable >= 0)
        return ReadHash(globals_.HashTable(globalTable), name, *evaluated, context, silent, true);
    }
    // 5. the special variables of the built-ins
    if (!name.hasIndices) {
      // Special names of the built-ins answer only unindexed reads; kNotNumericName and an empty
      // text mean the name is not one of them.
      const double number = hooks.LookupNumericName(name.name);
      if (number != kNotNumericName) return Value::Number(number);
      std::u16string text = hooks.LookupTextName(name.name);
      if (!text.empty()) return Value::String(std::move(text));
    }
    // 6. - 10. names the read answers itself
    switch (name.fixed) {
      case FixedName::Null: return Value::Null();
      case FixedName::Nothing: return Value::Nothing();
      case FixedName::Empty: return Value();
      case FixedName::TryErrMsg: return Value::String(frame.tryErrorMessage);
      case FixedName::TryErrLine: return Value::String(frame.tryErrorLine);
      case FixedName::ComErrFlg: return Value::Boolean(hooks.ComErrorFlag(context));
      case FixedName::ImgX: return Value::Int32(frame.imageX);
      case FixedName::ImgY: return Value::Int32(frame.imageY);
      case FixedName::TimeYY: return Value::Int16(static_cast<int16_t>(DecodeOleDate(frame.timeStamp).year));
      case FixedName::TimeMM: return Value::Int16(static_cast<int16_t>(DecodeOleDate(frame.timeStamp).month));
      case FixedName::TimeDD: return Value::Int16(static_cast<int16_t>(DecodeOleDate(frame.timeStamp).day));
      case FixedName::TimeHH: return Value::Int16(static_cast<int16_t>(DecodeOleDate(frame.timeStamp).hour));
      case FixedName::TimeNN: return Value::Int16(static_cast<int16_t>(DecodeOleDate(frame.timeStamp).minute));
      case FixedName::TimeSS: return Value::Int16(static_cast<int16_t>(DecodeOleDate(frame.timeStamp).second));
      case FixedName::TimeZZ:
        return Value::Int16(static_cast<int16_t>(DecodeOleDate(frame.timeStamp).millisecond));
      case FixedName::TimeWW: return Value::Int32(DecodeOleDate(frame.timeStamp).dayOfWeek);
      case FixedName::TimeYY4: case FixedName::TimeYY2: case FixedName::TimeMM2: case FixedName::TimeDD2:
      case FixedName::TimeHH2: case FixedName::TimeNN2: case FixedName::TimeSS2: case FixedName::TimeZZ2:
        return Value::String(TimeText(name.fixed, DecodeOleDate(frame.timeStamp)));
      default:
        break;
    }
    // 11. TEXTBLOCK, then CONST
    const int textblock = ModuleQualified(name.name, frame, GlobalTable::Textblocks);
    if (textblock >= 0) {
      Value text = Value::String(textblockTexts_[static_cast<size_t>(textblock)]);
      if (!name.hasIndices) return text;
      return finish(ReadIndexedValue(text, name, indexValues));
    }
    const int constant = ModuleQualified(name.name, frame, GlobalTable::Constants);
    if (constant >= 0) {
      const Value& value = constantValues_[static_cast<size_t>(constant)];
      if (!name.hasIndices) return value;
      return finish(ReadIndexedValue(value, name, indexValues));
    }
    // 12. not defined
    frame.errorFlag = true;
    if (!silent) Report(context, NotDefinedMessage(name.text));
    return Value();
  } catch (const std::exception& e) {
    frame.errorFlag = true;
    if (!silent) Report(context, Cat(u"GetValue:", ExceptionText(e)));
    return Value();
  }
}

Value VariableStore::GetValue(std::u16string_view text, EvalContext& context, bool silent) {
  // The text is compiled into a place on every call, then read the usual way.
  const CompiledPlace place = CompilePlace(text);
  return GetValue(place.Name(), context, silent);
}

// ---- Writing -------------------------------------------------------------------------------------

namespace {

// Writes one element; returns the error text ("" when written).
std::u16string WriteSlot(VariableSlot& slot, const NameRef& name, std::span<const Value> indices, Value& value,
                         bool initialiser) {
  // For an initialiser the first index is a flat storage position whatever the dimensions, and
  // further indices are ignored. Example: bounds {1, 2} hold 6 elements, and position 4 is row 1,
  // column 1.
  if (initialiser && !indices.empty()) {
    const auto position = IndexToInteger(indices[0]);
    if (!position || *position < 0 || static_cast<size_t>(*position) >= slot.values.size())
      return InitialiserExceededMessage();
    slot.values[static_cast<size_t>(*position)] = std::move(value);
    return {};
  }
  Value* element = nullptr;
  // Locate here yields a writable element, having copied any shared nested array it passes
  // through.
  const Located located = Locate(slot, indices, &element, true);
  switch (located.access) {
    case Access::Ok:
      *element = std::move(value);
      return {};
    case Access::Exceeded: return ExceededMessage(name.name);
    case Access::Mismatch: return DimensionMessage(name.name);
    case Access::NotAnIndex: return Cat(u"PutValue:", NotAnIndexText(located.badIndex));
  }
  return {};
}

}  // namespace

// Writes go to a local, a global, a hash table, or a new local, in that order; a stopping run
// refuses every write without reporting.
bool VariableStore::PutValueSlow(const NameRef& name, Value& value, EvalContext& context, PutOptions options) {
  if (context.hooks.IsStopping()) return false;
  THensuFmt& frame = context.frame;
  // An empty message only sets the error flag, used when an index already reported its exception.
  auto fail = [&](const std::u16string& message) {
    frame.errorFlag = true;
    if (!message.empty() && !options.silent) Report(context, message);
    return false;
  };
  try {
    if (!name.indexError.empty()) return fail(name.indexError);
    std::optional<Indices> evaluated;
    if (name.hasIndices) {
      evaluated.emplace();
      // An index that threw has been reported already, so the write fails quietly.
      if (!EvaluateIndices(name, context, *evaluated)) return fail({});
    }
    const std::span<const Value> indexValues = evaluated ? evaluated->View() : std::span<const Value>();

    // 1. a variable of the current frame
    const int local = FindLocal(name, frame);
    if (local >= 0) {
      const std::u16string error = WriteSlot(frame.Slot(local), name, indexValues, value, options.initialiser);
      return error.empty() ? true : fail(error);
    }
    // 2. a global variable
    {
      std::unique_lock<std::recursive_mutex> lock(globalLock_);
      const int global = FindGlobal(name, frame);
      if (global >= 0) {
        const std::u16string error =
            WriteSlot(globals_.Slot(global), name, indexValues, value, options.initialiser);
        lock.unlock();
        return error.empty() ? true : fail(error);
      }
    }
    // 3. / 4. hash tables
    const int table = FindHash(name, frame);
    int globalTable = -1;
    if (table < 0) {
      std::lock_guard<std::recursive_mutex> lock(globalLock_);
      globalTable = ModuleQualified(name.name, frame, GlobalTable::HashTables);
    }
    if (table >= 0 || globalTable >= 0) {
      // A hash write takes exactly one index, the key; h[k, x] = v is refused.
      if (name.hasIndices && indexValues.size() != 1) return fail(InvalidHashWriteMessage(name.name));
      // Without indices only the kHashRemoveAll value clears the table; any other value falls
      // through to step 5 and becomes a new local of the same name.
      if (name.hasIndices || IsHashRemoveAll(value)) {
        std::unique_lock<std::recursive_mutex> lock(globalLock_, std::defer_lock);
        if (table < 0) lock.lock();
        TUZHash& hash = table >= 0 ? frame.HashTable(table) : globals_.HashTable(globalTable);
        // The key is the index's text form, so h[1] and h["1"] address one entry.
        if (name.hasIndices) hash.Put(ValueToText(indexValues[0]), std::move(value));
        else hash.Clear();
        return true;
      }
    }
    // 5. undeclared
    if (options.silent) return false;
    // An indexed name that exists nowhere cannot be created by assignment.
    if (name.hasIndices) return fail(UndeclaredArrayMessage(name.text));
    const int slot = frame.DeclareVariable(name.name);
    frame.Slot(slot).values[0] = std::move(value);
    return true;
  } catch (const std::exception& e) {
    return fail(Cat(u"PutValue:", ExceptionText(e)));
  }
}

bool VariableStore::PutValue(std::u16string_view text, Value value, EvalContext& context, PutOptions options) {
  const CompiledPlace place = CompilePlace(text);
  return PutValue(place.Name(), std::move(value), context, options);
}

// ---- Declarations ---------------------------------------------------------------------------------

std::u16string VariableStore::IsReservedWord(std::u16string_view name, const RuntimeHooks& hooks) const {
  // Besides this list, any name a built-in answers as a special name is reserved; the check
  // ignores case by comparing the upper-cased name.
  static const std::u16string_view kReserved[] = {
      u"COM_ERR_FLG", u"G_IMG_X", u"G_IMG_Y", u"AND", u"OR", u"XOR", u"MOD", u"NULL", u"NOTHING",
      u"EMPTY", u"TRUE", u"FALSE", u"RESULT", u"TRY_ERRMSG", u"TRY_ERRLINE",
      u"G_TIME_YY", u"G_TIME_MM", u"G_TIME_DD", u"G_TIME_HH", u"G_TIME_NN", u"G_TIME_SS",
      u"G_TIME_ZZ", u"G_TIME_WW", u"G_TIME_YY4", u"G_TIME_YY2", u"G_TIME_MM2", u"G_TIME_DD2",
      u"G_TIME_HH2", u"G_TIME_NN2", u"G_TIME_SS2", u"G_TIME_ZZ2"};
  const std::u16string upper = UpperCase(name);
  bool reserved = hooks.LookupNumericName(upper) != kNotNumericName || !hooks.LookupTextName(upper).empty();
  for (const std::u16string_view word : kReserved) reserved = reserved || upper == word;
  if (!reserved) return {};
  // Gives the message text, or "" when the name is free.
  return Msg(Cat(name, u" は予約語です"), Cat(u"Is a reserved word: ", name));
}

bool VariableStore::DeclareArray(THensuFmt& frame, std::u16string_view name, const std::vector<int64_t>& bounds) {
  // Too many elements (or a bound below -1) declares nothing and fails.
  const int64_t total = ElementCount(bounds);
  if (total < 0) return false;
  const int slot = frame.DeclareVariable(name);
  VariableSlot& variable = frame.Slot(slot);
  // Resizing keeps existing elements at their flat positions and adds new ones as EMPTY, so
  // redeclaring an array keeps what fits.
  variable.values.resize(static_cast<size_t>(total));
  variable.bounds = bounds;
  return true;
}

// Declares without initial values: a scalar always succeeds, an array fails with the generic index
// message unless an evaluation already reported its own error.
bool VariableStore::DefineLocal(const DeclaredItem& d, EvalContext& context) {
  if (d.name.empty()) return false;
  if (!d.hasBounds) {
    context.frame.DeclareVariable(d.name);
    return true;
  }
  std::vector<int64_t> bounds;
  bool reported = false;
  if (!EvaluateBounds(d, context, bounds, reported) || !DeclareArray(context.frame, d.name, bounds)) {
    if (!reported) Report(context, IndexWrongMessage());
    return false;
  }
  return true;
}

// Stops at the first item that fails; the items before it stay declared.
bool VariableStore::DimStatement(const std::vector<DeclaredItem>& items, EvalContext& context) {
  THensuFmt& frame = context.frame;
  for (const DeclaredItem& d : items) {
    const std::u16string reserved = IsReservedWord(d.name, context.hooks);
    if (!reserved.empty()) {
      Report(context, reserved);
      return false;
    }
    if (!d.hasBounds) {
      const int slot = frame.DeclareVariable(d.name);
      if (d.hasInitialiser) {
        // A scalar takes only its first initial value; a failed evaluation ends the statement
        // without a further message.
        EvalOutcome outcome = Evaluate(d.values[0], context);
        if (outcome.failed) return false;
        VariableSlot& variable = frame.Slot(slot);
        // DeclareVariable can return a name already declared as an array, which a scalar
        // initialiser may not replace.
        if (!variable.bounds.empty() || variable.values.size() != 1) {
          Report(context, DimensionMessage(d.name));
          return false;
        }
        variable.values[0] = std::move(outcome.value);
      }
      continue;
    }
    std::vector<int64_t> bounds;
    bool reported = false;
    if (!EvaluateBounds(d, context, bounds, reported) || !DeclareArray(frame, d.name, bounds)) {
      if (!reported) Report(context, IndexWrongMessage());
      return false;
    }
    // Initial values fill the storage order from position 0; a failed one is skipped and leaves
    // its element as it was. With explicit bounds, extra values are refused, e.g. "DIM a[1] = 1,
    // 2, 3" has 2 elements and stops at the third.
    for (size_t k = 0; k < d.values.size(); ++k) {
      EvalOutcome outcome = Evaluate(d.values[k], context);
      if (outcome.failed) continue;
      // The slot is looked up again: the evaluation may have declared names.
      VariableSlot& variable = frame.Slot(frame.FindVariable(d.name));
      if (k >= variable.values.size()) {
        Report(context, InitialiserExceededMessage());
        return false;
      }
      variable.values[k] = std::move(outcome.value);
    }
  }
  return true;
}

// Stops at the first error and returns it; the items before it stay declared.
std::u16string VariableStore::DefinePublic(const std::vector<DeclaredItem>& items, bool inModuleBody,
                                           bool isModuleDim, EvalContext& context) {
  for (const DeclaredItem& item : items) {
    std::u16string error = DeclareGlobal(item, inModuleBody, isModuleDim, context);
    if (!error.empty()) return error;
  }
  return {};
}

// Checks run in this order: reserved word, a clash with a constant or TEXTBLOCK, the bounds, the
// characters of the name, then the rules for an existing global. Returns "" on success, otherwise
// the message.
std::u16string VariableStore::DeclareGlobal(const DeclaredItem& d, bool inModuleBody, bool isModuleDim,
                                            EvalContext& context) {
  std::u16string reserved = IsReservedWord(d.name, context.hooks);
  if (!reserved.empty()) return reserved;
  if (constantNames_.Contains(d.name) || textblockNames_.Contains(d.name)) return VariableDefinedMessage(d.name);
  std::vector<int64_t> bounds;
  if (d.hasBounds) {
    bool reported = false;
    if (!EvaluateBounds(d, context, bounds, reported) || ElementCount(bounds) < 0)
      return IndexWrongMessage(d.name);
  }
  if (d.name.empty() || NameHasInvalidCharacter(d.name))
    return Msg(Cat(u"正しくない変数名です: ", d.name), Cat(u"variable name which is not right: ", d.name));
  {
    std::lock_guard<std::recursive_mutex> lock(globalLock_);
    const int existing = globals_.FindVariable(d.name);
    // An existing global may be declared again only outside a module body, without the optPublic
    // option, and with the same bounds (two scalars both have none).
    if (existing >= 0) {
      if (inModuleBody) return VariableDefinedMessage(d.name);
      if (context.hooks.Options().optPublic)
        return Msg(Cat(u"グローバル変数: ", d.name, u" は既に定義されています"),
                   Cat(u"It has already been defined: ", d.name));
      if (globals_.Slot(existing).bounds != bounds)
        return Msg(Cat(u"グローバル変数: ", d.name, u" は既に定義されています(次元数が違う)"),
                   Cat(u"It has already been defined: ", d.name));
    }
  }
  // A written but empty initialiser is refused with this code text rather than a message.
  if (d.hasInitialiser && d.initialiserEmpty) return u"SyntaxError-7";

  int slot;
  {
    std::lock_guard<std::recursive_mutex> lock(globalLock_);
    // The lock was released since the check above, so whether the name is new is decided again
    // here.
    const bool isNew = globals_.FindVariable(d.name) < 0;
    if (d.hasBounds) DeclareArray(globals_, d.name, bounds);
    slot = globals_.DeclareVariable(d.name);
    if (isNew) {
      // Only a new name gets a privacy flag and a generation bump; a redeclared global keeps its
      // flag, and the bump invalidates cached misses for the new name.
      globalPrivate_.resize(static_cast<size_t>(globals_.VariableCount()), false);
      globalPrivate_[static_cast<size_t>(slot)] = isModuleDim;
      BumpGeneration();
    }
  }
  // Initialisers are evaluated without the lock, and each store takes it again; a failed
  // evaluation is skipped.
  for (size_t k = 0; k < d.values.size(); ++k) {
    EvalOutcome outcome = Evaluate(d.values[k], context);
    if (outcome.failed) continue;
    std::lock_guard<std::recursive_mutex> lock(globalLock_);
    VariableSlot& variable = globals_.Slot(slot);
    if (k >= variable.values.size()) return InitialiserExceededMessage();
    variable.values[k] = std::move(outcome.value);
  }
  return {};
}

std::u16string VariableStore::DefineConstant(const ConstantDeclaration& constant, EvalContext& context) {
  // A malformed declaration gives a code text rather than a message.
  if (constant.malformed) return u"SyntaxError-1";
  const std::u16string& name = constant.name;
  {
    std::lock_guard<std::recursive_mutex> lock(globalLock_);
    // A constant may not share a name with a global variable, a TEXTBLOCK or a global hash table.
    if (globals_.FindVariable(name) >= 0 || textblockNames_.Contains(name) || globals_.FindHashTable(name) >= 0)
      return NameDefinedMessage(name);
  }
  std::u16string reserved = IsReservedWord(name, context.hooks);
  if (!reserved.empty()) return reserved;
  EvalOutcome outcome = Evaluate(constant.value, context);
  // A failed evaluation gives "" and declares nothing.
  if (outcome.failed) return {};
  std::lock_guard<std::recursive_mutex> lock(globalLock_);
  const int existing = constantNames_.PositionOf(name);
  // Repeating a constant is accepted only when the new value has the same type and compares equal:
  // CONST A = 1 twice is fine, while 1 then "1" differ in type. A comparison without a result
  // counts as unequal.
  if (existing >= 0) {
    const Value& old = constantValues_[static_cast<size_t>(existing)];
    const auto equal =
        CompareValues(CompareOperator::Equal, old, false, outcome.value, false, context.hooks.Options());
    if (old.Type() == outcome.value.Type() && equal && *equal) return {};
    return MultiplexMessage(name);
  }
  constantNames_.Add(name);
  constantValues_.push_back(std::move(outcome.value));
  BumpGeneration();
  return {};
}

// The TEXTBLOCK starts with an empty text; SetTextblockText fills it in. Declaring the same name
// twice is a multiple definition.
std::u16string VariableStore::DefineTextblock(std::u16string_view name, const RuntimeHooks& hooks) {
  std::u16string reserved = IsReservedWord(name, hooks);
  if (!reserved.empty()) return reserved;
  std::lock_guard<std::recursive_mutex> lock(globalLock_);
  if (textblockNames_.Contains(name)) return MultiplexMessage(name);
  if (constantNames_.Contains(name) || globals_.FindVariable(name) >= 0) return NameDefinedMessage(name);
  textblockNames_.Add(name);
  textblockTexts_.emplace_back();
  BumpGeneration();
  return {};
}

// Returns the index of the last table added or cleared, or -1 when none was or an option was
// refused.
int VariableStore::DefineHashTables(THensuFmt& frame, const std::vector<HashTableDeclaration>& tables,
                                    bool isModuleDim, bool global, EvalContext& context) {
  THensuFmt& target = global ? globals_ : frame;
  int last = -1;
  for (const HashTableDeclaration& table : tables) {
    bool caseCare = false;
    bool sortKeys = false;
    if (table.hasOptions) {
      const EvalOutcome outcome = Evaluate(table.options, context);
      if (outcome.failed) return -1;
      const auto number = ToDouble(outcome.value);
      // Only a whole number is taken as option bits; e.g. 2.5 or a bit other than kHashCaseCare
      // and kHashSort is refused.
      const auto bits = number && std::trunc(*number) == *number ? TruncateToInt64(*number) : std::nullopt;
      if (!bits || (*bits & ~int64_t{kHashCaseCare | kHashSort}) != 0) {
        Report(context, SpecifiedWrongMessage(table.optionText));
        return -1;
      }
      caseCare = (*bits & kHashCaseCare) != 0;
      sortKeys = (*bits & kHashSort) != 0;
    }
    std::unique_lock<std::recursive_mutex> lock(globalLock_, std::defer_lock);
    if (global) lock.lock();
    const int existing = target.FindHashTable(table.name);
    // A table that already exists is emptied, keeping the options it was created with.
    if (existing >= 0) {
      target.HashTable(existing).Clear();
      last = existing;
      continue;
    }
    last = target.AddHashTable(table.name, caseCare, sortKeys);
    // Privacy flags and the generation bump concern global tables only; frame tables are found
    // through their own cache.
    if (global) {
      globalHashPrivate_.resize(static_cast<size_t>(target.HashTableCount()), false);
      globalHashPrivate_[static_cast<size_t>(last)] = isModuleDim;
      BumpGeneration();
    }
  }
  return last;
}

// ---- Arrays for built-ins ----------------------------------------------------------------------------

void VariableStore::ResetArray(std::u16string_view name, THensuFmt& frame) {
  // Makes the name an empty one-dimensional array: bound -1 and no elements.
  const int slot = frame.DeclareVariable(name);
  VariableSlot& variable = frame.Slot(slot);
  variable.values.clear();
  variable.bounds.assign(1, -1);
}

// Creates an empty array first when the name is missing. The first bound becomes the old count, so
// after appending it names the new last element: 3 elements with bounds {2} become 4 with bounds
// {3}. A scalar becomes a one-dimensional array with its value at index 0. Returns the new element
// count.
int VariableStore::AppendToArray(std::u16string_view name, Value value, THensuFmt& frame) {
  int slot = frame.FindVariable(name);
  if (slot < 0) {
    ResetArray(name, frame);
    slot = frame.FindVariable(name);
  }
  VariableSlot& variable = frame.Slot(slot);
  const int64_t count = static_cast<int64_t>(variable.values.size());
  if (variable.bounds.empty()) variable.bounds.push_back(count);
  else variable.bounds[0] = count;
  variable.values.push_back(std::move(value));
  return static_cast<int>(variable.values.size());
}

// Locals are searched by name in the current frame without the cache, then globals with the module
// rules; when neither holds the name, the result stays as default-constructed and is reported
// unless mayBeMissing.
ArrayArgument VariableStore::ResolveArrayArgument(std::u16string_view name, EvalContext& context, bool mayBeMissing) {
  ArrayArgument result;
  const int local = context.frame.FindVariable(name);
  if (local >= 0) {
    result.frame = &context.frame;
    result.slot = local;
    return result;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(globalLock_);
    const int global = ModuleQualified(name, context.frame, GlobalTable::Variables);
    if (global >= 0) {
      result.frame = &globals_;
      result.slot = global;
      return result;
    }
  }
  if (!mayBeMissing) Report(context, NotRegisteredMessage(name));
  return result;
}

}  // namespace orba::lang
