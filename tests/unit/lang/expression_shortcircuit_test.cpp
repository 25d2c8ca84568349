// OPTION SHORTCIRCUIT: which conditions stop early, which calls are made,
// and that stopping early never changes a result.
#include <gtest/gtest.h>

#include "expression_test_support.h"

namespace orba::lang::testing {
namespace {

class ShortCircuitTest : public ExpressionTest {
 protected:
  ShortCircuitTest() { hooks.options.shortCircuit = true; }

  // Evaluates as a condition (short-circuit allowed) and returns the
  // number of calls made.
  size_t Calls(std::string_view text, bool allow = true) {
    hooks.calls.clear();
    const EvalOutcome outcome = Eval(text, allow);
    EXPECT_FALSE(outcome.failed) << text;
    return hooks.calls.size();
  }
  bool Truth(std::string_view text, bool allow) {
    const EvalOutcome outcome = Eval(text, allow);
    EXPECT_FALSE(outcome.failed) << text;
    const auto zero = IsZero(outcome.value);
    EXPECT_TRUE(zero.has_value()) << text;
    return zero && !*zero;
  }
};

TEST_F(ShortCircuitTest, ConditionsSkipCallsThatCannotMatter) {
  EXPECT_EQ(Calls("FALSE AND F(1)"), 0u);
  EXPECT_EQ(Calls("TRUE OR F(1)"), 0u);
  EXPECT_EQ(Calls("F(0) AND F(1) AND F(2)"), 1u);
  EXPECT_EQ(Calls("F(1) AND F(0) AND F(2)"), 2u);
  EXPECT_EQ(Calls("F(0) OR F(0) OR F(1) OR F(2)"), 3u);
  EXPECT_EQ(Calls("0.5 AND F(1)"), 0u);  // 0.5 truncates to 0: AND gives 0 whatever follows
}

TEST_F(ShortCircuitTest, AnExpressionWithOrMakesEveryCallOfItsAnds) {
  EXPECT_EQ(Calls("FALSE AND F(1) OR TRUE"), 1u);
  EXPECT_EQ(Calls("FALSE AND F(1) OR(TRUE)"), 1u);
  EXPECT_EQ(Calls("(FALSE)OR FALSE AND F(1)"), 1u);
}

TEST_F(ShortCircuitTest, OnlyAtParenthesisDepthZero) {
  EXPECT_EQ(Calls("(FALSE AND F(1))"), 1u);
  EXPECT_EQ(Calls("(TRUE OR F(1)) AND TRUE"), 1u);
}

TEST_F(ShortCircuitTest, OnlyForConditionsAndOnlyWithTheOption) {
  EXPECT_EQ(Calls("FALSE AND F(1)", false), 1u);  // an assignment always calls
  hooks.options.shortCircuit = false;
  EXPECT_EQ(Calls("FALSE AND F(1)"), 1u);
  EXPECT_EQ(Calls("TRUE OR F(1)"), 1u);
}

TEST_F(ShortCircuitTest, StoppingEarlyNeverChangesTheResult) {
  // Without care these would stop at the first operator and give the
  // opposite truth.
  const char* conditions[] = {
      "TRUE OR FALSE XOR TRUE",   "FALSE AND ONE() XOR TRUE", "0.5 OR ZERO()",
      "1 OR 0 XOR 1 OR 0",        "ZERO() AND ONE() XOR ONE() AND ONE()",
      "5 OR 2 XOR 7",             "TRUE OR TRUE XOR TRUE XOR TRUE",
      "2 AND 1 OR 0",             "0 AND 1 XOR 0 OR 1",
  };
  for (const char* text : conditions) {
    SCOPED_TRACE(text);
    hooks.options.shortCircuit = false;
    const bool plain = Truth(text, true);
    hooks.options.shortCircuit = true;
    EXPECT_EQ(Truth(text, true), plain);
  }
  hooks.options.shortCircuit = true;
  EXPECT_FALSE(Truth("TRUE OR FALSE XOR TRUE", true));
  EXPECT_TRUE(Truth("FALSE AND ONE() XOR TRUE", true));
}

TEST_F(ShortCircuitTest, XorAfterOrKeepsTheCallsButAndsBeforeXorStillStop) {
  EXPECT_EQ(Calls("TRUE OR F(1) XOR F(1)"), 2u);
  EXPECT_EQ(Calls("FALSE AND F(1) XOR F(1)"), 1u);
}

TEST_F(ShortCircuitTest, CheckModeChecksEveryOperand) {
  hooks.checkMode = true;
  hooks.checkedNames.clear();
  EXPECT_FALSE(Eval("A OR B AND C", true).failed);
  EXPECT_EQ(hooks.checkedNames.size(), 3u);
}

}  // namespace
}  // namespace orba::lang::testing
