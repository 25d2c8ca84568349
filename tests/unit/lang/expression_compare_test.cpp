// The comparison rule: EMPTY, NULL and NOTHING markers, texts with and
// without OPTION SAMESTR, object identity, chains.
#include <gtest/gtest.h>

#include "expression_test_support.h"

namespace orba::lang::testing {
namespace {

// Evaluates single comparison expressions through the ExpressionTest fixture and checks the
// Boolean each one gives. Is expects a Boolean result and returns it, so a comparison that yields
// another type fails the test. X is declared in the constructor and never assigned, which makes it
// the EMPTY case. Other names are put into the store by the tests that use them, and options such
// as sameStr are switched on the shared hooks partway through a test.
class CompareTest : public ExpressionTest {
 protected:
  CompareTest() {
    Dim("X");  // declared, never assigned: EMPTY
  }
  // A non-Boolean result is recorded as a failure, but BooleanValue is still returned, so the
  // caller's own check also runs.
  bool Is(std::string_view text) {
    const Value value = Val(text);
    EXPECT_TRUE(value.IsBool()) << text;
    return value.BooleanValue();
  }
};

// The table shows an asymmetry: an unassigned variable equals 0, "" and EMPTY, but the literals ""
// and 0 do not equal EMPTY. X < 1 holds because X counts as 0 against a number.
TEST_F(CompareTest, EmptyVariableEqualsZeroEmptyTextAndEmpty) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {
      {"X = 0", true},        {"X = \"\"", true},      {"X = EMPTY", true},
      {"EMPTY = EMPTY", true}, {"\"\" = EMPTY", false}, {"0 = EMPTY", false},
      {"X = 1", false},       {"X < 1", true},         {"X = \"a\"", false},
      {"X = X", true},        {"EMPTY = X", true},     {"X <> EMPTY", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Is(c.text), c.expected) << c.text;
}

TEST_F(CompareTest, NullAndNothingCompareAsTheirMarkers) {
  EXPECT_TRUE(Is("NULL = NULL"));
  EXPECT_FALSE(Is("NULL = 0"));
  EXPECT_FALSE(Is("NULL = \"\""));
  EXPECT_TRUE(Is("NOTHING = NOTHING"));
  EXPECT_FALSE(Is("NOTHING = EMPTY"));
  // No script text can equal a marker.
  EXPECT_FALSE(Is("NULL = \"__NULL__\""));
}

// Two FakeObjects built from 4096 compare equal, equal the number 4096, and sort below one built
// from 8192. The comparison sees the value each was built from.
TEST_F(CompareTest, ObjectsCompareByIdentity) {
  ASSERT_TRUE(store.PutValue(u"A", Value::Object(new FakeObject(4096)), Context()));
  ASSERT_TRUE(store.PutValue(u"B", Value::Object(new FakeObject(4096)), Context()));
  ASSERT_TRUE(store.PutValue(u"C", Value::Object(new FakeObject(8192)), Context()));
  EXPECT_TRUE(Is("A = B"));
  EXPECT_FALSE(Is("A = C"));
  EXPECT_FALSE(Is("A = NOTHING"));
  EXPECT_TRUE(Is("A = 4096"));
  EXPECT_TRUE(Is("A < C"));
}

TEST_F(CompareTest, TextsIgnoreCaseUnlessSameStr) {
  EXPECT_TRUE(Is("\"A\" = \"a\""));
  // Case folding also covers non-ASCII letters such as ä and Ä.
  EXPECT_TRUE(Is("\"äb\" = \"ÄB\""));
  EXPECT_TRUE(Is("\"abc\" < \"ABD\""));
  // The option affects only evaluations made after it is set.
  hooks.options.sameStr = true;
  EXPECT_FALSE(Is("\"A\" = \"a\""));
  EXPECT_TRUE(Is("\"abc\" = \"abc\""));
  // Case-sensitive order puts a lower-case letter before its capital.
  EXPECT_TRUE(Is("\"a\" < \"A\""));
  EXPECT_TRUE(Is("\"A\" < \"b\""));
}

// When either side is a text both sides are compared as texts, so 10 > "9" is false because "1"
// sorts before "9". TRUE as a text is "True".
TEST_F(CompareTest, NumbersAndTexts) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {
      {"1 = \"1\"", true},       {"10 > \"9\"", false},  // compared as texts when one side is a text
      {"\"10\" > \"9\"", false}, {"10 > 9", true},
      {"1.5 = \"1.5\"", true},   {"TRUE = 1", true},
      {"TRUE = \"True\"", true}, {"FALSE < TRUE", true},
      {"\"\" < \"a\"", true},    {"\"a\" > \"\"", true},
      {"2 >= 2", true},          {"2 <= 1", false},
      {"2 <> 3", true},          {"\"<#CR>\" = \"<#_CR>\"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Is(c.text), c.expected) << c.text;
}

// An ANSI string holding "10" compares as a number against 9, but as a text against the Unicode
// "9", where "10" sorts first.
TEST_F(CompareTest, AnsiNumbersCompareAsNumbersExceptAgainstUnicodeTexts) {
  ASSERT_TRUE(store.PutValue(u"A", Value::AnsiString(u"10"), Context()));
  EXPECT_TRUE(Is("A > 9"));
  EXPECT_FALSE(Is("A > \"9\""));  // against a Unicode text: texts
  EXPECT_TRUE(Is("A = 10.0"));
}

TEST_F(CompareTest, ChainsCompareLeftToRight) {
  EXPECT_TRUE(Is("1 < 2 < 3"));   // TRUE < 3
  EXPECT_FALSE(Is("3 > 2 > 1"));  // TRUE > 1 is 1 > 1
  EXPECT_TRUE(Is("1 = 1 = TRUE"));
}

// Eval reports the failure as a message. Called directly, CompareValues just returns false for an
// array against a number.
TEST_F(CompareTest, UncomparableValuesFailAndGiveFalse) {
  const EvalOutcome outcome = Eval("LIST(1) < 2");
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(LastError(), "a type isn't correct. or overflow.");
  Value left = Value::ArrayOf({Value::Number(1)});
  EXPECT_FALSE(CompareValues(CompareOperator::Equal, left, false, Value::Number(1), false, ScriptOptions{}));
}

}  // namespace
}  // namespace orba::lang::testing
