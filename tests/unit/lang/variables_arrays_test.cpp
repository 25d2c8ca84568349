// Declared arrays (DIM), their index rules and messages, array values held
// by variables, and the array helpers of the built-ins.
#include <gtest/gtest.h>

#include <stdexcept>

#include "expression_test_support.h"

namespace orba::lang::testing {
namespace {

class ArrayTest : public ExpressionTest {
 protected:
  // Fails the test when the name is not declared in the frame.
  const VariableSlot& SlotOf(std::u16string_view name) {
    const int slot = frame.FindVariable(name);
    EXPECT_GE(slot, 0);
    return frame.Slot(slot);
  }
  // Evaluates and expects exactly one reported message.
  std::string Fails(std::string_view text) {
    // Clearing first makes the count cover only this evaluation.
    hooks.errors.clear();
    const EvalOutcome outcome = Eval(text);
    EXPECT_TRUE(outcome.failed) << text;
    EXPECT_EQ(hooks.errors.size(), 1u) << text;
    return LastError();
  }
};

TEST_F(ArrayTest, DimCreatesRowMajorStorage) {
  // Bounds are the highest indices, so [2][3] gives 3 × 4 = 12 slots.
  Dim("A[2][3]");
  EXPECT_EQ(SlotOf(u"A").values.size(), 12u);
  EXPECT_EQ(SlotOf(u"A").bounds, (std::vector<int64_t>{2, 3}));
  ASSERT_TRUE(Assign("A[1][2]", "7"));
  // Row-major: [1][2] is 1 × 4 + 2.
  EXPECT_EQ(Text(SlotOf(u"A").values[6]), "7");
  // Comma-separated indices and chained brackets reach the same element.
  EXPECT_EQ(Text(Val("A[1, 2]")), "7");
  EXPECT_EQ(Text(Val("A[1][2]")), "7");
  ASSERT_TRUE(Assign("A[2, 3]", "\"last\""));
  // [2, 3] is the last slot: 2 × 4 + 3 = 11.
  EXPECT_EQ(Text(SlotOf(u"A").values[11]), "last");
  // Elements that were never assigned read as Empty.
  EXPECT_TRUE(Val("A[0][0]").IsEmpty());
  EXPECT_EQ(Text(Val("A[0 + 1][4 - 2]")), "7");
}

TEST_F(ArrayTest, IndexErrors) {
  Dim("A[2][3]");
  EXPECT_EQ(Fails("A[2][4]"), "It exceeded array: A");
  EXPECT_EQ(Fails("A[-1][0]"), "It exceeded array: A");
  EXPECT_EQ(Fails("A[3]"), "It exceeded array: A");  // outside the bound before the count is judged
  EXPECT_EQ(Fails("A[1]"), "Does not match the number of dimensions: A");
  EXPECT_EQ(Fails("A"), "Does not match the number of dimensions: A");
  EXPECT_EQ(Fails("A[1][1][1]"), "Does not match the number of dimensions: A");
  // Indices too large for any bound, even 1E+300, report the bound error rather than a conversion
  // error.
  EXPECT_EQ(Fails("A[1000000000000][0]"), "It exceeded array: A");
  EXPECT_EQ(Fails("A[1E+300][0]"), "It exceeded array: A");
  // A non-numeric index has a message of its own.
  EXPECT_EQ(Fails("A[\"x\"][0]"), "GetValue:'x' is not a valid index");
  {
    // MessageLanguage switches the message language only for its scope.
    MessageLanguage japanese(true);
    EXPECT_EQ(Fails("A[9][9]"), "変数: A 配列をオーバーしてます");
    EXPECT_EQ(Fails("A[1]"), "変数: A 次元数が合いません");
  }
  // Failed reads also set the frame's error flag.
  EXPECT_TRUE(frame.errorFlag);
  // Writes report the same.
  hooks.errors.clear();
  EXPECT_FALSE(Assign("A[5][5]", "1"));
  EXPECT_EQ(LastError(), "It exceeded array: A");
  EXPECT_FALSE(Assign("A[1]", "1"));
  EXPECT_EQ(LastError(), "Does not match the number of dimensions: A");
}

TEST_F(ArrayTest, IndicesAreExpressionsTruncatedTowardZero) {
  Dim("A[] = 10, 11, 12");
  // 1.9 truncates to 1, the text "2" converts, and TRUE reads as 1.
  EXPECT_EQ(Text(Val("A[1.9]")), "11");
  EXPECT_EQ(Text(Val("A[\"2\"]")), "12");
  EXPECT_EQ(Text(Val("A[TRUE]")), "11");
  // An index that fails reads as 0 after its own message; the expression
  // holding the access fails without a second message.
  hooks.errors.clear();
  // The failed index reads as 0, so A[0], which is 10, is returned.
  EXPECT_EQ(Text(store.GetValue(u"A[7 MOD 0]", Context())), "10");
  EXPECT_EQ(hooks.errors.size(), 1u);
  EXPECT_EQ(LastError(), "a type isn't correct. or overflow.");
  hooks.errors.clear();
  EXPECT_TRUE(Eval("A[7 MOD 0] + 1").failed);
  EXPECT_EQ(hooks.errors.size(), 1u);
}

TEST_F(ArrayTest, AnExceptionWhileEvaluatingAnIndexIsReported) {
  struct Throwing : FakeHooks {
    // Every function call throws, so evaluating F(1) inside the index raises an exception.
    CallOutcome CallFunction(const CallSite&, EvalContext&) override { throw std::runtime_error("boom"); }
  } throwing;
  EvalContext context{store, throwing, frame};
  Dim("A[1]");
  EXPECT_TRUE(store.GetValue(u"A[F(1)]", context).IsEmpty());
  ASSERT_EQ(throwing.errors.size(), 1u);
  // The exception text is reported after "Dimension of array:". The read yields Empty, and the
  // write fails with a second message.
  EXPECT_EQ(Utf16ToUtf8(throwing.errors[0]), "Dimension of array:boom");
  EXPECT_TRUE(frame.errorFlag);
  EXPECT_FALSE(store.PutValue(u"A[F(1)]", Value::Number(1), context));
  EXPECT_EQ(throwing.errors.size(), 2u);
}

TEST_F(ArrayTest, ParamStrReadsEmptyBeyondItsArguments) {
  Dim("PARAM_STR[1]");
  hooks.errors.clear();
  // PARAM_STR is exempt from the bound check: indices beyond it read as Empty with no message.
  EXPECT_TRUE(Val("PARAM_STR[5]").IsEmpty());
  EXPECT_TRUE(hooks.errors.empty());
}

TEST_F(ArrayTest, InitialiserLists) {
  Dim("A[] = 1, 2, 3");
  // An empty first bracket is sized from the values: three values give bound 2.
  EXPECT_EQ(SlotOf(u"A").bounds, (std::vector<int64_t>{2}));
  EXPECT_EQ(Text(Val("A[2]")), "3");
  Dim("B[][1] = 1, 2, 3");
  // [1] makes rows of two, so three values need two rows: bound 1 and 4 slots, the last left
  // Empty. B[1][0] is slot 1 × 2 + 0 = 2, the third value.
  EXPECT_EQ(SlotOf(u"B").bounds, (std::vector<int64_t>{1, 1}));
  EXPECT_EQ(SlotOf(u"B").values.size(), 4u);
  EXPECT_TRUE(Val("B[1][1]").IsEmpty());
  EXPECT_EQ(Text(Val("B[1][0]")), "3");
  Dim("C[] = \"a,b\", (1, 2), 4,");  // commas inside quotes and parentheses, a trailing comma
  // The trailing comma adds an empty fourth item, so the bound is 3 and C[3] is Empty.
  EXPECT_EQ(SlotOf(u"C").bounds, (std::vector<int64_t>{3}));
  EXPECT_EQ(Text(Val("C[0]")), "a,b");
  EXPECT_TRUE(Val("C[3]").IsEmpty());
  Dim("X = 5, D[1] = 7, 8, Y");  // an array with values takes the rest of the list
  EXPECT_EQ(Text(Val("X")), "5");
  EXPECT_EQ(Text(Val("D[1]")), "8");
  // Y was taken into D's value list, so no variable Y is declared.
  EXPECT_LT(frame.FindVariable(u"Y"), 0);
}

TEST_F(ArrayTest, DimErrors) {
  EXPECT_FALSE(store.DimStatement(CompileDeclarations(u"C[1] = 1, 2, 3"), Context()));
  // Three values don't fit the two slots of C[1].
  EXPECT_EQ(LastError(), "It exceeded array");
  EXPECT_FALSE(store.DimStatement(CompileDeclarations(u"D[1][]"), Context()));
  // An empty bracket is refused after the first dimension and when no values are given; bounds
  // below −1 and oversized bounds are refused too.
  EXPECT_EQ(LastError(), "Index of the array is wrong");
  EXPECT_FALSE(store.DimStatement(CompileDeclarations(u"E[]"), Context()));
  EXPECT_EQ(LastError(), "Index of the array is wrong");
  EXPECT_FALSE(store.DimStatement(CompileDeclarations(u"F[-2]"), Context()));
  EXPECT_EQ(LastError(), "Index of the array is wrong");
  EXPECT_FALSE(store.DimStatement(CompileDeclarations(u"G[100000000000]"), Context()));
  EXPECT_EQ(LastError(), "Index of the array is wrong");
  // 100001 × 100001 slots are refused; no message is checked.
  EXPECT_FALSE(store.DimStatement(CompileDeclarations(u"H[100000][100000]"), Context()));
  EXPECT_FALSE(store.DimStatement(CompileDeclarations(u"TRUE"), Context()));
  // Reserved words can't be declared.
  EXPECT_EQ(LastError(), "Is a reserved word: TRUE");
  {
    MessageLanguage japanese(true);
    EXPECT_FALSE(store.DimStatement(CompileDeclarations(u"C[1] = 1, 2, 3"), Context()));
    EXPECT_EQ(LastError(), "設定値の数が配列をオーバーしてます");
    EXPECT_FALSE(store.DimStatement(CompileDeclarations(u"D[1][]"), Context()));
    EXPECT_EQ(LastError(), "配列のインデックスが間違っています");
  }
}

TEST_F(ArrayTest, RedeclaringKeepsValuesAndResizes) {
  ASSERT_TRUE(Assign("S", "\"kept\""));
  // DIM of an existing plain variable keeps its value.
  Dim("S");
  EXPECT_EQ(Text(Val("S")), "kept");
  Dim("A[2] = 1, 2, 3");
  Dim("A[5]");
  // Growing to A[5] keeps the three values and adds Empty slots; shrinking to A[1] keeps the first
  // two.
  EXPECT_EQ(SlotOf(u"A").values.size(), 6u);
  EXPECT_EQ(Text(Val("A[2]")), "3");
  EXPECT_TRUE(Val("A[5]").IsEmpty());
  Dim("A[1]");
  EXPECT_EQ(Text(Val("A[1]")), "2");
  // Bound −1 declares an array with no elements, so any index exceeds it.
  Dim("E[-1]");
  EXPECT_TRUE(SlotOf(u"E").values.empty());
  EXPECT_EQ(Fails("E[0]"), "It exceeded array: E");
}

TEST_F(ArrayTest, UndeclaredNames) {
  ASSERT_TRUE(Assign("X", "5"));  // a plain name is declared where it is assigned
  EXPECT_GE(frame.FindVariable(u"X"), 0);
  // An indexed write needs a declared array.
  EXPECT_FALSE(Assign("Y[0]", "5"));
  EXPECT_EQ(LastError(), "Y[0]: Array without declaration");
  {
    MessageLanguage japanese(true);
    EXPECT_FALSE(Assign("Y[0]", "5"));
    EXPECT_EQ(LastError(), "Y[0]：宣言のない配列です");
  }
  // Reading an undeclared name is an error.
  EXPECT_EQ(Fails("Z"), "It isn't defined: Z");
  MessageLanguage japanese(true);
  EXPECT_EQ(Fails("Z"), "変数: Z が定義されていません");
}

TEST_F(ArrayTest, ArrayValuesHeldByVariables) {
  ASSERT_TRUE(Assign("L", "LIST(LIST(1, 2), 3)"));
  // Indices step through nested list values, one level per bracket.
  EXPECT_EQ(Text(Val("L[0][1]")), "2");
  EXPECT_EQ(Text(Val("L[1]")), "3");
  ASSERT_TRUE(Assign("G", "GRID()"));
  // An array value accepts both index forms and checks dimensions and bounds as a declared array
  // does.
  EXPECT_EQ(Text(Val("G[1][2]")), "12");
  EXPECT_EQ(Text(Val("G[1, 2]")), "12");
  EXPECT_EQ(Fails("G[1]"), "Does not match the number of dimensions: G");
  EXPECT_EQ(Fails("G[2][0]"), "It exceeded array: G");
  EXPECT_EQ(Fails("L[1][0]"), "Does not match the number of dimensions: L");
  // A declared array whose element holds an array value.
  Dim("D[1]");
  ASSERT_TRUE(Assign("D[1]", "GRID()"));
  // The first index picks the declared element; the rest index the array value it holds.
  EXPECT_EQ(Text(Val("D[1][0][2]")), "2");
  // Writing into an array value copies it first when it is shared.
  ASSERT_TRUE(Assign("M", "L"));
  ASSERT_TRUE(Assign("L[0][1]", "9"));
  EXPECT_EQ(Text(Val("L[0][1]")), "9");
  EXPECT_EQ(Text(Val("M[0][1]")), "2");
}

TEST_F(ArrayTest, SeventeenIndicesAreRefused) {
  Dim("A[1]");
  const std::string text = "A[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";
  // Seventeen indices fail with a message that starts with the prefix checked below, while sixteen
  // are accepted.
  const std::string message = Fails(text);
  EXPECT_EQ(message.rfind("hjgnbukai:", 0), 0u) << message;
  EXPECT_FALSE(Eval("A[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]").value.IsArray());
}

TEST_F(ArrayTest, BuiltinArrayHelpers) {
  store.ResetArray(u"ALL_WIN_ID", frame);
  // ResetArray leaves bound −1, an empty array.
  EXPECT_EQ(SlotOf(u"ALL_WIN_ID").bounds, (std::vector<int64_t>{-1}));
  // AppendToArray returns the new element count, and the bound follows as count − 1.
  EXPECT_EQ(store.AppendToArray(u"ALL_WIN_ID", Value::Number(5), frame), 1);
  EXPECT_EQ(store.AppendToArray(u"ALL_WIN_ID", Value::Number(6), frame), 2);
  EXPECT_EQ(SlotOf(u"ALL_WIN_ID").bounds, (std::vector<int64_t>{1}));
  EXPECT_EQ(Text(Val("ALL_WIN_ID[1]")), "6");
  store.ResetArray(u"ALL_WIN_ID", frame);
  EXPECT_TRUE(SlotOf(u"ALL_WIN_ID").values.empty());

  Dim("LOCAL[2]");
  ASSERT_TRUE(store.DefinePublic(CompileDeclarations(u"SHARED[1]"), false, false, Context()).empty());
  // An array argument resolves to the frame that owns the name, either the local frame or the
  // globals.
  ArrayArgument local = store.ResolveArrayArgument(u"LOCAL", Context(), false);
  EXPECT_EQ(local.frame, &frame);
  ArrayArgument global = store.ResolveArrayArgument(u"SHARED", Context(), false);
  EXPECT_EQ(global.frame, &store.Globals());
  // With the third argument true an unknown name is not reported; with false it is.
  EXPECT_FALSE(store.ResolveArrayArgument(u"NONE", Context(), true).Found());
  EXPECT_TRUE(hooks.errors.empty());
  EXPECT_FALSE(store.ResolveArrayArgument(u"NONE", Context(), false).Found());
  EXPECT_EQ(LastError(), "It isn't defined: NONE");
  MessageLanguage japanese(true);
  store.ResolveArrayArgument(u"NONE", Context(), false);
  EXPECT_EQ(LastError(), "NONE : 未登録の変数");
}

}  // namespace
}  // namespace orba::lang::testing
