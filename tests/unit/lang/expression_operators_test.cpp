// Operators, precedence, number syntax and result rules of expressions.
#include <gtest/gtest.h>

#include "expression_test_support.h"

namespace orba::lang::testing {
namespace {

// Evaluates expression texts through the ExpressionTest fixture and checks each result's VARTYPE
// and text form, each failure with its single reported message, and how options on the shared
// hooks change the outcome. Case tables go through OperatorTest::Check, which traces the
// expression text so a failing row can be identified. Several tests flip hooks fields such as
// roundValue, specialChar, floatErrorsMasked, checkMode and stopping between evaluations, and
// clear hooks.errors or hooks.calls before counting them. The last group checks that the shortcut
// path over local doubles agrees with the general path over globals.
struct Case {
  const char* text;
  uint16_t type;         // expected VARTYPE
  const char* expected;  // expected text form
};

class OperatorTest : public ExpressionTest {
 protected:
  // Type and text are both checked, so a text "3" where the number 3 is expected still fails.
  void Check(const Case& c) {
    SCOPED_TRACE(c.text);
    const Value value = Val(c.text);
    EXPECT_EQ(value.Type(), c.type);
    EXPECT_EQ(Text(value), c.expected);
  }
};

// Division by zero gives 0 rather than failing. Texts holding numbers, EMPTY and TRUE act as
// numbers in -, * and /. 1 / 3 shows results printed to 15 significant digits.
TEST_F(OperatorTest, ArithmeticPrecedenceAndAssociativity) {
  const Case cases[] = {
      {"1 + 2", vt::kR8, "3"},
      {"2 * 3 + 4", vt::kR8, "10"},
      {"2 + 3 * 4", vt::kR8, "14"},
      {"(2 + 3) * 4", vt::kR8, "20"},
      {"10 - 2 - 3", vt::kR8, "5"},
      {"8 / 2 / 2", vt::kR8, "2"},
      {"2 * -3", vt::kR8, "-6"},
      {"-3 + 5", vt::kR8, "2"},
      {"+4", vt::kR8, "4"},
      {"-(1 + 2)", vt::kR8, "-3"},
      {"-ONE() * 2", vt::kR8, "-2"},
      {"7 / 0", vt::kR8, "0"},
      {"1 / 4", vt::kR8, "0.25"},
      {"1 / 3", vt::kR8, "0.333333333333333"},
      {"\"10\" - 2", vt::kR8, "8"},
      {"\"3\" * \"4\"", vt::kR8, "12"},
      {"\" 6 \" / 3", vt::kR8, "2"},
      {"EMPTY - 1", vt::kR8, "-1"},
      {"TRUE * 5", vt::kR8, "5"},
  };
  for (const Case& c : cases) Check(c);
}

// Both operands are rounded half to even before the remainder is taken, and its sign follows the
// dividend: -7 MOD 3 is -1, and 7 MOD -3 is 1.
TEST_F(OperatorTest, ModRoundsHalfToEvenAndKeepsTheDividendsSign) {
  const Case cases[] = {
      {"-7 MOD 3", vt::kR8, "-1"},
      {"7 MOD -3", vt::kR8, "1"},
      {"7.5 MOD 2", vt::kR8, "0"},   // 7.5 rounds to 8
      {"6.5 MOD 4", vt::kR8, "2"},   // 6.5 rounds to 6
      {"7 MOD 2.5", vt::kR8, "1"},   // 2.5 rounds to 2
      {"2 + 7 MOD 4", vt::kR8, "5"}, // MOD binds like *
  };
  for (const Case& c : cases) Check(c);
}

// + joins as soon as either side is a text and otherwise adds, left to right: 1 + 2 + "x" adds to
// 3 and then joins to "3x", while "x" + 1 + 2 joins twice to "x12".
TEST_F(OperatorTest, PlusJoinsTextsAndAddsNumbers) {
  const Case cases[] = {
      {"1 + \"2\"", vt::kBStr, "12"},
      {"\"1\" + 2", vt::kBStr, "12"},
      {"\"a\" + \"b\"", vt::kBStr, "ab"},
      {"1 + 2 + \"x\"", vt::kBStr, "3x"},
      {"\"x\" + 1 + 2", vt::kBStr, "x12"},
      {"EMPTY + 1", vt::kR8, "1"},
      {"EMPTY + \"a\"", vt::kBStr, "a"},
      {"NULL + \"a\"", vt::kBStr, "a"},
      {"TRUE + 1", vt::kR8, "2"},
      {"TRUE + \"a\"", vt::kBStr, "Truea"},
      {"1.5 + \"\"", vt::kBStr, "1.5"},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(OperatorTest, AnsiTextsAddAsNumbersUnlessTheByteTextFlagIsSet) {
  ASSERT_TRUE(store.PutValue(u"A", Value::AnsiString(u"12"), Context()));
  ASSERT_TRUE(store.PutValue(u"B", Value::AnsiString(u"30"), Context()));
  ASSERT_TRUE(store.PutValue(u"W", Value::AnsiString(u"ab"), Context()));
  // Two ANSI texts holding numbers add to a number, 12 + 30 = 42. If one of them does not hold a
  // number, + joins and keeps the ANSI type.
  EXPECT_EQ(Text(Val("A + B")), "42");
  EXPECT_EQ(Val("A + B").Type(), vt::kR8);
  EXPECT_EQ(Text(Val("A + W")), "12ab");
  EXPECT_EQ(Val("A + W").Type(), vt::kAnsiString);
  EXPECT_EQ(Text(Val("A + 1")), "13");            // an ANSI number meets a number
  EXPECT_EQ(Text(Val("A + \"1\"")), "121");       // ... or a text: joined
  // COPYB / CHRB set the flag while the expression runs: two byte texts join.
  Value a = Value::AnsiString(u"12");
  Value b = Value::AnsiString(u"30");
  // The flag is set here and ApplyPlus is called on its own, because Val clears the flag first.
  // ApplyPlus writes its result into a.
  frame.byteTextFlag = true;
  ASSERT_TRUE(ApplyPlus(a, b, frame.byteTextFlag));
  EXPECT_EQ(Text(a), "1230");
  // Every evaluation starts with the flag cleared.
  Val("1");
  EXPECT_FALSE(frame.byteTextFlag);
}

// Operands become integers first: 2.9 AND 3 is 2 AND 3 = 2, and -1 AND 255 keeps the low eight
// bits, 255. ! gives a Boolean that is true for a zero-like value such as 0, EMPTY or the text
// "0".
TEST_F(OperatorTest, LogicalOperatorsWorkOnTruncatedIntegers) {
  const Case cases[] = {
      {"TRUE AND TRUE", vt::kR8, "1"},
      {"5 AND 3", vt::kR8, "1"},
      {"5 OR 3", vt::kR8, "7"},
      {"5 XOR 3", vt::kR8, "6"},
      {"-1 AND 255", vt::kR8, "255"},
      {"2.9 AND 3", vt::kR8, "2"},
      {"$FFFFFFFF AND $F0F0", vt::kR8, "61680"},
      {"1 OR 2 AND 0", vt::kR8, "1"},      // AND binds tighter than OR
      {"1 XOR 1 OR 1", vt::kR8, "1"},      // OR / XOR left to right
      {"1 = 1 AND 2 = 2", vt::kR8, "1"},   // comparisons bind tighter than AND
      {"!0", vt::kBool, "True"},
      {"!5", vt::kBool, "False"},
      {"!EMPTY", vt::kBool, "True"},
      {"!\"0\"", vt::kBool, "True"},
      {"!0 + 1", vt::kR8, "2"},            // ! binds tightest
  };
  for (const Case& c : cases) Check(c);
}

// $ marks hexadecimal with upper-case digits only, and an exponent needs its sign, so "1E2" and
// "$ff" fail. Sixteen F digits read as -1, while seventeen hex digits fail. Results print in E
// form from 1E15 up and below 0.0001.
TEST_F(OperatorTest, NumberSyntax) {
  const Case cases[] = {
      {"$FF + 1", vt::kR8, "256"},
      {"1E+2", vt::kR8, "100"},
      {"1.5E+3", vt::kR8, "1500"},
      {"2E-3", vt::kR8, "0.002"},
      {"$FFFFFFFFFFFFFFFF", vt::kR8, "-1"},
      {"1E+20", vt::kR8, "1E20"},
      {"0.00001", vt::kR8, "1E-5"},
      {"0.0001", vt::kR8, "0.0001"},
      {"123456789012345678", vt::kR8, "1.23456789012346E17"},
      {"100000000000000", vt::kR8, "100000000000000"},
      {"1000000000000000", vt::kR8, "1E15"},
  };
  for (const Case& c : cases) Check(c);
  // Not numbers: failures.
  for (const char* text : {"1E2", "12AB", "$", "$1G", "1.2.3", "$11111111111111111", "$ff"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Eval(text).failed);
  }
}

// A stored result is rounded to 15 significant digits, so X holds exactly 0.3 and X = 0.3 is true.
// With roundValue set, rounding is off and Y keeps the binary sum.
TEST_F(OperatorTest, ResultsWithAFractionAreRoundedTo15Digits) {
  EXPECT_EQ(Val("0.1 + 0.2").DoubleValue(), 0.3);
  EXPECT_TRUE(Val("0.1 + 0.2 = 0.3").IsBool());
  EXPECT_FALSE(Val("0.1 + 0.2 = 0.3").BooleanValue());  // only the final result is rounded
  ASSERT_TRUE(Assign("X", "0.1 + 0.2"));
  EXPECT_TRUE(Val("X = 0.3").BooleanValue());
  hooks.options.roundValue = true;
  EXPECT_EQ(Val("0.1 + 0.2").DoubleValue(), 0.1 + 0.2);
  ASSERT_TRUE(Assign("Y", "0.1 + 0.2"));
  EXPECT_FALSE(Val("Y = 0.3").BooleanValue());
}

// Doubled quotes give one quote, <#CR> and <#_CR> both give CR LF, and <#X> stays as written. With
// specialChar only the underscore forms expand, and ExpandEscapes' second argument selects the
// same rule.
TEST_F(OperatorTest, StringLiteralsAndEscapes) {
  EXPECT_EQ(Text(Val("\"a\"\"b\"")), "a\"b");
  EXPECT_EQ(Text(Val("\"\"")), "");
  EXPECT_EQ(Text(Val("\"x<#_CR>y\"")), "x\r\ny");
  EXPECT_EQ(Text(Val("\"<#_TAB><#_DBL>\"")), "\t\"");
  EXPECT_EQ(Text(Val("\"<#CR>\"")), "\r\n");
  // The escape is expanded on the joined result, not on each literal.
  EXPECT_EQ(Text(Val("\"<#\" + \"CR>\"")), "\r\n");  // an escape formed by joining
  EXPECT_EQ(Text(Val("\"<#X>\"")), "<#X>");
  hooks.options.specialChar = true;
  EXPECT_EQ(Text(Val("\"<#CR>|<#_CR>\"")), "<#CR>|\r\n");
  EXPECT_EQ(ExpandEscapes(u"<#TAB>", true), u"<#TAB>");
  EXPECT_EQ(ExpandEscapes(u"<#TAB>", false), u"\t");
}

TEST_F(OperatorTest, StringResultsOfAnyOriginHaveTheirEscapesExpanded) {
  // A text read from a file holds "<#CR>": it becomes a line break when it
  // passes through an expression, unless OPTION SPECIALCHAR.
  ASSERT_TRUE(store.PutValue(u"S", Value::String(u"a<#CR>b"), Context()));
  EXPECT_EQ(Text(Val("S")), "a\r\nb");
  hooks.options.specialChar = true;
  EXPECT_EQ(Text(Val("S")), "a<#CR>b");
}

// Each malformed text fails with the number 0 and exactly one message. An empty or blank text is
// no error and gives EMPTY.
TEST_F(OperatorTest, MalformedExpressionsFailWithTheMessage) {
  for (const char* text : {"(1 + 2", "1 2", "1 +", "* 2", "\"abc", "1 + )", "1, 2", "!", "- -3", "()"}) {
    SCOPED_TRACE(text);
    hooks.errors.clear();
    const EvalOutcome outcome = Eval(text);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.value.Type(), vt::kR8);
    EXPECT_EQ(outcome.value.DoubleValue(), 0);
    ASSERT_EQ(hooks.errors.size(), 1u);
    EXPECT_EQ(LastError(), "a type isn't correct. or overflow.");
  }
  EXPECT_TRUE(Val("").IsEmpty());
  EXPECT_TRUE(Val("   ").IsEmpty());
}

// Covers MOD by zero, non-numeric texts or NULL in arithmetic and AND, an overflowing operand of
// AND, arrays in + and =, and NOTHING in *.
TEST_F(OperatorTest, TypeFailuresAndOverflow) {
  for (const char* text : {"7 MOD 0", "\"abc\" * 2", "NULL - 1", "1 AND \"x\"", "1E+300 * 1E+300 AND 1",
                           "LIST(1) + 1", "LIST(1) = 1", "NOTHING * 2"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Eval(text).failed);
  }
}

// An infinite or invalid intermediate fails even when the final value looks finite, as in BIG *
// BIG * 0 or 1 / (BIG * BIG).
TEST_F(OperatorTest, FloatingPointOverflowFailsUnlessMasked) {
  ASSERT_TRUE(Assign("BIG", "1E+300"));
  for (const char* text : {"1E+300 * 1E+300", "BIG * BIG", "BIG * 1E+300 / 2", "-BIG * BIG - 1", "BIG * BIG + 1",
                           "1 / (BIG * BIG)", "BIG * BIG * 0", "(BIG * BIG) > 1"}) {
    SCOPED_TRACE(text);
    hooks.errors.clear();
    EXPECT_TRUE(Eval(text).failed);
    EXPECT_EQ(LastError(), "a type isn't correct. or overflow.");
  }
  // Masked, the same operations give INF, -INF and NAN instead of failing.
  hooks.floatErrorsMasked = true;
  EXPECT_EQ(Text(Val("BIG * BIG")), "INF");
  EXPECT_EQ(Text(Val("-BIG * BIG")), "-INF");
  ASSERT_TRUE(Assign("I", "BIG * BIG"));
  EXPECT_EQ(Text(Val("I - I")), "NAN");
  hooks.floatErrorsMasked = false;
  EXPECT_EQ(Text(Val("I + 1")), "INF");  // already infinite: no new error
  EXPECT_TRUE(Eval("I - I").failed);     // invalid operation
}

// Sums, products and comparisons over local doubles take a shortcut; the
// same expressions over globals take the general path. Both must agree.
TEST_F(OperatorTest, TheNumericShortcutAgreesWithTheGeneralPath) {
  const char* expressions[] = {"I * 2 + 3 - J / 4", "(I + J) * (I - J) / 7", "I / 0 + J", "I / 3",
                               "0.1 * I + 0.2 * J", "I - J - 0.3", "I < J", "(I + 0.1) = (J + 0.1)",
                               "I * J / 3 >= 7.7", "-I", "I"};
  const double values[][2] = {{41, 7}, {0.1, 0.2}, {-3, 3}, {1e15, 3}, {2.5, 2.5}};
  for (const auto& pair : values) {
    THensuFmt local(true);
    local.DeclareVariable(u"I");
    local.DeclareVariable(u"J");
    local.Slot(0).values[0] = Value::Number(pair[0]);
    local.Slot(1).values[0] = Value::Number(pair[1]);
    EvalContext fast{store, hooks, local};
    store.ResetForRun();
    ASSERT_EQ(store.DefinePublic(CompileDeclarations(u"I, J"), false, false, Context()), u"");
    ASSERT_TRUE(store.PutValue(u"I", Value::Number(pair[0]), Context()));
    ASSERT_TRUE(store.PutValue(u"J", Value::Number(pair[1]), Context()));
    for (const char* text : expressions) {
      SCOPED_TRACE(text);
      const CompiledExpression expression = CompileExpression(U16(text));
      // The same compiled expression runs once over the local frame and once over the globals.
      const EvalOutcome a = Evaluate(expression, fast);
      const EvalOutcome b = Evaluate(expression, Context());
      EXPECT_EQ(a.failed, b.failed);
      EXPECT_TRUE(SameValue(a.value, b.value)) << Text(a.value) << " vs " << Text(b.value);
    }
  }
}

// MessageLanguage switches messages to Japanese for its scope only. checkMode reports a malformed
// expression with a message that puts the wrong expression first.
TEST_F(OperatorTest, FailureMessagesInBothLanguages) {
  {
    MessageLanguage japanese(true);
    Eval("7 MOD 0");
    EXPECT_EQ(LastError(), "型が合っていない or オーバーフロー");
    hooks.checkMode = true;
    Eval("(1");
    EXPECT_EQ(LastError(), "式がおかしい or 型が合っていない");
  }
  hooks.checkMode = true;
  Eval("(1");
  EXPECT_EQ(LastError(), "expression is wrong. or a type isn't correct.");
}

// After 7 MOD 0 fails, evaluation still makes both F calls and reports once. A call made before a
// malformed tail stays made, and text after a complete expression fails without being evaluated.
TEST_F(OperatorTest, AFailureGoesOnToTheEndAndReportsOnce) {
  const EvalOutcome outcome = Eval("7 MOD 0 + F(1) + F(2)");
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(hooks.calls, (std::vector<std::u16string>{u"F", u"F"}));
  EXPECT_EQ(hooks.errors.size(), 1u);
  // A malformed tail: the calls before it are made.
  hooks.calls.clear();
  EXPECT_TRUE(Eval("F(1) + (").failed);
  EXPECT_EQ(hooks.calls.size(), 1u);
  // Text left after the expression is not evaluated.
  hooks.calls.clear();
  EXPECT_TRUE(Eval("1 F(2)").failed);
  EXPECT_TRUE(hooks.calls.empty());
}

// While stopping, a failure adds no message. An undefined name reports its own message, and the
// failing + adds no second one.
TEST_F(OperatorTest, NoMessageWhileStoppingOrAfterAReportedError) {
  hooks.stopping = true;
  EXPECT_TRUE(Eval("7 MOD 0").failed);
  EXPECT_TRUE(hooks.errors.empty());
  hooks.stopping = false;
  // The undefined name was reported; the expression fails without a second message.
  EXPECT_TRUE(Eval("UNKNOWN + 1").failed);
  ASSERT_EQ(hooks.errors.size(), 1u);
  EXPECT_EQ(LastError(), "It isn't defined: UNKNOWN");
}

TEST_F(OperatorTest, AMovedStatementPositionEndsTheEvaluationSilently) {
  // An error inside a called function went to a TRY handler of this frame.
  hooks.onError = [](THensuFmt& f) { f.statementOffset += 5; };
  const EvalOutcome outcome = Eval("UNKNOWN + 7 MOD 0");
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(outcome.value.DoubleValue(), 0);
  EXPECT_EQ(hooks.errors.size(), 1u);  // only the undefined name
}

// An index list after a call or a parenthesised group indexes its result, and [1][2] and [1, 0]
// reach the same kind of nested element. Indices out of range, negative or textual fail, as do an
// index on F(5) and GRID()[1] alone.
TEST_F(OperatorTest, TrailingIndexListOnCallsAndGroups) {
  EXPECT_EQ(Text(Val("LIST(\"a\", \"b\", \"c\")[1]")), "b");
  EXPECT_EQ(Text(Val("GRID()[1][2]")), "12");
  EXPECT_EQ(Text(Val("GRID()[1, 0]")), "10");
  EXPECT_EQ(Text(Val("(LIST(5, 6))[0]")), "5");
  EXPECT_EQ(Text(Val("1 + LIST(5, 6)[1]")), "7");
  for (const char* text : {"LIST(1)[1]", "LIST(1)[-1]", "GRID()[1]", "F(5)[0]", "LIST(1)[\"x\"]"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Eval(text).failed);
  }
}

}  // namespace
}  // namespace orba::lang::testing
