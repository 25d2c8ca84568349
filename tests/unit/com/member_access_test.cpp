// Member accesses run in a frame of the language: heads read as variables,
// WITH values and object functions; arguments evaluated as expressions
// (once compiled); VAR arguments stored back into their variables.
#include <gtest/gtest.h>

#include "../lang/expression_test_support.h"
#include "engine/com/member_access.h"
#include "fake_object.h"

namespace orba::com {
namespace {

using lang::Value;

// CREATEOLEOBJ(name) gives the object kept under that name.
class ObjectHooks : public lang::testing::FakeHooks {
 public:
  // CREATEOLEOBJ answers `created` whatever its argument; every other name falls through to
  // FakeHooks.
  lang::CallOutcome CallFunction(const lang::CallSite& call, lang::EvalContext& context) override {
    if (call.name == u"CREATEOLEOBJ") return lang::CallOutcome{created, false};
    return FakeHooks::CallFunction(call, context);
  }
  Value created;
};

class MemberAccessTest : public lang::testing::ExpressionTest {
 protected:
  // OBJ holds the object in the store. Take echoes its first argument, or an empty Value when
  // called with none.
  void SetUp() override {
    object = new FakeObject;
    objectValue = Value::Object(object);
    ASSERT_TRUE(store.PutValue(u"OBJ", objectValue, Context()));
    object->members[u"Take"] = [](FakeObject::Call&, std::vector<MemberArgument>& a, Value& result) {
      result = a.empty() ? Value() : a[0].value;
      return InvokeOutcome::Success();
    };
  }
  // A null `assigned` runs a read or call; a non-null one runs an assignment with that value.
  MemberOutcome Run(CompiledMember m, const Value* assigned = nullptr) { return m.Run(Context(), assigned); }

  FakeObject* object = nullptr;
  Value objectValue;
};

TEST_F(MemberAccessTest, ArgumentsAreExpressionsOfTheFrame) {
  Dim("I = 4");
  // With I = 4 the index is evaluated in the frame as 4 * 2 + 1 = 9, and it reaches the object as
  // the integer type kI4.
  const MemberOutcome r = Run(CompiledMember::Chain(u"OBJ.Take[I * 2 + 1]"));
  ASSERT_TRUE(r.ok) << Utf16ToUtf8(r.message);
  EXPECT_EQ(r.value.Type(), lang::vt::kI4);
  EXPECT_EQ(r.value.IntegerValue(), 9);

  // A compiled access runs again with the frame's new values.
  const CompiledMember call = CompiledMember::Call(u"OBJ.Take(\"a\" + I)");
  EXPECT_EQ(Run(call).value.StringText(), u"a4");
  // The same compiled call now gives "a5", so arguments are evaluated on each run and are not
  // fixed at compile time.
  Dim("I = 5");
  EXPECT_EQ(Run(call).value.StringText(), u"a5");
}

TEST_F(MemberAccessTest, VarArgumentsGoBackIntoTheirVariables) {
  object->members[u"Bump"] = [](FakeObject::Call&, std::vector<MemberArgument>& a, Value&) {
    a[0].value = Value::Int32(static_cast<int32_t>(a[0].value.IntegerValue()) + 1);
    return InvokeOutcome::Success();
  };
  Dim("N = 1");
  Dim("A[2]");
  // Both the plain variable and the array element are written back. N goes from 1 to 2, and the
  // unset A[1] comes back as 1.
  ASSERT_TRUE(Run(CompiledMember::Call(u"OBJ.Bump(VAR N)")).ok);
  ASSERT_TRUE(Run(CompiledMember::Call(u"OBJ.Bump(VAR A[1])")).ok);
  EXPECT_EQ(Val("N").IntegerValue(), 2);
  EXPECT_EQ(Val("A[1]").IntegerValue(), 1);
}

TEST_F(MemberAccessTest, HeadsFromWithFromObjectFunctionsAndFromArrays) {
  object->members[u"Count"] = Answer(Value::Number(7));
  // With withPrefix set, a leading dot starts from the WITH value in both the chain form and the
  // call form.
  frame.withPrefix = objectValue;
  EXPECT_EQ(Run(CompiledMember::Chain(u".Count")).value.DoubleValue(), 7);
  EXPECT_EQ(Run(CompiledMember::Call(u".Count")).value.DoubleValue(), 7);

  auto* other = new FakeObject;
  other->members[u"Count"] = Answer(Value::Number(8));
  ObjectHooks hooks2;
  hooks2.created = Value::Object(other);
  // A separate context uses hooks2, so CREATEOLEOBJ yields `other`. The answer 8 rather than 7
  // shows that the head came from the function.
  lang::EvalContext context{store, hooks2, frame};
  EXPECT_EQ(CompiledMember::Chain(u"CREATEOLEOBJ[\"X.Y\"].Count").Run(context).value.DoubleValue(), 8);

  Dim("L[1]");
  // An array element that holds the object works as a head as well.
  ASSERT_TRUE(store.PutValue(u"L[1]", objectValue, Context()));
  EXPECT_EQ(Run(CompiledMember::Chain(u"L[1].Count")).value.DoubleValue(), 7);
}

TEST_F(MemberAccessTest, AssignmentsEvaluateTheirIndices) {
  object->members[u"Cell"] = Answer(Value(), {InvokeKind::kPut});
  Dim("R = 3");
  const Value five = Value::Number(5);
  // With R = 3 both indices are evaluated, so the object receives 3 and 4, together with the put
  // value 5.
  ASSERT_TRUE(Run(CompiledMember::Assignment(u"OBJ.Cell(R, R + 1)"), &five).ok);
  const FakeObject::Call& put = object->calls.back();
  EXPECT_EQ(put.arguments.at(1).value.IntegerValue(), 4);
  EXPECT_EQ(put.putValue.IntegerValue(), 5);
}

TEST_F(MemberAccessTest, AFailingArgumentIsReportedOnceAndCallsNothing) {
  // The argument fails to evaluate, so the access is abandoned. It carries kComFailure, reports
  // exactly one error through the hooks, and never invokes the object.
  const MemberOutcome r = Run(CompiledMember::Call(u"OBJ.Take(NOSUCHNAME)"));
  EXPECT_TRUE(r.abandoned);
  EXPECT_EQ(r.value.IntegerValue(), kComFailure);
  EXPECT_EQ(hooks.errors.size(), 1u);
  EXPECT_TRUE(object->calls.empty());
  // A head that is no object: a COM failure to report, with its name.
  Dim("S = 3");
  // A head that holds no object is a COM failure, not an abandonment, and its message names the
  // head.
  const MemberOutcome notObject = Run(CompiledMember::Chain(u"S.Take"));
  EXPECT_FALSE(notObject.abandoned);
  EXPECT_NE(notObject.message.find(u"S"), std::u16string::npos);
}

TEST_F(MemberAccessTest, ChecksAndExpressions) {
  // The chain form and the call form report the same double dot under different error numbers.
  EXPECT_EQ(CompiledMember::Check(CompiledMember::Form::kChain, u"A..B"), u"SyntaxError-107");
  EXPECT_EQ(CompiledMember::Check(CompiledMember::Form::kCall, u"A..B(1)"), u"SyntaxError-108");
  // Expressions lists the head and then each index text, in the order written.
  EXPECT_EQ(CompiledMember::Assignment(u"OBJ.Cell(R, 2)").Expressions(),
            (std::vector<std::u16string>{u"OBJ", u"R", u"2"}));
}

}  // namespace
}  // namespace orba::com
