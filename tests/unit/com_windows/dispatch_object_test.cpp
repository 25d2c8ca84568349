// A COM object behind the script's object interface, against Wine's own
// Scripting.Dictionary: members by name, arguments and results converted,
// collections enumerated, identity, errors with their texts, and the end
// of the run letting go of every object.
#include <gtest/gtest.h>

#include <windows.h>

#include "com_test_support.h"

namespace orba::com {
namespace {

using lang::Value;

class COMDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    registry = std::make_shared<ObjectRegistry>();
    dictionary = CreateObject(L"Scripting.Dictionary", registry);
  }

  InvokeOutcome Call(std::u16string_view member, InvokeKind kind, std::vector<MemberArgument> arguments,
                     Value& result, const Value* put = nullptr) {
    return AsAutomationObject(dictionary)->Invoke(member, kind, arguments, put, result);
  }

  std::shared_ptr<ObjectRegistry> registry;
  Value dictionary;
};

TEST_F(COMDispatch, MembersPropertiesAndCollections) {
  Value result;
  ASSERT_TRUE(Call(u"Add", InvokeKind::kMethodOrGet, {Arg(Value::String(u"a")), Arg(Value::Int32(1))}, result).ok);
  ASSERT_TRUE(Call(u"add", InvokeKind::kMethod, {Arg(Value::String(u"b")), Arg(Value::String(u"two"))}, result).ok);
  // An indexed put and an indexed read.
  const Value three = Value::Number(3.5);
  ASSERT_TRUE(Call(u"Item", InvokeKind::kPut, {Arg(Value::String(u"c"))}, result, &three).ok);
  ASSERT_TRUE(Call(u"Item", InvokeKind::kMethodOrGet, {Arg(Value::String(u"b"))}, result).ok);
  EXPECT_EQ(result.StringText(), u"two");
  ASSERT_TRUE(Call(u"Count", InvokeKind::kMethodOrGet, {}, result).ok);
  EXPECT_EQ(result.IntegerValue(), 3);
  ASSERT_TRUE(Call(u"Exists", InvokeKind::kMethodOrGet, {Arg(Value::String(u"c"))}, result).ok);
  EXPECT_EQ(result.BooleanWordValue(), -1);
  // Keys come as an array of variants.
  ASSERT_TRUE(Call(u"Keys", InvokeKind::kMethodOrGet, {}, result).ok);
  ASSERT_TRUE(result.IsArray());
  ASSERT_EQ(result.ArrayElements().size(), 3u);
  EXPECT_EQ(result.ArrayElements()[2].StringText(), u"c");
  // The dictionary itself enumerates its keys.
  std::vector<Value> items;
  ASSERT_TRUE(AsAutomationObject(dictionary)->Enumerate(items).ok);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].StringText(), u"a");
}

TEST_F(COMDispatch, FailuresCarryTheirText) {
  Value result;
  const InvokeOutcome unknown = Call(u"NoSuchMember", InvokeKind::kMethodOrGet, {}, result);
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.code, DISP_E_UNKNOWNNAME);
  EXPECT_FALSE(unknown.error.empty());
  ASSERT_TRUE(Call(u"Add", InvokeKind::kMethod, {Arg(Value::String(u"k")), Arg(Value::Int32(1))}, result).ok);
  // A key added twice: the dictionary raises its own error.
  const InvokeOutcome twice = Call(u"Add", InvokeKind::kMethod, {Arg(Value::String(u"k")), Arg(Value::Int32(1))}, result);
  EXPECT_FALSE(twice.ok);
  EXPECT_FALSE(twice.error.empty());
}

TEST_F(COMDispatch, IdentityAndTheEndOfTheRun) {
  Value result;
  // The same object reached twice is the same identity; the value is NOTHING-free.
  const Value copy = dictionary;
  EXPECT_EQ(AsAutomationObject(copy)->Identity(), AsAutomationObject(dictionary)->Identity());
  EXPECT_EQ(registry->LiveCount(), 1u);

  registry->ReleaseAll();
  EXPECT_EQ(registry->LiveCount(), 0u);
  const InvokeOutcome after = Call(u"Count", InvokeKind::kMethodOrGet, {}, result);
  EXPECT_FALSE(after.ok);
  EXPECT_EQ(after.code, RPC_E_DISCONNECTED);
}

}  // namespace
}  // namespace orba::com
