#include "engine/lang/data/value.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/lang/data/number_text.h"

namespace orba::lang {

namespace detail {

struct StringRep {
  // Starts at 1 for the Value that creates the rep, which is deleted when ReleaseHeap takes it to
  // 0; freeOfEscapes is mutable so MarkStringFreeOfEscapes can set it through a const Value.
  std::atomic<int32_t> refs{1};
  // 1 when the text is known to hold no "<#" (no escape to expand).
  mutable std::atomic<uint8_t> freeOfEscapes{0};
  std::u16string text;
  explicit StringRep(std::u16string t) : text(std::move(t)) {}
};

struct ArrayRep {
  std::atomic<int32_t> refs{1};
  // One bound per dimension; elements is flat, in the order FlatPosition computes.
  std::vector<ArrayBound> bounds;
  std::vector<Value> elements;
};

}  // namespace detail

namespace {

// Function-local statics, so references returned for values of another type stay valid for the
// rest of the program.
const std::u16string& EmptyText() {
  static const std::u16string empty;
  return empty;
}

const std::vector<ArrayBound>& NoBounds() {
  static const std::vector<ArrayBound> none;
  return none;
}

const std::vector<Value>& NoElements() {
  static const std::vector<Value> none;
  return none;
}

// Flat position of an element, the last index varying fastest; -1 outside.
int64_t FlatPosition(const std::vector<ArrayBound>& bounds, std::span<const int64_t> indices) {
  // A wrong count of indices fails. Example: bounds (low 1, count 3) and (low 0, count 4) with
  // indices (2, 3) give offset 1, then 1 * 4 + 3 = 7.
  if (indices.size() != bounds.size()) return -1;
  int64_t position = 0;
  for (size_t k = 0; k < bounds.size(); ++k) {
    const int64_t offset = indices[k] - bounds[k].low;
    if (indices[k] < bounds[k].low || offset >= bounds[k].count) return -1;
    position = position * bounds[k].count + offset;
  }
  return position;
}

std::u16string AsciiToText(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string CurrencyToText(int64_t scaled) {
  const bool negative = scaled < 0;
  // Negating in unsigned arithmetic keeps the most negative int64 representable.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  // The value is scaled by 10000: 15000 gives "1" and fraction "5000", trimmed to "1.5"; -12345
  // gives "-1.2345".
  std::string text = std::to_string(magnitude / 10000);
  uint64_t fraction = magnitude % 10000;
  if (fraction != 0) {
    char digits[8];
    std::snprintf(digits, sizeof(digits), "%04u", static_cast<unsigned>(fraction));
    std::string f(digits);
    while (!f.empty() && f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return AsciiToText((negative ? "-" : "") + text);
}

std::u16string DateToText(double oleDate) {
  const DateParts p = DecodeOleDate(oleDate);
  char buffer[64];
  // Date only when the time is exactly midnight; a nonzero millisecond alone selects the time
  // form, though milliseconds are not printed.
  if (p.hour == 0 && p.minute == 0 && p.second == 0 && p.millisecond == 0)
    std::snprintf(buffer, sizeof(buffer), "%04d/%02d/%02d", p.year, p.month, p.day);
  else
    std::snprintf(buffer, sizeof(buffer), "%04d/%02d/%02d %02d:%02d:%02d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
  return AsciiToText(buffer);
}

// Only the types listed get a typed zero; any other type gives an Empty value.
Value ZeroOfType(uint16_t type) {
  switch (type) {
    case vt::kR8: return Value::Number(0);
    case vt::kR4: return Value::Single(0);
    case vt::kDate: return Value::Date(0);
    case vt::kCurrency: return Value::CurrencyScaled(0);
    case vt::kBool: return Value::BooleanWord(0);
    case vt::kBStr: return Value::String(std::u16string());
    case vt::kAnsiString: return Value::AnsiString(std::u16string());
    case vt::kError: return Value::Error(0);
    case vt::kDispatch: return Value::Nothing();
    case vt::kUnknown: return Value::Object(nullptr, vt::kUnknown);
    case vt::kUI8: return Value::UInt64(0);
    case vt::kI1: case vt::kUI1: case vt::kI2: case vt::kUI2: case vt::kI4:
    case vt::kUI4: case vt::kI8: case vt::kInt: case vt::kUInt:
      return Value::Integer(type, 0);
    default: return Value();
  }
}

bool IntegerFits(uint16_t type, int64_t v) {
  switch (type) {
    case vt::kI1: return v >= -128 && v <= 127;
    case vt::kUI1: return v >= 0 && v <= 255;
    case vt::kI2: return v >= -32768 && v <= 32767;
    case vt::kUI2: return v >= 0 && v <= 65535;
    case vt::kI4: case vt::kInt: return v >= INT32_MIN && v <= INT32_MAX;
    case vt::kUI4: case vt::kUInt: return v >= 0 && v <= static_cast<int64_t>(UINT32_MAX);
    // Any int64 fits kI8; kUI8 and non-integer types fall to false.
    case vt::kI8: return true;
    default: return false;
  }
}

}  // namespace

// ---- Value: life cycle -------------------------------------------------------

void Value::Swap(Value& other) noexcept {
  // Tag, flag and payload are swapped together, so no count changes.
  std::swap(type_, other.type_);
  std::swap(heap_, other.heap_);
  std::swap(u_, other.u_);
}

void Value::AddRefHeap() const noexcept {
  // Adding a sharer needs no ordering, hence relaxed; the array test uses the kArray bit because
  // an array's type_ also carries its element type.
  if (type_ == vt::kBStr || type_ == vt::kAnsiString) u_.str->refs.fetch_add(1, std::memory_order_relaxed);
  else if (type_ & vt::kArray) u_.arr->refs.fetch_add(1, std::memory_order_relaxed);
  else u_.obj->AddRef();
}

void Value::ReleaseHeap() noexcept {
  if (type_ == vt::kBStr || type_ == vt::kAnsiString) {
    // acq_rel makes earlier writes by other sharers visible before the last one deletes the rep.
    if (u_.str->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete u_.str;
  } else if (type_ & vt::kArray) {
    if (u_.arr->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete u_.arr;
  } else {
    u_.obj->Release();
  }
  // Only heap_ is cleared; type_ stays, so a caller that reuses the Value must set a payload
  // again.
  heap_ = 0;
}

// ---- Value: construction ----------------------------------------------------

Value Value::Null() {
  Value v;
  v.type_ = vt::kNull;
  return v;
}

Value Value::Nothing() { return Object(nullptr, vt::kDispatch); }

Value Value::Number(double value) {
  Value v;
  v.type_ = vt::kR8;
  v.u_.r8 = value;
  return v;
}

Value Value::Boolean(bool value) { return BooleanWord(value ? 1 : 0); }

// The word is stored sign-extended in the 64-bit member.
Value Value::BooleanWord(int16_t word) {
  Value v;
  v.type_ = vt::kBool;
  v.u_.i8 = word;
  return v;
}

Value Value::Int16(int16_t value) { return Integer(vt::kI2, value); }
Value Value::Int32(int32_t value) { return Integer(vt::kI4, value); }
Value Value::Int64(int64_t value) { return Integer(vt::kI8, value); }

Value Value::Integer(uint16_t type, int64_t value) {
  Value v;
  v.type_ = type;
  v.u_.i8 = value;
  return v;
}

Value Value::UInt64(uint64_t value) {
  Value v;
  v.type_ = vt::kUI8;
  v.u_.u8 = value;
  return v;
}

Value Value::Single(float value) {
  Value v;
  v.type_ = vt::kR4;
  // The float is kept widened in the double member; ToText prints it with 7 digits.
  v.u_.r8 = value;
  return v;
}

Value Value::Date(double oleDate) {
  Value v;
  v.type_ = vt::kDate;
  v.u_.r8 = oleDate;
  return v;
}

Value Value::CurrencyScaled(int64_t value) { return Integer(vt::kCurrency, value); }

Value Value::Error(int32_t scode) { return Integer(vt::kError, scode); }

Value Value::String(std::u16string text) {
  Value v;
  v.type_ = vt::kBStr;
  // The new rep's count of 1 belongs to this Value.
  v.heap_ = 1;
  v.u_.str = new detail::StringRep(std::move(text));
  return v;
}

Value Value::AnsiString(std::u16string text) {
  Value v = String(std::move(text));
  // Same rep as a kBStr; only the tag differs.
  v.type_ = vt::kAnsiString;
  return v;
}

Value Value::Object(ComObject* object, uint16_t type) {
  Value v;
  // Any type other than kUnknown is taken as kDispatch. A null object leaves heap_ at 0, which is
  // how Nothing is held; a non-null one gets its own reference.
  v.type_ = type == vt::kUnknown ? vt::kUnknown : vt::kDispatch;
  if (object) {
    object->AddRef();
    v.heap_ = 1;
    v.u_.obj = object;
  }
  return v;
}

Value Value::Array(std::vector<ArrayBound> bounds, uint16_t elementType) {
  // No bounds means no elements; otherwise the product of the counts, checked before each
  // multiplication. A zero count anywhere gives 0 elements.
  size_t total = bounds.empty() ? 0 : 1;
  for (const ArrayBound& b : bounds) {
    if (b.count < 0) throw std::length_error("negative array size");
    if (b.count != 0 && total > std::numeric_limits<size_t>::max() / static_cast<size_t>(b.count))
      throw std::length_error("array too large");
    total *= static_cast<size_t>(b.count);
  }
  auto* rep = new detail::ArrayRep;
  rep->bounds = std::move(bounds);
  // If filling the elements throws, the rep is freed before the exception goes on.
  try {
    rep->elements.assign(total, elementType == vt::kVariant ? Value() : ZeroOfType(elementType));
  } catch (...) {
    delete rep;
    throw;
  }
  Value v;
  // The kArray bit joined with the element type.
  v.type_ = static_cast<uint16_t>(vt::kArray | elementType);
  v.heap_ = 1;
  v.u_.arr = rep;
  return v;
}

Value Value::ArrayOf(std::vector<Value> items) {
  // One dimension from 0 with one slot per item; the fresh rep has a count of 1, so its elements
  // are replaced without a copy.
  Value v = Array({ArrayBound{0, static_cast<int64_t>(items.size())}});
  v.u_.arr->elements = std::move(items);
  return v;
}

// ---- Value: access -------------------------------------------------------------

bool Value::IsIntegerKind() const {
  switch (type_) {
    case vt::kI1: case vt::kUI1: case vt::kI2: case vt::kUI2: case vt::kI4:
    case vt::kUI4: case vt::kI8: case vt::kUI8: case vt::kInt: case vt::kUInt:
      return true;
    default:
      return false;
  }
}

// Booleans, dates and currency count as numeric besides the float and integer kinds.
bool Value::IsNumeric() const {
  switch (type_) {
    case vt::kR8: case vt::kR4: case vt::kDate: case vt::kCurrency: case vt::kBool:
      return true;
    default:
      return IsIntegerKind();
  }
}

const std::u16string& Value::StringText() const {
  // A string type without a rep reads as empty text.
  return (IsString() && heap_) ? u_.str->text : EmptyText();
}

std::u16string& Value::MutableStringText() {
  // A non-string becomes an empty kBStr, changing the Value's type.
  if (!IsString()) *this = String(std::u16string());
  // Copy on write: a rep shared with other Values is copied along with its flag, and this Value
  // drops its share of the old one.
  if (u_.str->refs.load(std::memory_order_acquire) != 1) {
    auto* copy = new detail::StringRep(u_.str->text);
    copy->freeOfEscapes.store(u_.str->freeOfEscapes.load(std::memory_order_relaxed),
                              std::memory_order_relaxed);
    const uint16_t type = type_;
    ReleaseHeap();
    type_ = type;
    heap_ = 1;
    u_.str = copy;
  }
  // The caller may write anything: the cached flag no longer holds.
  u_.str->freeOfEscapes.store(0, std::memory_order_relaxed);
  return u_.str->text;
}

bool Value::HoldsUniqueString() const {
  return IsString() && heap_ && u_.str->refs.load(std::memory_order_acquire) == 1;
}

bool Value::StringKnownFreeOfEscapes() const {
  return IsString() && heap_ && u_.str->freeOfEscapes.load(std::memory_order_relaxed) != 0;
}

void Value::MarkStringFreeOfEscapes() const {
  // The flag lives in the rep, so marking through one Value marks it for every Value sharing that
  // rep; MutableStringText clears it.
  if (IsString() && heap_) u_.str->freeOfEscapes.store(1, std::memory_order_relaxed);
}

ComObject* Value::ObjectPointer() const { return (IsObjectKind() && heap_) ? u_.obj : nullptr; }

size_t Value::ArrayDimensions() const { return IsArray() ? u_.arr->bounds.size() : 0; }

const std::vector<ArrayBound>& Value::ArrayBounds() const {
  return IsArray() ? u_.arr->bounds : NoBounds();
}

size_t Value::ArrayElementCount() const { return IsArray() ? u_.arr->elements.size() : 0; }

const Value* Value::ArrayElement(std::span<const int64_t> indices) const {
  if (!IsArray()) return nullptr;
  const int64_t position = FlatPosition(u_.arr->bounds, indices);
  if (position < 0) return nullptr;
  return &u_.arr->elements[static_cast<size_t>(position)];
}

Value* Value::MutableArrayElement(std::span<const int64_t> indices) {
  if (!IsArray()) return nullptr;
  const int64_t position = FlatPosition(u_.arr->bounds, indices);
  if (position < 0) return nullptr;
  // Goes through MutableArrayElements so a shared array is copied before a pointer into it is
  // handed out.
  return &MutableArrayElements()[static_cast<size_t>(position)];
}

const std::vector<Value>& Value::ArrayElements() const {
  return IsArray() ? u_.arr->elements : NoElements();
}

std::vector<Value>& Value::MutableArrayElements() {
  // A non-array becomes a new empty one-dimensional array.
  if (!IsArray()) *this = Array({ArrayBound{0, 0}});
  // Copy on write as for strings: bounds and elements go to a fresh rep.
  if (u_.arr->refs.load(std::memory_order_acquire) != 1) {
    auto* copy = new detail::ArrayRep;
    copy->bounds = u_.arr->bounds;
    copy->elements = u_.arr->elements;
    const uint16_t type = type_;
    ReleaseHeap();
    type_ = type;
    heap_ = 1;
    u_.arr = copy;
  }
  return u_.arr->elements;
}

// ---- Conversions -------------------------------------------------------------

std::optional<double> ToDouble(const Value& value) {
  switch (value.Type()) {
    // Empty reads as 0; text goes through ParseNumberText, so non-numeric text fails; Null,
    // objects and errors reach the default and fail.
    case vt::kEmpty: return 0.0;
    case vt::kR8: case vt::kR4: case vt::kDate: return value.DoubleValue();
    case vt::kBool: return static_cast<double>(value.BooleanWordValue());
    // Currency is held scaled by 10000.
    case vt::kCurrency: return static_cast<double>(value.IntegerValue()) / 10000.0;
    case vt::kUI8: return static_cast<double>(value.UInt64Value());
    case vt::kBStr: case vt::kAnsiString: return ParseNumberText(value.StringText());
    default:
      if (value.IsIntegerKind()) return static_cast<double>(value.IntegerValue());
      return std::nullopt;
  }
}

std::optional<std::u16string> ToText(const Value& value) {
  switch (value.Type()) {
    case vt::kEmpty: return std::u16string();
    case vt::kNull: return std::u16string(u"NULL");
    case vt::kR8: return NumberToText(value.DoubleValue(), 15);
    // Singles print with 7 significant digits, doubles with 15.
    case vt::kR4: return NumberToText(value.DoubleValue(), 7);
    case vt::kDate: return DateToText(value.DoubleValue());
    case vt::kCurrency: return CurrencyToText(value.IntegerValue());
    case vt::kBool: return std::u16string(value.BooleanValue() ? u"True" : u"False");
    case vt::kBStr: case vt::kAnsiString: return value.StringText();
    case vt::kError: return std::u16string(u"ERROR");
    case vt::kUI8: return AsciiToText(std::to_string(value.UInt64Value()));
    case vt::kDispatch: case vt::kUnknown: {
      const ComObject* object = value.ObjectPointer();
      if (!object) return std::u16string(u"NOTHING");
      // A non-null object prints its Identity number.
      return AsciiToText(std::to_string(object->Identity()));
    }
    default:
      if (value.IsIntegerKind()) return AsciiToText(std::to_string(value.IntegerValue()));
      return std::nullopt;
  }
}

std::optional<bool> IsZero(const Value& value) {
  // Null is never zero, while values that do not convert to a number give no answer.
  if (value.IsNull()) return false;
  if (value.IsEmpty() || value.IsNumeric() || value.IsString()) {
    const auto number = ToDouble(value);
    if (!number) return std::nullopt;
    return *number == 0;
  }
  return std::nullopt;
}

std::optional<Value> ConvertToType(const Value& value, uint16_t type) {
  // Same type or Variant returns the value as is; arrays are never converted, in either direction.
  if (type == value.Type() || type == vt::kVariant) return value;
  if (value.IsArray() || (type & vt::kArray)) return std::nullopt;
  switch (type) {
    case vt::kEmpty: return Value();
    case vt::kNull: return Value::Null();
    case vt::kBStr: case vt::kUString: {
      auto text = ToText(value);
      // ToText gives "NULL" for Null, but Null is refused here.
      if (!text || value.IsNull()) return std::nullopt;
      return Value::String(std::move(*text));
    }
    case vt::kAnsiString: {
      auto text = ToText(value);
      if (!text || value.IsNull()) return std::nullopt;
      return Value::AnsiString(std::move(*text));
    }
    case vt::kBool: {
      if (value.IsString()) {
        const std::u16string& t = value.StringText();
        // Only these three spellings of each word are recognized; other values must read as
        // numbers, nonzero becoming True (-1).
        if (t == u"True" || t == u"TRUE" || t == u"true") return Value::BooleanWord(-1);
        if (t == u"False" || t == u"FALSE" || t == u"false") return Value::BooleanWord(0);
      }
      if (value.IsNull()) return std::nullopt;
      const auto zero = IsZero(value);
      if (!zero) return std::nullopt;
      return Value::BooleanWord(*zero ? 0 : -1);
    }
    case vt::kDispatch: case vt::kUnknown:
      if (value.IsObjectKind()) return Value::Object(value.ObjectPointer(), type);
      if (value.IsEmpty()) return Value::Object(nullptr, type);
      return std::nullopt;
    case vt::kError:
      if (value.IsIntegerKind()) return Value::Error(static_cast<int32_t>(value.IntegerValue()));
      return std::nullopt;
    default:
      break;
  }
  if (value.IsNull() || value.IsObjectKind() || value.IsError()) return std::nullopt;
  const auto number = ToDouble(value);
  if (!number) return std::nullopt;
  switch (type) {
    case vt::kR8: return Value::Number(*number);
    case vt::kR4: {
      // Finite values beyond float range fail; infinities and NaN pass through.
      if (std::isfinite(*number) && std::fabs(*number) > std::numeric_limits<float>::max())
        return std::nullopt;
      return Value::Single(static_cast<float>(*number));
    }
    case vt::kDate: return Value::Date(*number);
    case vt::kCurrency: {
      // Rounded half to even after scaling: 1.23456 becomes 12345.6 and then 12346.
      const auto scaled = RoundToInt64(*number * 10000.0);
      if (!scaled) return std::nullopt;
      return Value::CurrencyScaled(*scaled);
    }
    case vt::kUI8: {
      // The negated test also refuses NaN; 2^64 is the first value out of range.
      if (!(*number >= 0) || *number >= 18446744073709551616.0) return std::nullopt;
      return Value::UInt64(static_cast<uint64_t>(std::nearbyint(*number)));
    }
    default: {
      // Other integer kinds round half to even, then must fit: 2.5 to kI2 gives 2, 300 to kUI1
      // fails.
      const auto rounded = RoundToInt64(*number);
      if (!rounded || !IntegerFits(type, *rounded)) return std::nullopt;
      return Value::Integer(type, *rounded);
    }
  }
}

std::u16string ValueToText(const Value& value, TextForm form) {
  // A value ToText cannot convert gives empty text.
  std::u16string text = ToText(value).value_or(std::u16string());
  if (form == TextForm::Display) {
    // Display form caps the text at 1024 units plus "...", then shows each CR LF pair as <#CR> and
    // each tab as <#TAB>; a lone CR or LF is kept.
    if (text.size() > 1024) {
      text.resize(1024);
      text += u"...";
    }
    std::u16string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
        shown += u"<#CR>";
        ++i;
      } else if (text[i] == u'\t') {
        shown += u"<#TAB>";
      } else {
        shown += text[i];
      }
    }
    return shown;
  }
  return text;
}

bool SameValue(const Value& a, const Value& b) {
  if (a.Type() != b.Type()) return false;
  // Strings compare exactly, case included.
  if (a.IsString()) return a.StringText() == b.StringText();
  // Objects compare by Identity; a null object equals only another null one.
  if (a.IsObjectKind()) {
    const ComObject* x = a.ObjectPointer();
    const ComObject* y = b.ObjectPointer();
    if (!x || !y) return x == y;
    return x->Identity() == y->Identity();
  }
  if (a.IsArray()) {
    if (a.ArrayBounds().size() != b.ArrayBounds().size()) return false;
    for (size_t i = 0; i < a.ArrayBounds().size(); ++i)
      if (a.ArrayBounds()[i].low != b.ArrayBounds()[i].low ||
          a.ArrayBounds()[i].count != b.ArrayBounds()[i].count)
        return false;
    // Equal bounds imply equal element counts, so a's count serves for both.
    for (size_t i = 0; i < a.ArrayElements().size(); ++i)
      if (!SameValue(a.ArrayElements()[i], b.ArrayElements()[i])) return false;
    return true;
  }
  switch (a.Type()) {
    // Exact comparison, so NaN is never the same as itself.
    case vt::kR8: case vt::kR4: case vt::kDate: return a.DoubleValue() == b.DoubleValue();
    case vt::kUI8: return a.UInt64Value() == b.UInt64Value();
    // Empty and Null carry no payload, so equal type is enough.
    case vt::kEmpty: case vt::kNull: return true;
    // Integer kinds, booleans, currency and errors compare by the stored integer.
    default: return a.IntegerValue() == b.IntegerValue();
  }
}

std::optional<int64_t> IndexToInteger(const Value& index) {
  if (index.IsDouble()) {
    double d = index.DoubleValue();
    // A double with a fraction is first rounded to 15 digits, so 2.9999999999999996 becomes 3,
    // while 2.7 still truncates to 2.
    if (d != std::trunc(d)) d = RoundTo15Digits(d);
    return TruncateToInt64(d);
  }
  // kUI8 goes on to the numeric branch, so a value above the int64 range fails there.
  if (index.IsIntegerKind() && index.Type() != vt::kUI8) return index.IntegerValue();
  if (index.IsString()) {
    const auto number = ParseNumberText(index.StringText());
    if (!number) return std::nullopt;
    // Text truncates without the 15-digit rounding.
    return TruncateToInt64(*number);
  }
  if (index.IsNumeric()) {
    const auto number = ToDouble(index);
    if (!number) return std::nullopt;
    return TruncateToInt64(*number);
  }
  return std::nullopt;
}

ElementLookup FindNestedElement(const Value& root, std::span<const int64_t> indices, const Value** element) {
  const Value* current = &root;
  size_t used = 0;
  // Each array level takes as many indices as it has dimensions, and an element that is itself an
  // array takes the next ones: for a 2-dimensional array of 1-dimensional arrays, (1, 2, 0) picks
  // element (1, 2), then its element 0. No indices yield the root.
  while (used < indices.size()) {
    if (!current->IsArray()) return ElementLookup::Mismatch;
    const size_t dims = current->ArrayDimensions();
    // Too few indices left for this level is a mismatch, not a range error.
    if (dims == 0 || used + dims > indices.size()) return ElementLookup::Mismatch;
    const Value* next = current->ArrayElement(indices.subspan(used, dims));
    if (!next) return ElementLookup::OutOfRange;
    current = next;
    used += dims;
  }
  *element = current;
  return ElementLookup::Found;
}

ElementLookup FindNestedElementForWrite(Value& root, std::span<const int64_t> indices, Value** element) {
  // Check the whole path first, so that nothing is copied for a failing write.
  const Value* probe = nullptr;
  const ElementLookup found = FindNestedElement(root, indices, &probe);
  if (found != ElementLookup::Found) return found;
  Value* current = &root;
  size_t used = 0;
  // After the probe every step succeeds; each MutableArrayElement unshares the level it enters
  // before descending.
  while (used < indices.size()) {
    const size_t dims = current->ArrayDimensions();
    current = current->MutableArrayElement(indices.subspan(used, dims));
    used += dims;
  }
  *element = current;
  return ElementLookup::Found;
}

DateParts DecodeOleDate(double oleDate) {
  DateParts parts;
  // Non-finite values or values beyond 3e6 days return default parts.
  if (!std::isfinite(oleDate) || std::fabs(oleDate) > 3.0e6) return parts;
  int64_t days = static_cast<int64_t>(std::floor(oleDate));
  // The day fraction in milliseconds; rounding up to a full day moves to the next day, so
  // 0.9999999999 reads as day 1 at 00:00:00.
  int64_t ms = std::llround((oleDate - static_cast<double>(days)) * 86400000.0);
  if (ms >= 86400000) {
    ++days;
    ms -= 86400000;
  }
  // Days since 1970-01-01, then the civil date (proleptic Gregorian).
  int64_t z = days - 25569 + 719468;
  // Converts days to a civil date over 400-year eras that start on 1 March. Day 0 traced: z =
  // 693899, era 4, doe 109511, yoe 299, doy 304, mp 9, giving day 30, month 12, year 1899.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  parts.year = static_cast<int>(y);
  parts.month = static_cast<int>(m);
  parts.day = static_cast<int>(d);
  parts.hour = static_cast<int>(ms / 3600000);
  parts.minute = static_cast<int>(ms / 60000 % 60);
  parts.second = static_cast<int>(ms / 1000 % 60);
  parts.millisecond = static_cast<int>(ms % 1000);
  // 1899-12-30 was a Saturday.
  parts.dayOfWeek = static_cast<int>(((days % 7) + 7 + 6) % 7);
  // dayOfWeek counts from Sunday as 0, so day 0 gives 6; adding 7 first keeps the remainder of a
  // negative day count nonnegative.
  return parts;
}

}  // namespace orba::lang
