// The script value: the value of every variable, array element, constant,
// hash-table entry, argument and expression result.
//
// It keeps the variant-type codes of COM automation, so that VARTYPE and the
// debugger show the numbers a Windows user knows (5 for a double, 8 for a
// string, 11 for a Boolean, 0x2000 + element type for an array). Texts are
// UTF-16 in every build. A value is 16 bytes; strings, arrays and objects are
// shared with an atomic reference count, so copying a value never copies a
// text, and a text held by one value only can be extended in place.
//
// Language rules that differ from COM:
// - TRUE is stored as the 16-bit word 1 (COM uses -1) and converts to the
//   number 1; a Boolean coming from a COM server keeps its word (-1) and
//   converts to -1.
// - ANSI ("8-bit") strings are a kind of their own (type 256) only because
//   "+" and the comparisons treat them differently; they hold UTF-16 text
//   like every other string.
// - NOTHING is the object kind holding no object.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orba::lang {

// Variant-type codes (the values VARTYPE returns).
namespace vt {
inline constexpr uint16_t kEmpty = 0;
inline constexpr uint16_t kNull = 1;
inline constexpr uint16_t kI2 = 2;
inline constexpr uint16_t kI4 = 3;
inline constexpr uint16_t kR4 = 4;
inline constexpr uint16_t kR8 = 5;
inline constexpr uint16_t kCurrency = 6;
inline constexpr uint16_t kDate = 7;
inline constexpr uint16_t kBStr = 8;
inline constexpr uint16_t kDispatch = 9;
inline constexpr uint16_t kError = 10;
inline constexpr uint16_t kBool = 11;
inline constexpr uint16_t kVariant = 12;
inline constexpr uint16_t kUnknown = 13;
inline constexpr uint16_t kI1 = 16;
inline constexpr uint16_t kUI1 = 17;
inline constexpr uint16_t kUI2 = 18;
inline constexpr uint16_t kUI4 = 19;
inline constexpr uint16_t kI8 = 20;
inline constexpr uint16_t kUI8 = 21;
inline constexpr uint16_t kInt = 22;
inline constexpr uint16_t kUInt = 23;
inline constexpr uint16_t kAnsiString = 256;  // VAR_ASTR
inline constexpr uint16_t kUString = 258;     // VAR_USTR (accepted as a conversion target only)
inline constexpr uint16_t kArray = 0x2000;
}  // namespace vt

// A COM object reference. The Windows build implements it round IDispatch
// (or IUnknown); tests use small fakes. Held by values through an intrusive
// atomic count: create it with new and hand it to Value::Object.
class ComObject {
 public:
  virtual ~ComObject() = default;
  // The interface address: two references to one object give the same
  // number. Comparisons and the text form of an object use it.
  virtual uintptr_t Identity() const = 0;

  void AddRef() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() const noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 private:
  mutable std::atomic<int32_t> refs_{0};
};

struct ArrayBound {
  int64_t low = 0;
  int64_t count = 0;  // number of elements in this dimension (0 for an empty array)
};

class Value;

namespace detail {
struct StringRep;
struct ArrayRep;
}  // namespace detail

class Value {
 public:
  Value() noexcept : type_(vt::kEmpty), heap_(0) { u_.i8 = 0; }
  Value(const Value& other) noexcept : type_(other.type_), heap_(other.heap_), u_(other.u_) {
    if (heap_) AddRefHeap();
  }
  Value(Value&& other) noexcept : type_(other.type_), heap_(other.heap_), u_(other.u_) {
    other.type_ = vt::kEmpty;
    other.heap_ = 0;
  }
  // Both assignments take the other value's content before letting go of
  // their own, so that assigning a value held inside this one (an element
  // of its array) is safe.
  Value& operator=(const Value& other) noexcept {
    const uint16_t type = other.type_;
    const uint8_t heap = other.heap_;
    const Payload payload = other.u_;
    if (heap) other.AddRefHeap();
    if (heap_) ReleaseHeap();
    type_ = type;
    heap_ = heap;
    u_ = payload;
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    const uint16_t type = other.type_;
    const uint8_t heap = other.heap_;
    const Payload payload = other.u_;
    other.type_ = vt::kEmpty;
    other.heap_ = 0;
    if (heap_) ReleaseHeap();
    type_ = type;
    heap_ = heap;
    u_ = payload;
    return *this;
  }
  ~Value() { if (heap_) ReleaseHeap(); }

  // ---- Construction ------------------------------------------------------
  static Value Empty() { return Value(); }
  static Value Null();
  static Value Nothing();  // dispatch kind holding no object
  static Value Number(double value);  // VT_R8
  static Value Boolean(bool value);   // word 1 for TRUE, 0 for FALSE
  static Value BooleanWord(int16_t word);  // a COM Boolean keeps its word (-1)
  static Value Int16(int16_t value);
  static Value Int32(int32_t value);
  static Value Int64(int64_t value);
  // Any integer kind (I1, UI1, I2, UI2, I4, UI4, I8, UI8, INT, UINT); the
  // value is stored as given (callers keep it in range).
  static Value Integer(uint16_t type, int64_t value);
  static Value UInt64(uint64_t value);
  static Value Single(float value);
  static Value Date(double oleDate);            // days since 1899-12-30
  static Value CurrencyScaled(int64_t value);   // value × 10000
  static Value Error(int32_t scode);
  static Value String(std::u16string text);
  static Value String(std::u16string_view text) { return String(std::u16string(text)); }
  static Value String(const char16_t* text) { return String(std::u16string(text)); }
  static Value AnsiString(std::u16string text);
  // A reference to `object` (NOTHING when null); type is kDispatch or kUnknown.
  static Value Object(ComObject* object, uint16_t type = vt::kDispatch);
  // An array value; every element starts EMPTY (or 0 / "" for typed arrays).
  static Value Array(std::vector<ArrayBound> bounds, uint16_t elementType = vt::kVariant);
  // A one-dimensional array 0..n-1 holding `items`.
  static Value ArrayOf(std::vector<Value> items);

  // ---- Kind ----------------------------------------------------------------
  // The VARTYPE code (for an array: kArray | element type).
  uint16_t Type() const { return type_; }
  bool IsEmpty() const { return type_ == vt::kEmpty; }
  bool IsNull() const { return type_ == vt::kNull; }
  bool IsDouble() const { return type_ == vt::kR8; }
  bool IsBool() const { return type_ == vt::kBool; }
  bool IsError() const { return type_ == vt::kError; }
  bool IsUnicodeString() const { return type_ == vt::kBStr; }
  bool IsAnsiString() const { return type_ == vt::kAnsiString; }
  bool IsString() const { return type_ == vt::kBStr || type_ == vt::kAnsiString; }
  bool IsObjectKind() const { return type_ == vt::kDispatch || type_ == vt::kUnknown; }
  bool IsNothing() const { return IsObjectKind() && !heap_; }
  bool IsArray() const { return (type_ & vt::kArray) != 0; }
  // Integer kinds, floating kinds, currency, date and Boolean.
  bool IsNumeric() const;
  bool IsIntegerKind() const;

  // ---- Payload access (callers check the kind first) ---------------------
  double DoubleValue() const { return u_.r8; }        // R8, R4, DATE
  int64_t IntegerValue() const { return u_.i8; }      // integer kinds, BOOL word, CY scaled, ERROR
  uint64_t UInt64Value() const { return u_.u8; }      // UI8
  int16_t BooleanWordValue() const { return static_cast<int16_t>(u_.i8); }
  bool BooleanValue() const { return u_.i8 != 0; }
  const std::u16string& StringText() const;           // BSTR and ANSI strings
  // A text this value alone holds, so it may be changed in place (copies it
  // first when shared).
  std::u16string& MutableStringText();
  // True when this value is the only holder of its text.
  bool HoldsUniqueString() const;
  ComObject* ObjectPointer() const;                   // null for NOTHING

  // ---- Arrays --------------------------------------------------------------
  uint16_t ArrayElementType() const { return static_cast<uint16_t>(type_ & ~vt::kArray); }
  size_t ArrayDimensions() const;
  const std::vector<ArrayBound>& ArrayBounds() const;
  size_t ArrayElementCount() const;
  // Element by indices (as many as dimensions); null when outside the bounds.
  const Value* ArrayElement(std::span<const int64_t> indices) const;
  // Same, for writing (the array is copied first when shared).
  Value* MutableArrayElement(std::span<const int64_t> indices);
  // Elements in storage order (the last index varies fastest).
  const std::vector<Value>& ArrayElements() const;
  std::vector<Value>& MutableArrayElements();

  // Texts without "<#" need no escape expansion; the flag is a cache kept
  // on the shared text.
  bool StringKnownFreeOfEscapes() const;
  void MarkStringFreeOfEscapes() const;

  void Swap(Value& other) noexcept;

 private:
  void ReleaseHeap() noexcept;
  void AddRefHeap() const noexcept;

  union Payload {
    double r8;
    int64_t i8;
    uint64_t u8;
    detail::StringRep* str;
    detail::ArrayRep* arr;
    ComObject* obj;
  };

  uint16_t type_;
  uint8_t heap_;  // the payload is a counted pointer
  Payload u_;
};

// ---- Conversions -----------------------------------------------------------

// The number a value converts to in arithmetic, as COM converts variants:
// EMPTY 0; numbers, dates and currency their value; a Boolean its stored
// word (TRUE 1); a string when its text, blanks trimmed, is a number of the
// language (see IsNumericText, without the strict exponent rule). NULL,
// objects, arrays and error values do not convert.
std::optional<double> ToDouble(const Value& value);

// The text form of a value: EMPTY "", NULL "NULL", numbers in their general
// form with "." as decimal separator (15 significant digits for doubles,
// 7 for singles), Booleans "True" / "False", dates "yyyy/mm/dd hh:nn:ss"
// (the time part left out at midnight), an error value "ERROR", an object
// its interface address in decimal, NOTHING "NOTHING". Arrays have no text
// form.
std::optional<std::u16string> ToText(const Value& value);

// True when the value equals 0 (EMPTY counts as 0); no value for one that
// does not convert to a number (a string that is no number, NULL, objects,
// arrays).
std::optional<bool> IsZero(const Value& value);

// The value converted to another variant kind (VARTYPE's second argument,
// typed array elements); no value when the conversion is impossible.
std::optional<Value> ConvertToType(const Value& value, uint16_t type);

enum class TextForm {
  Plain,    // PRINT, JOIN: the text form, "" for arrays
  Display,  // debugger grids: long texts cut at 1024 characters plus "...",
            // CR LF shown as "<#CR>" and tab as "<#TAB>"
};
std::u16string ValueToText(const Value& value, TextForm form = TextForm::Plain);

// An index value as an integer: numbers truncated toward zero (a double
// with a fraction first goes through its 15-digit text, as an index text
// would), strings when their text is a number; no value otherwise.
std::optional<int64_t> IndexToInteger(const Value& index);

// Indexing into array values, nested as deep as needed: an array with d
// dimensions takes the next d indices; the element it gives takes the rest.
enum class ElementLookup {
  Found,
  OutOfRange,   // an index outside the array's bounds
  Mismatch,     // indices left over for a value that is no array, or too few
};
ElementLookup FindNestedElement(const Value& root, std::span<const int64_t> indices, const Value** element);
// Same for writing: shared arrays on the way are copied first.
ElementLookup FindNestedElementForWrite(Value& root, std::span<const int64_t> indices, Value** element);

// The calendar parts of an OLE date (days since 1899-12-30, the fraction
// being the time of day).
struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int dayOfWeek = 6;  // 0 Sunday ... 6 Saturday
};
DateParts DecodeOleDate(double oleDate);

// Same kind and same content (strings compared exactly, objects by
// identity, arrays element by element).
bool SameValue(const Value& a, const Value& b);

}  // namespace orba::lang
