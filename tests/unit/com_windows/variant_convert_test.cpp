// Script values to automation variants and back: every kind keeps its code
// and value, the language's Boolean goes as VARIANT_TRUE, arrays keep their
// bounds and element order in any number of dimensions, references are
// followed, and what cannot be converted is refused with a reason.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include "engine/com/win32/dispatch_object.h"
#include "engine/com/win32/variant_convert.h"

namespace orba::com {
namespace {

using lang::Value;
namespace vt = lang::vt;

struct Variant {
  Variant() { VariantInit(&v); }
  ~Variant() { VariantClear(&v); }
  VARIANT v;
};

Value RoundTrip(const Value& in, VARTYPE expected) {
  Variant v;
  std::u16string error;
  EXPECT_TRUE(ValueToVariant(in, v.v, error)) << in.Type();
  EXPECT_EQ(v.v.vt, expected);
  Value out;
  EXPECT_TRUE(VariantToValue(v.v, nullptr, out, error));
  return out;
}

TEST(COMVariants, EveryScalarKindKeepsCodeAndValue) {
  const Value values[] = {
      Value(), Value::Null(), Value::Integer(vt::kI1, -5), Value::Integer(vt::kUI1, 250), Value::Int16(-300),
      Value::Integer(vt::kUI2, 65000), Value::Int32(-70000), Value::Integer(vt::kUI4, 4000000000LL),
      Value::Integer(vt::kInt, -9), Value::Integer(vt::kUInt, 9), Value::Int64(-(int64_t{1} << 40)),
      Value::UInt64(~uint64_t{0}), Value::Single(1.5f), Value::Number(2.25), Value::CurrencyScaled(123456),
      Value::Date(45000.5), Value::Error(DISP_E_PARAMNOTFOUND), Value::String(u"text \u65e5\u672c")};
  for (const Value& v : values) {
    const Value back = RoundTrip(v, v.Type());
    EXPECT_TRUE(lang::SameValue(v, back)) << "type " << v.Type();
  }
}

TEST(COMVariants, LanguageSpecialCases) {
  // TRUE of the language (word 1) goes as VARIANT_TRUE and comes back as a
  // server's Boolean (word -1).
  Variant v;
  std::u16string error;
  ASSERT_TRUE(ValueToVariant(Value::Boolean(true), v.v, error));
  EXPECT_EQ(v.v.vt, VT_BOOL);
  EXPECT_EQ(v.v.boolVal, VARIANT_TRUE);
  Value back;
  ASSERT_TRUE(VariantToValue(v.v, nullptr, back, error));
  EXPECT_EQ(back.BooleanWordValue(), -1);

  // An empty text is an empty string, never a null one.
  ASSERT_TRUE(ValueToVariant(Value::String(u""), v.v, error));
  EXPECT_EQ(v.v.vt, VT_BSTR);
  EXPECT_NE(v.v.bstrVal, nullptr);
  EXPECT_EQ(SysStringLen(v.v.bstrVal), 0u);
  ASSERT_TRUE(ValueToVariant(Value::AnsiString(u"a"), v.v, error));
  EXPECT_EQ(v.v.vt, VT_BSTR);

  // NOTHING is a null object reference.
  ASSERT_TRUE(ValueToVariant(Value::Nothing(), v.v, error));
  EXPECT_EQ(v.v.vt, VT_DISPATCH);
  EXPECT_EQ(v.v.pdispVal, nullptr);
  ASSERT_TRUE(VariantToValue(v.v, nullptr, back, error));
  EXPECT_TRUE(back.IsNothing());
}

TEST(COMVariants, ReferencesDecimalsAndRefusals) {
  LONG number = 42;
  VARIANT byRef;
  VariantInit(&byRef);
  byRef.vt = VT_BYREF | VT_I4;
  byRef.plVal = &number;
  Value out;
  std::u16string error;
  ASSERT_TRUE(VariantToValue(byRef, nullptr, out, error));
  EXPECT_EQ(out.Type(), vt::kI4);
  EXPECT_EQ(out.IntegerValue(), 42);

  Variant inner;
  inner.v.vt = VT_BSTR;
  inner.v.bstrVal = SysAllocString(L"inside");
  VARIANT toVariant;
  VariantInit(&toVariant);
  toVariant.vt = VT_BYREF | VT_VARIANT;
  toVariant.pvarVal = &inner.v;
  ASSERT_TRUE(VariantToValue(toVariant, nullptr, out, error));
  EXPECT_EQ(out.StringText(), u"inside");

  Variant decimal;
  decimal.v.vt = VT_R8;
  decimal.v.dblVal = 12.5;
  ASSERT_EQ(VariantChangeType(&decimal.v, &decimal.v, 0, VT_DECIMAL), S_OK);
  ASSERT_TRUE(VariantToValue(decimal.v, nullptr, out, error));
  EXPECT_EQ(out.Type(), vt::kR8);
  EXPECT_EQ(out.DoubleValue(), 12.5);

  VARIANT record;
  VariantInit(&record);
  record.vt = VT_RECORD;
  EXPECT_FALSE(VariantToValue(record, nullptr, out, error));
  EXPECT_NE(error.find(u"36"), std::u16string::npos);
}

// Element (i, j, k) holds 100 i + 10 j + k; the safe array must answer the
// same for the same indices (its storage order is the other way round).
TEST(COMVariants, ArraysKeepBoundsAndOrderInEveryDimension) {
  Value cube = Value::Array({{1, 2}, {0, 3}, {-1, 4}});
  for (int64_t i = 1; i <= 2; ++i)
    for (int64_t j = 0; j <= 2; ++j)
      for (int64_t k = -1; k <= 2; ++k) {
        const int64_t index[] = {i, j, k};
        *cube.MutableArrayElement(index) = Value::Number(static_cast<double>(100 * i + 10 * j + k));
      }
  Variant v;
  std::u16string error;
  ASSERT_TRUE(ValueToVariant(cube, v.v, error));
  ASSERT_EQ(v.v.vt, VT_ARRAY | VT_VARIANT);
  ASSERT_EQ(SafeArrayGetDim(v.v.parray), 3u);
  LONG low = 0, high = 0;
  SafeArrayGetLBound(v.v.parray, 3, &low);
  SafeArrayGetUBound(v.v.parray, 3, &high);
  EXPECT_EQ(low, -1);
  EXPECT_EQ(high, 2);
  const LONG at[] = {2, 1, -1};
  Variant element;
  ASSERT_EQ(SafeArrayGetElement(v.v.parray, const_cast<LONG*>(at), &element.v), S_OK);
  EXPECT_EQ(element.v.dblVal, 209);

  Value back;
  ASSERT_TRUE(VariantToValue(v.v, nullptr, back, error));
  EXPECT_TRUE(lang::SameValue(cube, back));

  // A typed array of the server keeps its element type.
  SAFEARRAYBOUND bounds[] = {{2, 0}, {3, 1}};
  SAFEARRAY* ints = SafeArrayCreate(VT_I4, 2, bounds);
  for (LONG r = 0; r < 2; ++r)
    for (LONG c = 1; c <= 3; ++c) {
      LONG idx[] = {r, c};
      LONG value = r * 10 + c;
      SafeArrayPutElement(ints, idx, &value);
    }
  Variant typed;
  typed.v.vt = VT_ARRAY | VT_I4;
  typed.v.parray = ints;
  ASSERT_TRUE(VariantToValue(typed.v, nullptr, back, error));
  EXPECT_EQ(back.Type(), vt::kArray | vt::kI4);
  const int64_t rc[] = {1, 3};
  EXPECT_EQ(back.ArrayElement(rc)->IntegerValue(), 13);
  // ... and goes back typed.
  Variant again;
  ASSERT_TRUE(ValueToVariant(back, again.v, error));
  EXPECT_EQ(again.v.vt, VT_ARRAY | VT_I4);
}

TEST(COMVariants, HugeArraysAreRefused) {
  SAFEARRAYBOUND bounds[] = {{static_cast<ULONG>(kMaxArrayElements + 1), 0}};
  Variant huge;
  huge.v.vt = VT_ARRAY | VT_UI1;
  huge.v.parray = SafeArrayCreate(VT_UI1, 1, bounds);
  ASSERT_NE(huge.v.parray, nullptr);
  Value out;
  std::u16string error;
  EXPECT_FALSE(VariantToValue(huge.v, nullptr, out, error));
  EXPECT_NE(error.find(u"16777217"), std::u16string::npos);
}

}  // namespace
}  // namespace orba::com
