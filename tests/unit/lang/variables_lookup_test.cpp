// The order in which a name is looked up, the names the read answers
// itself, module qualification, the stop state, the debugger view and
// script threads sharing the globals.
#include <gtest/gtest.h>

#include <thread>

#include "engine/lang/run/debug_variables.h"
#include "expression_test_support.h"

namespace orba::lang::testing {
namespace {

// The helpers assert that the declaration is accepted; a failure is fatal but returns only from
// the helper.
class LookupTest : public ExpressionTest {
 protected:
  void Public(std::string_view text) { ASSERT_EQ(Utf16ToUtf8(store.DefinePublic(CompileDeclarations(U16(text)), false, false, Context())), ""); }
  void Const(std::string_view text) { ASSERT_EQ(Utf16ToUtf8(store.DefineConstant(CompileConstant(U16(text)), Context())), ""); }
};

// A global is read and written where no local exists; once the frame declares G, the local hides
// it.
TEST_F(LookupTest, LocalsComeBeforeGlobalsAndGlobalsBeforeConstants) {
  Public("G = \"global\"");
  EXPECT_EQ(Text(Val("G")), "global");
  // PutValue on an unknown name creates a local in the frame.
  ASSERT_TRUE(store.PutValue(u"L", Value::String(u"local"), Context()));
  ASSERT_TRUE(Assign("G", "\"written\""));  // writes the global: no local G appears
  // A negative index from FindVariable means the frame holds no G.
  EXPECT_LT(frame.FindVariable(u"G"), 0);
  EXPECT_EQ(Text(Val("G")), "written");
  frame.DeclareVariable(u"G");
  ASSERT_TRUE(Assign("G", "\"local G\""));
  EXPECT_EQ(Text(Val("G")), "local G");
  // The special names of the built-ins come before CONST and TEXTBLOCK.
  Const("K = 1");
  EXPECT_EQ(Text(Val("K")), "1");
  // The special name is registered after CONST K and still wins the read.
  hooks.numericNames[u"K"] = 2;
  EXPECT_EQ(Text(Val("K")), "2");
  hooks.textNames[u"T"] = u"text special";
  EXPECT_EQ(Text(Val("T")), "text special");
}

TEST_F(LookupTest, NamesTheReadAnswersItself) {
  // These names are answered without any declaration: TRUE and FALSE as Booleans with word values
  // 1 and 0, the TRY_ names from the frame, COM_ERR_FLG from the hooks.
  EXPECT_EQ(Val("TRUE").Type(), vt::kBool);
  EXPECT_EQ(Val("TRUE").BooleanWordValue(), 1);
  EXPECT_EQ(Val("FALSE").BooleanWordValue(), 0);
  EXPECT_TRUE(Val("NULL").IsNull());
  EXPECT_TRUE(Val("NOTHING").IsNothing());
  EXPECT_TRUE(Val("EMPTY").IsEmpty());
  frame.tryErrorMessage = u"It isn't defined: X";
  frame.tryErrorLine = u"at line 3: X";
  EXPECT_EQ(Text(Val("TRY_ERRMSG")), "It isn't defined: X");
  EXPECT_EQ(Text(Val("TRY_ERRLINE")), "at line 3: X");
  EXPECT_FALSE(Val("COM_ERR_FLG").BooleanValue());
  hooks.comErrorFlag = true;
  EXPECT_TRUE(Val("COM_ERR_FLG").BooleanValue());
  EXPECT_EQ(Val("G_IMG_X").Type(), vt::kI4);
  EXPECT_EQ(Text(Val("G_IMG_X")), "-999999");
  // G_IMG_Y reads frame.imageY.
  frame.imageY = 42;
  EXPECT_EQ(Text(Val("G_IMG_Y")), "42");
  // A constant read as a number gives a double.
  hooks.numericNames[u"VK_ENTER"] = 13;
  EXPECT_EQ(Val("VK_ENTER").Type(), vt::kR8);
}

TEST_F(LookupTest, TimeNamesReadTheFramesTimeStamp) {
  // 2024-02-29 (a Thursday) 13:05:09.123
  frame.timeStamp = 45351.0 + (13 * 3600 + 5 * 60 + 9.123) / 86400.0;
  // Numeric names come as kI2 except the weekday as kI4; names ending in 2 (and YY4) are strings,
  // zero-padded to two digits, YY2 keeps the last two digits, ZZ the milliseconds.
  struct Case {
    const char* name;
    uint16_t type;
    const char* text;
  } cases[] = {
      {"G_TIME_YY", vt::kI2, "2024"}, {"G_TIME_MM", vt::kI2, "2"},    {"G_TIME_DD", vt::kI2, "29"},
      {"G_TIME_HH", vt::kI2, "13"},   {"G_TIME_NN", vt::kI2, "5"},    {"G_TIME_SS", vt::kI2, "9"},
      {"G_TIME_ZZ", vt::kI2, "123"},  {"G_TIME_WW", vt::kI4, "4"},    {"G_TIME_YY4", vt::kBStr, "2024"},
      {"G_TIME_YY2", vt::kBStr, "24"}, {"G_TIME_MM2", vt::kBStr, "02"}, {"G_TIME_DD2", vt::kBStr, "29"},
      {"G_TIME_HH2", vt::kBStr, "13"}, {"G_TIME_NN2", vt::kBStr, "05"}, {"G_TIME_SS2", vt::kBStr, "09"},
      {"G_TIME_ZZ2", vt::kBStr, "123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Value value = Val(c.name);
    EXPECT_EQ(value.Type(), c.type);
    EXPECT_EQ(Text(value), c.text);
  }
  frame.timeStamp = 36526;  // 2000-01-01, a Saturday
  // Thursday 4 and Saturday 6 fit weekdays counted with Sunday as 0.
  EXPECT_EQ(Text(Val("G_TIME_WW")), "6");
  // A whole-day stamp has no fraction, so the milliseconds read "000", padded to three digits.
  EXPECT_EQ(Text(Val("G_TIME_ZZ2")), "000");
}

TEST_F(LookupTest, ModuleQualification) {
  store.Modules().Add(u"M");
  Public("M.X = \"module X\"");
  Public("X = \"global X\"");
  Const("M.C = 7");
  // Outside the module: the qualified name, and the global X.
  EXPECT_EQ(Text(Val("M.X")), "module X");
  EXPECT_EQ(Text(Val("X")), "global X");
  EXPECT_EQ(Text(Val("M.C")), "7");
  // Inside the module: unqualified names and THIS. reach the module's own.
  frame.moduleName = u"M";
  // With moduleName set, unqualified X and C resolve to M.X and M.C before the global X, and
  // THIS.X names the same member.
  EXPECT_EQ(Text(Val("X")), "module X");
  EXPECT_EQ(Text(Val("THIS.X")), "module X");
  EXPECT_EQ(Text(Val("C")), "7");
  // The write goes to M.X; the global X keeps its value.
  ASSERT_TRUE(Assign("X", "\"changed\""));
  frame.moduleName.clear();
  EXPECT_EQ(Text(Val("M.X")), "changed");
  EXPECT_EQ(Text(Val("X")), "global X");
  // ".X" under "WITH M".
  frame.withPrefix = Value::String(u"M");
  EXPECT_EQ(Text(Val(".X")), "changed");
  EXPECT_EQ(store.ModuleQualified(u".X", frame, VariableStore::GlobalTable::Variables),
            store.Globals().FindVariable(u"M.X"));
}

TEST_F(LookupTest, DottedNamesThatAreNoModuleMembersAreComReads) {
  store.Modules().Add(u"M");
  Public("M.X = 1");
  ASSERT_TRUE(store.PutValue(u"OBJ", Value::Object(new FakeObject(77)), Context()));
  // The values are the fake hooks' reply; -999998 is M.X's 1 added to the same -999999, while only
  // the two dotted object reads are recorded, in order.
  EXPECT_EQ(Text(Val("OBJ.Name")), "-999999");
  EXPECT_EQ(Text(Val("M.X + OBJ.Items[2].Count")), "-999998");
  EXPECT_EQ(hooks.comReads, (std::vector<std::u16string>{u"OBJ.Name", u"OBJ.Items[2].Count"}));
  // Under a WITH holding an object, ".Name" is a member of that object.
  frame.withPrefix = Value::Object(new FakeObject(77));
  hooks.comReads.clear();
  Val(".Name");
  EXPECT_EQ(hooks.comReads, (std::vector<std::u16string>{u".Name"}));
}

TEST_F(LookupTest, WhileStoppingReadsGiveZeroAndWritesDoNothing) {
  ASSERT_TRUE(Assign("X", "5"));
  hooks.stopping = true;
  // While stopping, an undefined name reads as kI4 zero instead of an error.
  const Value read = store.GetValue(u"UNDEFINED", Context());
  EXPECT_EQ(read.Type(), vt::kI4);
  EXPECT_EQ(read.IntegerValue(), 0);
  // Writes fail without creating the name or reporting, and X keeps 5 once stopping is cleared.
  EXPECT_FALSE(store.PutValue(u"X", Value::Number(6), Context()));
  EXPECT_FALSE(store.PutValue(u"NEWNAME", Value::Number(6), Context()));
  EXPECT_LT(frame.FindVariable(u"NEWNAME"), 0);
  EXPECT_TRUE(hooks.errors.empty());
  hooks.stopping = false;
  EXPECT_EQ(Text(Val("X")), "5");
}

TEST_F(LookupTest, SilentReadsAndWritesReportNothing) {
  // With the silent arguments the read gives EMPTY and the write fails without creating a local or
  // recording an error.
  EXPECT_TRUE(store.GetValue(u"UNDEFINED", Context(), true).IsEmpty());
  EXPECT_FALSE(store.PutValue(u"NEWNAME", Value::Number(1), Context(), PutOptions{false, true}));
  EXPECT_LT(frame.FindVariable(u"NEWNAME"), 0);
  EXPECT_TRUE(hooks.errors.empty());
}

TEST_F(LookupTest, CachedSlotsFollowEachFrame) {
  // One compiled expression evaluated in frames that hold the name in
  // different slots, or not at all.
  const CompiledExpression expression = CompileExpression(u"V + 1");
  THensuFmt first(true);
  first.DeclareVariable(u"A");
  first.DeclareVariable(u"V");
  first.Slot(1).values[0] = Value::Number(10);
  THensuFmt second(true);
  second.DeclareVariable(u"V");
  second.Slot(0).values[0] = Value::Number(20);
  THensuFmt third(true);
  EvalContext a{store, hooks, first};
  EvalContext b{store, hooks, second};
  EvalContext c{store, hooks, third};
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Text(Evaluate(expression, a).value), "11");
    EXPECT_EQ(Text(Evaluate(expression, b).value), "21");
    EXPECT_TRUE(Evaluate(expression, c).failed);
  }
  // A name declared later in a frame is found at once.
  Public("V = 100");
  EXPECT_EQ(Text(Evaluate(expression, c).value), "101");
  third.DeclareVariable(u"V");
  third.Slot(0).values[0] = Value::Number(30);
  EXPECT_EQ(Text(Evaluate(expression, c).value), "31");
}

TEST_F(LookupTest, DebuggerGrid) {
  ASSERT_TRUE(Assign("S", "\"a<#_TAB>b\""));
  Dim("A[11]");
  ASSERT_TRUE(Assign("A[0]", "1"));
  ASSERT_TRUE(Assign("L", "LIST(1, 2, 3)"));
  ASSERT_TRUE(Assign("G", "GRID()"));
  Hash("H");
  ASSERT_TRUE(Assign("H[\"k\"]", "\"v\""));
  // Each row holds the name, the shown value and a third column; the array and the hash table are
  // marked by their names and show their contents.
  const std::vector<VariableGridRow> rows = FrameVariableRows(frame);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0][0], u"S");
  // The display text differs from the literal's source spelling.
  EXPECT_EQ(rows[0][1], u"a<#TAB>b");
  EXPECT_EQ(rows[0][2], u"8");
  EXPECT_EQ(rows[1][0], u"A[]");
  // Unset elements show as blanks and the list ends with "...".
  EXPECT_EQ(rows[1][1], u"1, , , , , , , , , ,...");
  EXPECT_EQ(rows[1][2], u"-1");
  EXPECT_EQ(rows[2][0], u"L->[]");
  EXPECT_EQ(rows[2][1], u"1, 2, 3");
  EXPECT_EQ(rows[3][0], u"G->[][]");
  EXPECT_EQ(rows[3][1], u"0, 1, 2");
  EXPECT_EQ(rows[4][0], u"H[]");
  EXPECT_EQ(rows[4][1], u"k:v");
  EXPECT_EQ(rows[4][2], u"-1");

  // Rows are addressed by position: 0 is S and can be set, 4 is the hash table and is refused, 5
  // has no row.
  EXPECT_TRUE(SetFrameVariable(frame, 0, Value::String(u"edited")));
  EXPECT_EQ(Text(Val("S")), "edited");
  EXPECT_FALSE(SetFrameVariable(frame, 4, Value::String(u"a hash table is no variable")));
  EXPECT_FALSE(SetFrameVariable(frame, 5, Value::String(u"no such row")));
}

TEST_F(LookupTest, ScriptThreadsShareGlobalsUnderTheLock) {
  Public("TOTAL[3999]");
  store.DefineHashTables(store.Globals(), CompileHashTables(u"SEEN"), false, true, Context());
  constexpr int kThreads = 4;
  constexpr int kPerThread = 1000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      THensuFmt own(true);
      FakeHooks quiet;
      EvalContext context{store, quiet, own};
      const CompiledAssignment element = CompileAssignment(u"TOTAL[I]", u"I * 2");
      const CompiledAssignment key = CompileAssignment(u"SEEN[I]", u"TOTAL[I] + 1");
      for (int i = 0; i < kPerThread; ++i) {
        ASSERT_TRUE(store.PutValue(u"I", Value::Number(t * kPerThread + i), context));
        ASSERT_TRUE(ExecuteAssignment(element, context));
        ASSERT_TRUE(ExecuteAssignment(key, context));
      }
      // An ASSERT failure inside the lambda returns from the thread's lambda only.
      EXPECT_TRUE(quiet.errors.empty());
    });
  }
  for (std::thread& thread : threads) thread.join();
  // SEEN gets one key per distinct I, 4000 in all.
  EXPECT_EQ(store.Globals().HashTable(0).Count(), kThreads * kPerThread);
  // TOTAL[3999] = 3999 * 2 = 7998.
  EXPECT_EQ(Text(Val("TOTAL[3999]")), "7998");
  // I = 1234 gives TOTAL 2468, so the key "1234" holds 2469.
  EXPECT_EQ(Text(Val("SEEN[\"1234\"]")), "2469");
}

}  // namespace
}  // namespace orba::lang::testing
