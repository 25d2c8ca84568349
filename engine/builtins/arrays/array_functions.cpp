// SETCLEAR, RESIZE, SHIFTARRAY, CALCARRAY, SAFEARRAY, SPLIT, JOIN, SLICE.
// QSORT is in qsort.cpp.
#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>

#include "engine/builtins/arrays/array_reference.h"
#include "engine/builtins/arrays/arrays.h"
#include "engine/builtins/arrays/qsort.h"
#include "engine/builtins/builtin_registry.h"
#include "engine/common/message_language.h"
#include "engine/lang/run/expression_eval.h"
#include "engine/lang/data/number_text.h"
#include "engine/lang/data/variable_store.h"

namespace orba::builtins {
namespace {

using lang::Value;

// These are CALCARRAY's modes from the second argument; 0 and any unlisted value leave the result
// empty.
constexpr int64_t kCalcAdd = 1, kCalcMin = 2, kCalcMax = 3, kCalcAverage = 4;
// Stands for an omitted end position; PositionRange clamps it to the last element.
constexpr int64_t kNoEnd = std::numeric_limits<int64_t>::max();

std::u16string IndexWrongMessage(std::u16string_view name) {
  return Msg(u"配列のインデックスが間違っています:" + std::u16string(name),
             u"Index of the array is wrong:" + std::u16string(name));
}

// Resolves argument 0 and reports "Array unspecified" when it names no
// usable array. False when the built-in has nothing to do.
bool ResolveOrReport(BuiltinCall& call, ArrayReference& reference, ResolveOptions options = {}) {
  const std::u16string& text = ArgumentSource(call, 0);
  // Failed ends the call without a message here; only Unusable is reported.
  switch (ResolveArrayReference(call, text, reference, options)) {
    case Resolved::Ok: return true;
    case Resolved::Failed: return false;
    case Resolved::Unusable: break;
  }
  call.Error(ArrayUnspecifiedMessage(text));
  return false;
}

bool ReadOrReport(BuiltinCall& call, const ArrayReference& reference, std::vector<Value>& elements) {
  if (ReadElements(call, reference, elements)) return true;
  call.Error(ArrayUnspecifiedMessage(ArgumentSource(call, 0)));
  return false;
}

// Positions from .. to of `count` elements, from arguments `fromArg` and
// `fromArg + 1`: from defaults to 0 (a negative one counts as 0), to to the
// last element (a larger one counts as the last).
void PositionRange(const BuiltinCall& call, int fromArg, size_t count, size_t& from, size_t& end) {
  // Example: with 5 elements, from -2 and to 10 give from 0 and end 5; from 3 and to 1 give an
  // empty range at 3; 0 elements give the range 0..0.
  int64_t first = call.args.Given(fromArg) ? call.args.Integer(static_cast<size_t>(fromArg)) : 0;
  int64_t last = call.args.Given(fromArg + 1) ? call.args.Integer(static_cast<size_t>(fromArg + 1)) : kNoEnd;
  if (first < 0) first = 0;
  if (first > static_cast<int64_t>(count)) first = static_cast<int64_t>(count);
  if (last > static_cast<int64_t>(count) - 1) last = static_cast<int64_t>(count) - 1;
  from = static_cast<size_t>(first);
  end = last < first ? from : static_cast<size_t>(last) + 1;  // one past the last
}

// ---- SETCLEAR ----------------------------------------------------------------------------------

void SetClear(BuiltinCall& call) {
  ArrayReference reference;
  ResolveOptions options;
  options.wholeTwoDimensional = true;
  options.scalarAllowed = true;  // a variable holding no array stays as it is
  if (!ResolveOrReport(call, reference, options)) return;
  if (reference.kind == ArrayReference::Kind::Scalar) return;
  std::vector<Value> elements;
  if (!ReadOrReport(call, reference, elements)) return;
  // Without a second argument every element becomes an empty value.
  const Value fill = call.args.Given(1) ? call.args.ValueAt(1) : Value();
  std::fill(elements.begin(), elements.end(), fill);
  WriteElements(call, reference, elements);
}

// ---- RESIZE ------------------------------------------------------------------------------------

// An array value with the upper bound of its first dimension set to `upper`;
// the elements that still fit keep their places. Fails when too large.
std::optional<Value> Redimension(const Value& array, int64_t upper) {
  std::vector<lang::ArrayBound> bounds = array.ArrayBounds();
  if (bounds.empty()) return std::nullopt;
  // Example: a low bound of 1 and an upper of 3 give 3 elements; an upper below low - 1 gives 0.
  const int64_t newCount = std::max<int64_t>(0, upper - bounds[0].low + 1);
  int64_t rest = 1;
  for (size_t d = 1; d < bounds.size(); ++d) rest *= bounds[d].count;
  // rest is the product of the other dimensions' counts; dividing instead of multiplying keeps the
  // limit check itself from overflowing.
  if (rest > 0 && newCount > lang::kMaxArrayElements / rest) return std::nullopt;
  bounds[0].count = newCount;
  Value resized = Value::Array(bounds, array.ArrayElementType());
  const std::vector<Value>& old = array.ArrayElements();
  std::vector<Value>& target = resized.MutableArrayElements();
  const size_t n = std::min(old.size(), target.size());
  // The first n elements in storage order are copied; the rest stay as Value::Array created them.
  std::copy(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(n), target.begin());
  return resized;
}

int64_t UpperBoundOf(const Value& array) {
  const auto& bounds = array.ArrayBounds();
  // Example: low 1 with 3 elements gives 3; no bounds give -1.
  return bounds.empty() ? -1 : bounds[0].low + bounds[0].count - 1;
}

// The value of RESIZE's text when it is no declared array: read without
// a message when it is a variable's name, evaluated otherwise.
std::optional<Value> ValueOfText(BuiltinCall& call, const std::u16string& text) {
  const lang::CompiledPlace place = lang::CompilePlace(text);
  const std::u16string& name = place.Name().name;
  // A text with none of these operator or quote characters is taken as a plain variable name.
  const bool isName = !name.empty() && name.find_first_of(u"()\"' +-*/=<>!&|,;:") == std::u16string::npos;
  if (isName) {
    const bool flag = call.context.frame.errorFlag;
    Value value = call.context.store.GetValue(place.Name(), call.context, true);
    // The error flag is restored, so this quiet read leaves the frame's state as it was.
    call.context.frame.errorFlag = flag;
    return value;
  }
  lang::EvalOutcome outcome = lang::EvaluateExpression(text, call.context);
  if (outcome.failed) return std::nullopt;
  return std::move(outcome.value);
}

void Resize(BuiltinCall& call) {
  // -1 stays the result whenever RESIZE fails or finds no array.
  call.result = Value::Int32(-1);
  const std::u16string& text = ArgumentSource(call, 0);
  lang::VariableStore& store = call.context.store;
  const lang::CompiledPlace place = lang::CompilePlace(text);
  const lang::NameRef& name = place.Name();
  // Names with parentheses or quotes are not looked up as declared arrays.
  const lang::ArrayArgument found = name.name.find_first_of(u"()\"") == std::u16string::npos
                                        ? store.ResolveArrayArgument(name.name, call.context, true)
                                        : lang::ArrayArgument{};
  std::unique_lock<std::recursive_mutex> lock;
  // A global variable is read and changed under the store's global lock, which is released before
  // any error report or evaluation.
  if (found.Found() && found.frame == &store.Globals()) lock = std::unique_lock(store.GlobalLock());
  lang::VariableSlot* slot = found.Found() ? &found.frame->Slot(found.slot) : nullptr;
  const bool declaredArray = slot && slot->IsArray();

  if (!call.args.Given(1)) {
    // The upper bound of the dimension after the indices written.
    const size_t skip = name.indices.size();
    if (declaredArray && skip < slot->bounds.size()) {
      call.result = IntegerValue(slot->bounds[skip]);
      return;
    }
    if (lock.owns_lock()) lock.unlock();
    const std::optional<Value> value = ValueOfText(call, text);
    if (value && value->IsArray()) call.result = IntegerValue(UpperBoundOf(*value));
    return;
  }

  // Upper bounds below -1 count as -1, which empties the first dimension.
  const int64_t upper = std::max<int64_t>(-1, call.args.Integer(1));
  if (!name.hasIndices) {
    if (declaredArray) {
      int64_t rest = 1;
      // Slots hold upper bounds, so each further dimension has bound + 1 elements; example: bounds
      // 4 and 2 give rest 3, and a new upper of 9 needs 30 values.
      for (size_t d = 1; d < slot->bounds.size(); ++d) rest *= std::max<int64_t>(0, slot->bounds[d] + 1);
      if (rest > 0 && upper + 1 > lang::kMaxArrayElements / rest) {
        if (lock.owns_lock()) lock.unlock();
        call.Error(IndexWrongMessage(text));
        return;
      }
      const size_t total = static_cast<size_t>((upper + 1) * rest);
      // Growing reserves room in steps of 256 elements so that a script
      // that adds one element at a time does not copy the array each time;
      // the room is capacity only, so nothing ever sees it as elements.
      if (total > slot->values.size() && total > slot->values.capacity())
        slot->values.reserve((total / 256 + 1) * 256);
      // Example: growing to 257 values reserves 512. Only the first dimension's bound changes; the
      // others stay as declared.
      slot->values.resize(total);
      slot->bounds[0] = upper;
      call.result = IntegerValue(upper);
      return;
    }
    // A variable that holds an array value, rather than a declared array, gets a new array value
    // with its first dimension redimensioned.
    if (slot && slot->values.size() == 1 && slot->values[0].IsArray()) {
      std::optional<Value> resized = Redimension(slot->values[0], upper);
      if (!resized) {
        if (lock.owns_lock()) lock.unlock();
        call.Error(IndexWrongMessage(text));
        return;
      }
      slot->values[0] = std::move(*resized);
      call.result = IntegerValue(upper);
      return;
    }
    if (lock.owns_lock()) lock.unlock();
    call.Error(Msg(u"変数: " + text + u" 配列ではありません", u"Is not an array: " + text));
    return;
  }

  // An element (or row) that holds an array value.
  if (lock.owns_lock()) lock.unlock();
  // The element is read quietly with the error flag kept, and its redimensioned copy is written
  // back through PutValue.
  const bool flag = call.context.frame.errorFlag;
  const Value value = store.GetValue(name, call.context, true);
  call.context.frame.errorFlag = flag;
  if (!value.IsArray()) {
    call.Error(Msg(u"変数: " + text + u" 次元数が合いません", u"Does not match the number of dimensions: " + text));
    return;
  }
  std::optional<Value> resized = Redimension(value, upper);
  if (!resized) {
    call.Error(IndexWrongMessage(text));
    return;
  }
  // The result becomes the new bound only when the store accepts the value.
  if (store.PutValue(name, std::move(*resized), call.context)) call.result = IntegerValue(upper);
}

// ---- SHIFTARRAY ----------------------------------------------------------------------------------

void ShiftArray(BuiltinCall& call) {
  ArrayReference reference;
  if (!ResolveOrReport(call, reference)) return;
  const int64_t shift = call.args.Integer(1);
  // A zero shift changes nothing and skips reading the array.
  if (shift == 0) return;
  std::vector<Value> elements;
  if (!ReadOrReport(call, reference, elements)) return;
  const int64_t count = static_cast<int64_t>(elements.size());
  std::vector<Value> shifted(elements.size());
  // Example: a shift of 2 over 5 elements moves element 0 to position 2 and leaves positions 0 and
  // 1 empty; a shift of at least the count empties every element.
  if (shift > -count && shift < count) {
    for (int64_t i = 0; i < count; ++i) {
      const int64_t from = i - shift;
      if (from >= 0 && from < count) shifted[static_cast<size_t>(i)] = std::move(elements[static_cast<size_t>(from)]);
    }
  }
  WriteElements(call, reference, shifted);
}

// ---- CALCARRAY -----------------------------------------------------------------------------------

void CalcArray(BuiltinCall& call) {
  call.result = Value();
  const int64_t mode = call.args.Integer(1);
  // Mode 0 returns an empty result before the array is even resolved.
  if (mode == 0) return;
  ArrayReference reference;
  if (!ResolveOrReport(call, reference)) return;
  std::vector<Value> elements;
  if (!ReadOrReport(call, reference, elements)) return;
  size_t from = 0, end = 0;
  // The third and fourth arguments bound the range.
  PositionRange(call, 2, elements.size(), from, end);
  double sum = 0, low = 0, high = 0;
  size_t used = 0;
  for (size_t i = from; i < end; ++i) {
    // Empty elements are skipped and not counted; any other element that is not a number stops
    // with an error.
    if (elements[i].IsEmpty()) continue;
    const std::optional<double> number = lang::ToDouble(elements[i]);
    if (!number) {
      call.Error(ArrayUnspecifiedMessage(ArgumentSource(call, 0)));
      return;
    }
    sum += *number;
    if (used == 0 || *number < low) low = *number;
    if (used == 0 || *number > high) high = *number;
    ++used;
  }
  switch (mode) {
    case kCalcAdd: call.result = Value::Number(sum); break;
    // Example: 2, empty, 4 give sum 6, min 2, max 4 and average 3; with no numbers the sum is 0
    // and the others stay empty.
    case kCalcMin: if (used) call.result = Value::Number(low); break;
    case kCalcMax: if (used) call.result = Value::Number(high); break;
    case kCalcAverage: if (used) call.result = Value::Number(sum / static_cast<double>(used)); break;
    default: break;
  }
}

// ---- SAFEARRAY -----------------------------------------------------------------------------------

// Element kinds a variant array can hold; any other number gives variants.
uint16_t ElementType(int64_t type) {
  switch (type) {
    case lang::vt::kI2: case lang::vt::kI4: case lang::vt::kR4: case lang::vt::kR8:
    case lang::vt::kCurrency: case lang::vt::kDate: case lang::vt::kBStr: case lang::vt::kDispatch:
    case lang::vt::kError: case lang::vt::kBool: case lang::vt::kVariant: case lang::vt::kUnknown:
    case lang::vt::kI1: case lang::vt::kUI1: case lang::vt::kUI2: case lang::vt::kUI4:
    case lang::vt::kI8: case lang::vt::kUI8: case lang::vt::kInt: case lang::vt::kUInt:
      return static_cast<uint16_t>(type);
    default:
      return lang::vt::kVariant;
  }
}

void SafeArray(BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  if (args.Count() == 0) {
    // No arguments give an empty one-dimensional array with low bound 1.
    call.result = Value::Array({lang::ArrayBound{1, 0}});
    return;
  }
  std::vector<lang::ArrayBound> bounds;
  int64_t type = lang::vt::kVariant;
  auto dimension = [&](int lowArg, int highArg) {
    const int64_t low = args.Integer(static_cast<size_t>(lowArg));
    const int64_t high = args.Given(highArg) ? args.Integer(static_cast<size_t>(highArg)) : 0;
    // Example: low 0 and high 4 give 5 elements; an omitted high is 0, so SAFEARRAY(1) has none.
    const int64_t count = high >= low ? high - low + 1 : 0;
    bounds.push_back(lang::ArrayBound{low, count});
  };
  // Up to three arguments describe one dimension and an optional type; four or more describe two
  // dimensions and an optional fifth-argument type.
  if (args.Count() <= 3) {
    dimension(0, 1);
    if (args.Count() == 3) type = args.Integer(2);
  } else {
    dimension(0, 1);
    dimension(2, 3);
    if (args.Count() >= 5) type = args.Integer(4);
  }
  int64_t total = 1;
  for (const lang::ArrayBound& b : bounds) {
    // Dividing before multiplying keeps the product from overflowing; an empty dimension makes the
    // total 0.
    if (b.count > 0 && total > lang::kMaxArrayElements / b.count) {
      call.Error(IndexWrongMessage(u"SAFEARRAY"));
      return;
    }
    total *= b.count;
  }
  if (total > lang::kMaxArrayElements) {
    call.Error(IndexWrongMessage(u"SAFEARRAY"));
    return;
  }
  call.result = Value::Array(std::move(bounds), ElementType(type));
}

// ---- SPLIT ---------------------------------------------------------------------------------------

std::vector<std::u16string> Pieces(std::u16string_view text, std::u16string_view separator) {
  std::vector<std::u16string> pieces;
  size_t start = 0;
  // With the CR LF separator, a lone CR, a lone LF and a CR LF pair each end a piece.
  if (separator == u"\r\n") {
    for (size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c != u'\r' && c != u'\n') continue;
      pieces.emplace_back(text.substr(start, i - start));
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
    // The text after the last line break is always a piece, so a trailing break yields an empty
    // last piece.
    pieces.emplace_back(text.substr(start));
    return pieces;
  }
  for (;;) {
    // Example: a,,b split at a comma gives a, an empty piece and b.
    const size_t found = text.find(separator, start);
    if (found == std::u16string_view::npos) break;
    pieces.emplace_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

void Split(BuiltinCall& call) {
  const std::u16string& text = call.args.Text(0);
  // An empty text gives an empty array with low bound 1.
  if (text.empty()) {
    call.result = Value::Array({lang::ArrayBound{1, 0}});
    return;
  }
  // An omitted (empty) separator is the default blank: splitting at an
  // empty text would have no end.
  const std::u16string separator =
      call.args.Given(1) && !call.args.Text(1).empty() ? call.args.Text(1) : std::u16string(u" ");
  const bool dropEmpty = call.args.Integer(2) != 0;
  const bool numeric = call.args.Integer(3) != 0;
  std::vector<Value> items;
  for (std::u16string& piece : Pieces(text, separator)) {
    // In numeric mode commas are removed first, so 1,234 becomes 1234 and a piece of only commas
    // counts as empty.
    if (numeric) piece.erase(std::remove(piece.begin(), piece.end(), u','), piece.end());
    if (dropEmpty && piece.empty()) continue;
    if (!numeric) {
      items.push_back(Value::String(std::move(piece)));
    } else if (lang::IsNumericText(piece, false, false)) {
      items.push_back(Value::Number(lang::TextToNumber(piece)));
    } else {
      // A piece that is no number becomes an empty text and keeps its position.
      items.push_back(Value::String(std::u16string()));
    }
  }
  call.result = Value::ArrayOf(std::move(items));
}

// ---- JOIN ------------------------------------------------------------------------------------------

void Join(BuiltinCall& call) {
  const std::u16string& text = ArgumentSource(call, 0);
  // Unlike SPLIT, a separator given as empty text is kept, so pieces are joined with nothing
  // between them.
  const std::u16string separator = call.args.Given(1) ? call.args.Text(1) : std::u16string(u" ");
  const bool dropEmpty = call.args.Integer(2) != 0;
  std::vector<Value> elements;
  // The name is tried as a hash table first; only when that fails is it taken as an array or plain
  // variable.
  if (!HashTableValues(call, text, elements)) {
    ArrayReference reference;
    ResolveOptions options;
    options.scalarAllowed = true;
    if (!ResolveOrReport(call, reference, options)) return;
    if (!ReadOrReport(call, reference, elements)) return;
  }
  size_t from = 0, end = 0;
  // The fourth and fifth arguments bound the range.
  PositionRange(call, 3, elements.size(), from, end);
  std::u16string joined;
  bool first = true;
  for (size_t i = from; i < end; ++i) {
    const std::u16string piece = lang::ValueToText(elements[i], lang::TextForm::Plain);
    if (dropEmpty && piece.empty()) continue;
    // Skipped empty pieces add no separator, so no separators are doubled.
    if (!first) joined += separator;
    joined += piece;
    first = false;
  }
  call.result = Value::String(std::move(joined));
}

// ---- SLICE -------------------------------------------------------------------------------------------

void Slice(BuiltinCall& call) {
  ArrayReference reference;
  if (!ResolveOrReport(call, reference)) return;
  std::vector<Value> elements;
  if (!ReadOrReport(call, reference, elements)) return;
  size_t from = 0, end = 0;
  // Example: elements a b c d with from 1 and to 2 give b c; an omitted to runs to the last
  // element.
  PositionRange(call, 1, elements.size(), from, end);
  std::vector<Value> copy(std::make_move_iterator(elements.begin() + static_cast<std::ptrdiff_t>(from)),
                          std::make_move_iterator(elements.begin() + static_cast<std::ptrdiff_t>(end)));
  call.result = Value::ArrayOf(std::move(copy));
}

}  // namespace

void RegisterArrayFunctions(BuiltinRegistry& registry) {
  // Each built-in's name code is bound to its handler.
  registry.Register(BuiltinCode(u"SETCLEAR"), SetClear);
  registry.Register(BuiltinCode(u"RESIZE"), Resize);
  registry.Register(BuiltinCode(u"SHIFTARRAY"), ShiftArray);
  registry.Register(BuiltinCode(u"CALCARRAY"), CalcArray);
  registry.Register(BuiltinCode(u"SAFEARRAY"), SafeArray);
  registry.Register(BuiltinCode(u"SPLIT"), Split);
  registry.Register(BuiltinCode(u"JOIN"), Join);
  registry.Register(BuiltinCode(u"SLICE"), Slice);
  registry.Register(BuiltinCode(u"QSORT"), QuickSortArrays);
}

}  // namespace orba::builtins
