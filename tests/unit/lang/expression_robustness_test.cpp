// Bad input: deep nesting, long chains, huge texts; the compiled form's
// reuse, call sites, check mode and assignments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "engine/lang/compile/expression_cache.h"
#include "expression_test_support.h"

namespace orba::lang::testing {
namespace {

class RobustnessTest : public ExpressionTest {};

std::string Nested(const std::string& open, const std::string& middle, const std::string& close, int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += middle;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

TEST_F(RobustnessTest, DeepNestingIsRefusedWithAClearMessage) {
  for (const std::string& text : {Nested("(", "1", ")", 10000), Nested("F(", "1", ")", 10000),
                                  Nested("A[", "0", "]", 10000), Nested("-(", "1", ")", 10000),
                                  Nested("(", "1", "", 10000), std::string(10000, '(')}) {
    hooks.errors.clear();
    hooks.calls.clear();
    const EvalOutcome outcome = Eval(text);
    EXPECT_TRUE(outcome.failed);
    ASSERT_EQ(hooks.errors.size(), 1u);
    EXPECT_EQ(LastError(), "The expression is nested too deeply (at most 200 levels).");
    EXPECT_TRUE(hooks.calls.empty());
  }
  MessageLanguage japanese(true);
  Eval(Nested("(", "1", ")", 500));
  EXPECT_EQ(LastError(), "式の入れ子が深すぎます (最大 200)");
}

TEST_F(RobustnessTest, ReasonableNestingWorks) {
  // Up to the limit, on whatever stack the test runs on (1 MB on Windows).
  EXPECT_EQ(Text(Val(Nested("(", "7", ")", 198))), "7");
  EXPECT_EQ(Text(Val(Nested("-(", "7", ")", 99))), "-7");
  EXPECT_EQ(Text(Val(Nested("F(", "8", ")", 98))), "8");
  Dim("A[] = 0");
  EXPECT_EQ(Text(Val(Nested("A[", "0", "]", 98))), "0");
  EXPECT_TRUE(Eval(Nested("(", "7", ")", 200)).failed);
}

// The stack an evaluation at the deepest nesting allowed needs, measured
// from inside the innermost name lookup.
TEST_F(RobustnessTest, TheDeepestNestingFitsComfortablyOnAThreadStack) {
  struct Probe : FakeHooks {
    mutable uintptr_t deepest = 0;
    double LookupNumericName(std::u16string_view name) const override {
      char here = 0;
      if (name == u"PROBE") deepest = reinterpret_cast<uintptr_t>(&here);
      return FakeHooks::LookupNumericName(name);
    }
  } probe;
  probe.numericNames[u"PROBE"] = 0;
  EvalContext context{store, probe, frame};
  Dim("A[] = 0");
  char top = 0;
  const uintptr_t start = reinterpret_cast<uintptr_t>(&top);
  size_t worst = 0;
  for (const std::string& text : {Nested("(", "PROBE", ")", 198), Nested("-(", "PROBE", ")", 99),
                                  Nested("F(", "PROBE", ")", 98), Nested("A[", "PROBE", "]", 98)}) {
    probe.deepest = 0;
    const EvalOutcome outcome = Evaluate(CompileExpression(U16(text)), context);
    EXPECT_FALSE(outcome.failed) << text.substr(0, 10);
    ASSERT_NE(probe.deepest, 0u);
    worst = std::max(worst, static_cast<size_t>(start - probe.deepest));
  }
  RecordProperty("stack_bytes_at_deepest_nesting", static_cast<int>(worst));
  std::printf("stack used at the deepest nesting: %zu bytes\n", worst);
  // Windows gives the main thread 1 MB (2 MB for mingw programs).
  EXPECT_LT(worst, size_t{1} << 20);
}

TEST_F(RobustnessTest, LongChainsDoNotRecurse) {
  std::string sum = "1";
  std::string concat = "\"x\"";
  std::string logic = "1";
  for (int i = 0; i < 100000; ++i) {
    sum += " + 1";
    concat += " + \"x\"";
    logic += " AND 1";
  }
  EXPECT_EQ(Text(Val(sum)), "100001");
  EXPECT_EQ(Val(concat).StringText().size(), 100001u);
  EXPECT_EQ(Text(Val(logic)), "1");
}

TEST_F(RobustnessTest, HugeAndOddTextsFailCleanly) {
  EXPECT_TRUE(Eval(std::string(70, '9')).failed);  // a number text of more than 64 characters
  EXPECT_EQ(Val("\"" + std::string(1 << 20, 'a') + "\"").StringText().size(), size_t{1} << 20);
  for (const char* text : {"]", "[", "[1]", ")(", "\"", "A[", "F(", "1 +* 2", "<>", "= 1", "!!1", "$$"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Eval(text).failed);
  }
}

TEST_F(RobustnessTest, CompiledExpressionsAreReused) {
  ExpressionCache cache;
  const CompiledExpression& first = cache.Get(3, u"X + 1");
  const ExpressionProgram* program = first.Program();
  EXPECT_EQ(cache.Get(3, u"X + 1").Program(), program);
  EXPECT_NE(cache.Get(3, u"X + 2").Program(), program);  // another text of the same statement
  EXPECT_EQ(cache.Get(3, u"X + 1").Program(), program);
  EXPECT_NE(cache.Get(4, u"X + 1").Program(), program);
  for (int i = 0; i < 20; ++i) cache.Get(3, U16("Y" + std::to_string(i)));
  EXPECT_EQ(cache.Get(3, u"Y19").Text(), u"Y19");
  const CompiledExpression kept = cache.Get(3, u"X + 1");
  program = kept.Program();
  cache.Clear();
  EXPECT_NE(cache.Get(3, u"X + 1").Program(), program);
  // The same compiled form evaluates again and again with fresh values.
  const CompiledExpression counter = CompileExpression(u"N + 1");
  ASSERT_TRUE(Assign("N", "0"));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(store.PutValue(u"N", Evaluate(counter, Context()).value, Context()));
  EXPECT_EQ(Text(Val("N")), "5");
}

TEST_F(RobustnessTest, CallSitesCarryTheirArgumentsAndOrder) {
  std::vector<std::u16string> seen;
  struct Recorder : FakeHooks {
    std::vector<std::u16string>* seen;
    CallOutcome CallFunction(const CallSite& call, EvalContext& context) override {
      seen->push_back(call.name + u"|" + call.argumentText + u"|" + std::u16string(1, char16_t(u'0' + call.arguments.size())));
      for (const CallArgument& argument : call.arguments) seen->push_back(argument.text);
      return FakeHooks::CallFunction(call, context);
    }
  } recorder;
  recorder.seen = &seen;
  EvalContext context{store, recorder, frame};
  const EvalOutcome outcome =
      Evaluate(CompileExpression(u"F(1, \"a,b\", (2, 3), A[1, 2]) + ONE( ) + M.F(X)"), context);
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"F|1, \"a,b\", (2, 3), A[1, 2]|4", u"1", u"\"a,b\"",
                                               u"(2, 3)", u"A[1, 2]", u"ONE| |0", u"M.F|X|1", u"X"}));
  EXPECT_TRUE(outcome.failed);  // F's third argument is malformed; the calls still happened in order
}

TEST_F(RobustnessTest, CheckModeChecksNamesAndCalls) {
  hooks.checkMode = true;
  hooks.options.shortCircuit = true;
  const EvalOutcome outcome = Eval("A + B[1] * F(C) + D MOD 0", true);
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(Text(outcome.value), "2");  // names and calls yield 1; MOD takes 1 for the divisor 0
  EXPECT_EQ(hooks.checkedNames, (std::vector<std::u16string>{u"A", u"B[1]", u"D"}));
  EXPECT_TRUE(hooks.calls.empty());
  // Only the form of a trailing index list counts.
  EXPECT_FALSE(Eval("F(1)[5][6]").failed);
  EXPECT_TRUE(Eval("(1").failed);
  EXPECT_EQ(LastError(), "expression is wrong. or a type isn't correct.");
}

TEST_F(RobustnessTest, AppendingToATextVariableInPlace) {
  ASSERT_TRUE(Assign("S", "\"\""));
  const CompiledAssignment append = CompileAssignment(u"S", u"S + \"x\" + N");
  ASSERT_TRUE(Assign("N", "1"));
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(ExecuteAssignment(append, Context()));
  EXPECT_EQ(Val("S").StringText().size(), 2000u);
  EXPECT_EQ(Val("S").StringText().substr(0, 4), u"x1x1");
  // A copy held elsewhere is not changed.
  ASSERT_TRUE(Assign("T", "S"));
  ASSERT_TRUE(ExecuteAssignment(append, Context()));
  EXPECT_EQ(Val("T").StringText().size(), 2000u);
  EXPECT_EQ(Val("S").StringText().size(), 2002u);
  // An escape formed at the join is expanded, as by any expression.
  ASSERT_TRUE(Assign("E", "\"a<\""));
  ASSERT_TRUE(Assign("E", "E + \"#CR>\""));
  EXPECT_EQ(Val("E").StringText(), u"a\r\n");
  // A failing operand leaves the variable as it was.
  ASSERT_TRUE(Assign("L", "LIST(1)"));
  EXPECT_FALSE(Assign("S", "S + L"));
  EXPECT_EQ(Val("S").StringText().size(), 2002u);
  EXPECT_FALSE(Assign("S", "S + UNDEFINED"));
  EXPECT_EQ(LastError(), "It isn't defined: UNDEFINED");
  EXPECT_EQ(Val("S").StringText().size(), 2002u);
  // Numbers and texts take the ordinary path.
  ASSERT_TRUE(Assign("I", "1"));
  ASSERT_TRUE(Assign("I", "I + \"2\""));
  EXPECT_EQ(Text(Val("I")), "12");
}

}  // namespace
}  // namespace orba::lang::testing
