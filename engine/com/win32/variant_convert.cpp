/*
 * Converts between script values and automation VARIANTs in both directions. VariantToValue sends
 * arrays to ArrayToValue and other types to ScalarToValue, which reads the raw bytes of one
 * element and calls VariantToValue again for nested variants. ValueToVariant releases whatever
 * `out` held, then fills it, sending arrays to ArrayToVariant, which calls ValueToVariant for each
 * element. OrderMap is used in both directions to pair each safe-array element with its place in
 * the value. Every failure leaves a message in the language chosen by Msg.
 */
#include "engine/com/win32/variant_convert.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/com/win32/dispatch_object.h"
#include "engine/common/message_language.h"

namespace orba::com {
namespace {

using lang::Value;
namespace vt = lang::vt;

// std::to_string yields only ASCII digits, so widening each char to char16_t gives the same text.
std::u16string NumberText(uint64_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// The type is shown as its number, with any flags kept: an array of VT_I4 shows as 8195 (VT_ARRAY
// 8192 plus 3).
std::u16string UnsupportedText(VARTYPE type) {
  return Msg(u"この種類の値は扱えません: VARTYPE ", u"Variant type not supported: ") + NumberText(type);
}

std::u16string TooLargeText(size_t count) {
  return Msg(u"配列が大きすぎます: 要素数 ", u"The array is too large: elements ") + NumberText(count);
}

// A null BSTR gives an empty string; the length comes from SysStringLen, so embedded zero
// characters are kept.
std::u16string FromBstr(BSTR text) {
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text)) : std::u16string();
}

// ---- Counting through an array in both element orders --------------------------
// Values keep their elements with the last index varying fastest, safe
// arrays with the first. Walking the safe array's order, this gives the
// position of each element in the value's order.
class OrderMap {
 public:
  // Stride of a dimension is the product of the counts after it: counts {2,3,4} give strides
  // {12,4,1}, so the last index moves by one in the value.
  explicit OrderMap(const std::vector<lang::ArrayBound>& bounds) : counts_(bounds.size()), index_(bounds.size()) {
    for (size_t d = 0; d < bounds.size(); ++d) counts_[d] = static_cast<size_t>(bounds[d].count);
    strides_.assign(bounds.size(), 1);
    for (size_t d = bounds.size(); d-- > 1;) strides_[d - 1] = strides_[d] * counts_[d];
  }
  // The value position of the current safe-array element; then advances.
  size_t Next() {
    // Index 0 is bumped first, matching the safe array's order: with counts {2,3} the positions
    // come out 0,3,1,4,2,5.
    size_t position = 0;
    for (size_t d = 0; d < index_.size(); ++d) position += index_[d] * strides_[d];
    // A dimension that reaches its count resets to 0 and carries into the next one; after the last
    // element every index is back at 0.
    for (size_t d = 0; d < index_.size(); ++d) {
      if (++index_[d] < counts_[d]) break;
      index_[d] = 0;
    }
    return position;
  }

 private:
  // counts_ are element counts per dimension, strides_ the value-order multipliers, index_ the
  // zero-based index of the current safe-array element.
  std::vector<size_t> counts_, strides_, index_;
};

// The value kind that holds elements of a safe array of `type`.
bool ElementKind(VARTYPE type, uint16_t& kind) {
  // Decimals become R8 because ScalarToValue reads them as doubles; every other accepted type uses
  // the VARTYPE number itself as the kind.
  switch (type) {
    case VT_VARIANT: kind = vt::kVariant; return true;
    case VT_DECIMAL: kind = vt::kR8; return true;
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR:
    case VT_DISPATCH: case VT_UNKNOWN: case VT_ERROR: case VT_BOOL:
      kind = type;
      return true;
    default:
      return false;
  }
}

bool ScalarToValue(VARTYPE type, const void* data, const std::shared_ptr<ObjectRegistry>& registry, Value& out,
                   std::u16string& error);

bool ArrayToValue(SAFEARRAY* array, VARTYPE declared, const std::shared_ptr<ObjectRegistry>& registry, Value& out,
                  std::u16string& error) {
  // A null array converts to an empty array value and counts as success.
  if (!array) {
    out = Value::ArrayOf({});
    return true;
  }
  VARTYPE type = declared;
  // The array's own recorded element type is preferred; when it records none, the type from the
  // variant is used.
  if (FAILED(SafeArrayGetVartype(array, &type))) type = declared;
  uint16_t kind = 0;
  if (!ElementKind(type, kind)) {
    error = UnsupportedText(static_cast<VARTYPE>(VT_ARRAY | type));
    return false;
  }
  // Count is high - low + 1 in 64 bits, clamped at 0, so an unreadable bound pair (0, -1) gives an
  // empty dimension. With no dimensions, total stays 0.
  const UINT dimensions = SafeArrayGetDim(array);
  std::vector<lang::ArrayBound> bounds(dimensions);
  size_t total = dimensions ? 1 : 0;
  for (UINT d = 0; d < dimensions; ++d) {
    LONG low = 0, high = -1;
    SafeArrayGetLBound(array, d + 1, &low);
    SafeArrayGetUBound(array, d + 1, &high);
    const int64_t count = static_cast<int64_t>(high) - low + 1;
    bounds[d] = {low, count > 0 ? count : 0};
    // At most 2^24 so far times at most 2^33: no overflow.
    total *= static_cast<size_t>(bounds[d].count);
    // Checked after every dimension: 4096 x 4096 (exactly 2^24) passes, 4097 x 4096 is refused.
    if (total > kMaxArrayElements) {
      error = TooLargeText(total);
      return false;
    }
  }
  Value result = Value::Array(bounds, kind);
  // Empty arrays keep their bounds and never lock the data.
  if (total == 0) {
    out = std::move(result);
    return true;
  }
  void* raw = nullptr;
  if (FAILED(SafeArrayAccessData(array, &raw))) {
    error = UnsupportedText(static_cast<VARTYPE>(VT_ARRAY | type));
    return false;
  }
  // Element s lies s * size bytes into the data and lands in the value slot given by order.Next().
  // The loop stops at the first failure, the data is unlocked either way, and `out` is only set on
  // success.
  const size_t size = SafeArrayGetElemsize(array);
  std::vector<Value>& elements = result.MutableArrayElements();
  OrderMap order(bounds);
  bool ok = true;
  for (size_t s = 0; s < total && ok; ++s) {
    ok = ScalarToValue(type, static_cast<const char*>(raw) + s * size, registry, elements[order.Next()], error);
  }
  SafeArrayUnaccessData(array);
  if (ok) out = std::move(result);
  return ok;
}

template <typename T>
T Read(const void* data) {
  // memcpy places no alignment or type-aliasing demand on `data`, which may point into a safe
  // array or a by-reference target.
  T v;
  std::memcpy(&v, data, sizeof v);
  return v;
}

bool ScalarToValue(VARTYPE type, const void* data, const std::shared_ptr<ObjectRegistry>& registry, Value& out,
                   std::u16string& error) {
  // `data` points at the bytes of one element of `type`: a VARIANT's union, a by-reference target
  // or a safe-array slot; each case reads exactly its own type's size.
  switch (type) {
    case VT_EMPTY: out = Value(); return true;
    case VT_NULL: out = Value::Null(); return true;
    case VT_I1: out = Value::Integer(vt::kI1, Read<int8_t>(data)); return true;
    case VT_UI1: out = Value::Integer(vt::kUI1, Read<uint8_t>(data)); return true;
    case VT_I2: out = Value::Int16(Read<int16_t>(data)); return true;
    case VT_UI2: out = Value::Integer(vt::kUI2, Read<uint16_t>(data)); return true;
    case VT_I4: out = Value::Int32(Read<int32_t>(data)); return true;
    case VT_UI4: out = Value::Integer(vt::kUI4, Read<uint32_t>(data)); return true;
    case VT_INT: out = Value::Integer(vt::kInt, Read<int32_t>(data)); return true;
    case VT_UINT: out = Value::Integer(vt::kUInt, Read<uint32_t>(data)); return true;
    case VT_I8: out = Value::Int64(Read<int64_t>(data)); return true;
    case VT_UI8: out = Value::UInt64(Read<uint64_t>(data)); return true;
    case VT_R4: out = Value::Single(Read<float>(data)); return true;
    case VT_R8: out = Value::Number(Read<double>(data)); return true;
    // Currency stays as the raw integer scaled by 10,000.
    case VT_CY: out = Value::CurrencyScaled(Read<CY>(data).int64); return true;
    case VT_DATE: out = Value::Date(Read<DATE>(data)); return true;
    case VT_BSTR: out = Value::String(FromBstr(Read<BSTR>(data))); return true;
    case VT_ERROR: out = Value::Error(Read<SCODE>(data)); return true;
    case VT_BOOL: out = Value::BooleanWord(Read<VARIANT_BOOL>(data)); return true;
    case VT_DISPATCH: out = DispatchObject::Wrap(Read<IDispatch*>(data), vt::kDispatch, registry); return true;
    case VT_UNKNOWN: out = DispatchObject::Wrap(Read<IUnknown*>(data), vt::kUnknown, registry); return true;
    // A decimal that VarR8FromDec cannot turn into a double ends in the unsupported-type error
    // below.
    case VT_DECIMAL: {
      double d = 0;
      DECIMAL dec = Read<DECIMAL>(data);
      if (FAILED(VarR8FromDec(&dec, &d))) break;
      out = Value::Number(d);
      return true;
    }
    // A VT_VARIANT element is a whole VARIANT, converted recursively with its own type and flags.
    case VT_VARIANT: return VariantToValue(*static_cast<const VARIANT*>(data), registry, out, error);
    default: break;
  }
  error = UnsupportedText(type);
  return false;
}

// ---- To variants -------------------------------------------------------------------

// The safe-array element type for a value array's element kind.
bool ArrayElementVartype(uint16_t kind, VARTYPE& type) {
  // ANSI and U strings both go out as BSTR arrays; other kinds use their own number as the
  // VARTYPE.
  switch (kind) {
    case vt::kVariant: type = VT_VARIANT; return true;
    case vt::kAnsiString: case vt::kUString: type = VT_BSTR; return true;
    case vt::kI1: case vt::kUI1: case vt::kI2: case vt::kUI2: case vt::kI4: case vt::kUI4: case vt::kInt:
    case vt::kUInt: case vt::kI8: case vt::kUI8: case vt::kR4: case vt::kR8: case vt::kCurrency:
    case vt::kDate: case vt::kBStr: case vt::kDispatch: case vt::kUnknown: case vt::kError: case vt::kBool:
      type = kind;
      return true;
    default:
      return false;
  }
}

bool ArrayToVariant(const Value& value, VARIANT& out, std::u16string& error) {
  VARTYPE type = VT_VARIANT;
  if (!ArrayElementVartype(value.ArrayElementType(), type)) {
    error = UnsupportedText(value.Type());
    return false;
  }
  const std::vector<lang::ArrayBound>& bounds = value.ArrayBounds();
  const std::vector<Value>& elements = value.ArrayElements();
  if (elements.size() > kMaxArrayElements) {
    error = TooLargeText(elements.size());
    return false;
  }
  std::vector<SAFEARRAYBOUND> safeBounds(bounds.size());
  for (size_t d = 0; d < bounds.size(); ++d)
    safeBounds[d] = {static_cast<ULONG>(bounds[d].count), static_cast<LONG>(bounds[d].low)};
  // A value without dimensions still gets one dimension of zero elements, so the created array
  // always has a dimension.
  if (safeBounds.empty()) safeBounds.push_back({0, 0});
  SAFEARRAY* array = SafeArrayCreate(type, static_cast<UINT>(safeBounds.size()), safeBounds.data());
  // A failed creation is reported as too large.
  if (!array) {
    error = TooLargeText(elements.size());
    return false;
  }
  bool ok = true;
  if (!elements.empty()) {
    void* raw = nullptr;
    if (FAILED(SafeArrayAccessData(array, &raw))) {
      SafeArrayDestroy(array);
      error = UnsupportedText(value.Type());
      return false;
    }
    const size_t size = SafeArrayGetElemsize(array);
    // Safe-array position s holds the value element order.Next().
    OrderMap order(bounds);
    for (size_t s = 0; s < elements.size() && ok; ++s) {
      char* slot = static_cast<char*>(raw) + s * size;
      const Value& element = elements[order.Next()];
      // Variant slots are filled in place; ValueToVariant clears the slot first, and a freshly
      // created array holds zeroed, empty variants.
      if (type == VT_VARIANT) {
        ok = ValueToVariant(element, *reinterpret_cast<VARIANT*>(slot), error);
        continue;
      }
      // Typed slots go through a temporary: an element of another kind is coerced, e.g. a Double
      // element in an I4 array becomes VT_I4, then the union's first `size` bytes are copied.
      VARIANT one;
      VariantInit(&one);
      ok = ValueToVariant(element, one, error);
      if (ok && one.vt != type && FAILED(VariantChangeType(&one, &one, 0, type))) {
        error = UnsupportedText(one.vt);
        ok = false;
      }
      if (ok) {
        std::memcpy(slot, &one.bVal, size);  // the array takes over what `one` holds
        // Marked empty so VariantClear below frees no BSTR or interface the array now owns.
        one.vt = VT_EMPTY;
      }
      // On failure this frees whatever the temporary holds.
      VariantClear(&one);
    }
    SafeArrayUnaccessData(array);
  }
  // Destroying the array also frees the strings, variants and interfaces already copied into it;
  // `out` is left cleared.
  if (!ok) {
    SafeArrayDestroy(array);
    return false;
  }
  out.vt = static_cast<VARTYPE>(VT_ARRAY | type);
  out.parray = array;
  return true;
}

}  // namespace

bool VariantToValue(const VARIANT& in, const std::shared_ptr<ObjectRegistry>& registry, Value& out,
                    std::u16string& error) {
  const VARTYPE type = in.vt & VT_TYPEMASK;
  const bool byRef = (in.vt & VT_BYREF) != 0;
  // Arrays may come by reference; a null pparray counts as a null array and so as an empty one.
  if (in.vt & VT_ARRAY) return ArrayToValue(byRef ? (in.pparray ? *in.pparray : nullptr) : in.parray, type,
                                            registry, out, error);
  if (byRef) {
    // A by-reference variant with a null pointer reads as Empty, not as a failure.
    if (!in.byref) {
      out = Value();
      return true;
    }
    return ScalarToValue(type, in.byref, registry, out, error);
  }
  // DECIMAL fills the whole VARIANT, header included, so it is read at decVal rather than at the
  // union.
  if (type == VT_DECIMAL) return ScalarToValue(type, &in.decVal, registry, out, error);
  if (type == VT_VARIANT) {  // only by reference
    error = UnsupportedText(in.vt);
    return false;
  }
  // Every other scalar starts at the union, whose address bVal gives.
  return ScalarToValue(type, &in.bVal, registry, out, error);
}

bool ValueToVariant(const Value& value, VARIANT& out, std::u16string& error) {
  // Whatever `out` held is released first, so it must be an initialised variant.
  VariantClear(&out);
  if (value.IsArray()) return ArrayToVariant(value, out, error);
  const uint16_t type = value.Type();
  switch (type) {
    case vt::kEmpty: return true;
    case vt::kNull: out.vt = VT_NULL; return true;
    // The integer casts keep only the low bits: a UI1 of 300 goes out as 44.
    case vt::kI1: out.vt = VT_I1; out.cVal = static_cast<CHAR>(value.IntegerValue()); return true;
    case vt::kUI1: out.vt = VT_UI1; out.bVal = static_cast<BYTE>(value.IntegerValue()); return true;
    case vt::kI2: out.vt = VT_I2; out.iVal = static_cast<SHORT>(value.IntegerValue()); return true;
    case vt::kUI2: out.vt = VT_UI2; out.uiVal = static_cast<USHORT>(value.IntegerValue()); return true;
    case vt::kI4: out.vt = VT_I4; out.lVal = static_cast<LONG>(value.IntegerValue()); return true;
    case vt::kUI4: out.vt = VT_UI4; out.ulVal = static_cast<ULONG>(value.IntegerValue()); return true;
    case vt::kInt: out.vt = VT_INT; out.intVal = static_cast<INT>(value.IntegerValue()); return true;
    case vt::kUInt: out.vt = VT_UINT; out.uintVal = static_cast<UINT>(value.IntegerValue()); return true;
    case vt::kI8: out.vt = VT_I8; out.llVal = value.IntegerValue(); return true;
    case vt::kUI8: out.vt = VT_UI8; out.ullVal = value.UInt64Value(); return true;
    case vt::kR4: out.vt = VT_R4; out.fltVal = static_cast<float>(value.DoubleValue()); return true;
    case vt::kR8: out.vt = VT_R8; out.dblVal = value.DoubleValue(); return true;
    case vt::kDate: out.vt = VT_DATE; out.date = value.DoubleValue(); return true;
    case vt::kCurrency: out.vt = VT_CY; out.cyVal.int64 = value.IntegerValue(); return true;
    case vt::kError: out.vt = VT_ERROR; out.scode = static_cast<SCODE>(value.IntegerValue()); return true;
    case vt::kBool: out.vt = VT_BOOL; out.boolVal = value.BooleanValue() ? VARIANT_TRUE : VARIANT_FALSE; return true;
    case vt::kBStr: case vt::kAnsiString: case vt::kUString: {
      const std::u16string& text = value.StringText();
      out.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
      if (!out.bstrVal) {
        error = TooLargeText(text.size());
        return false;
      }
      out.vt = VT_BSTR;
      return true;
    }
    case vt::kDispatch: case vt::kUnknown: {
      // Nothing goes out as a null pointer under the value's own kind.
      if (value.IsNothing()) {
        out.vt = static_cast<VARTYPE>(type);
        out.punkVal = nullptr;
        return true;
      }
      // Only objects this unit wraps can be handed to COM; other script objects are refused.
      DispatchObject* object = AsDispatchObject(value);
      if (!object) {
        error = Msg(u"このオブジェクトは COM オブジェクトに渡せません", u"This object cannot be passed to a COM object");
        return false;
      }
      // A dispatch value falls back to an IUnknown reference when no IDispatch is available, and
      // then goes out as VT_UNKNOWN.
      if (type == vt::kDispatch) {
        if (IDispatch* dispatch = object->NewDispatchReference()) {
          out.vt = VT_DISPATCH;
          out.pdispVal = dispatch;
          return true;
        }
      }
      if (IUnknown* unknown = object->NewUnknownReference()) {
        out.vt = VT_UNKNOWN;
        out.punkVal = unknown;
        return true;
      }
      // Both references being null means the wrapped object is gone.
      error = Msg(u"オブジェクトは実行の終わりに解放されました",
                  u"The object was released at the end of the run");
      return false;
    }
    default:
      error = UnsupportedText(type);
      return false;
  }
}

}  // namespace orba::com
