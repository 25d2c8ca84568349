// The dispatcher's argument pass, seen by probe functions registered in
// place of real built-ins: the forms each argument takes, which arguments
// stay source text, SCKEY's key names, the type check by position, the
// argument limit, stop requests, the timing fields, and the error for a
// built-in this build does not have.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/builtins/builtin_errors.h"
#include "engine/builtins/builtin_registry.h"
#include "engine/common/message_language.h"
#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/compile/expression_parser.h"
#include "engine/platform/platform.h"

namespace orba::builtins {
namespace {

class QuietHost : public lang::EngineHost {
 public:
  void PrintLine(const std::u16string&) override {}
  void ShowError(const std::u16string&) override {}
};

class FakeObject : public lang::ComObject {
 public:
  uintptr_t Identity() const override { return 123456; }
};

lang::CallSite Site(std::u16string_view name, std::u16string_view argumentText) {
  lang::CallSite site;
  site.name = std::u16string(name);
  site.argumentText = std::u16string(argumentText);
  site.text = site.name + u"(" + site.argumentText + u")";
  for (std::u16string& part : lang::SplitTopLevelList(argumentText)) {
    lang::CallArgument argument;
    argument.expression = lang::CompileExpression(part);
    argument.text = std::move(part);
    site.arguments.push_back(std::move(argument));
  }
  return site;
}

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessagesInJapanese(false);
    registry_.AttachEngine(engine_);
  }

  lang::EvalContext Context(int threadNumber = 0) {
    return lang::EvalContext{engine_.Store(), engine_, engine_.Store().Globals(), threadNumber};
  }

  // Registers a probe under `name` that keeps the argument frame it gets.
  void Probe(std::u16string_view name) {
    registry_.Register(BuiltinCode(name), [this](BuiltinCall& call) {
      ++runs_;
      seen_ = call.args;
      call.result = lang::Value::String(u"ran");
    });
  }

  // Calls the built-in; the error message when the error path was taken.
  std::optional<std::u16string> Call(std::u16string_view name, std::u16string_view arguments,
                                     int threadNumber = 0) {
    lang::EvalContext context = Context(threadNumber);
    const lang::CallSite site = Site(name, arguments);
    try {
      outcome_ = registry_.Call(BuiltinCode(name), site, context);
    } catch (const lang::ScriptError& error) {
      return error.message;
    }
    return std::nullopt;
  }

  void SetGlobal(std::u16string_view name, lang::Value value) {
    lang::EvalContext context = Context();
    engine_.Store().PutValue(name, std::move(value), context);
  }

  QuietHost host_;
  lang::TUScript engine_{host_};
  BuiltinRegistry registry_;
  ArgumentFrame seen_;
  int runs_ = 0;
  lang::CallOutcome outcome_;
};

TEST_F(Dispatch, EveryArgumentComesInThreeForms) {
  Probe(u"COPY");
  ASSERT_FALSE(Call(u"COPY", u"\"abc\", 2.75, \"-3\", $10"));
  EXPECT_EQ(seen_.Count(), 4);
  EXPECT_EQ(seen_.Text(0), u"abc");
  EXPECT_FALSE(seen_.IsNumber(0));
  EXPECT_EQ(seen_.Number(0), 0);
  EXPECT_EQ(seen_.Text(1), u"2.75");
  EXPECT_EQ(seen_.Number(1), 2.75);
  EXPECT_EQ(seen_.Integer(1), 2);
  EXPECT_EQ(seen_.Integer(2), -3);
  EXPECT_EQ(seen_.Number(3), 16);
  EXPECT_TRUE(seen_.ValueAt(0).IsUnicodeString());
  EXPECT_TRUE(seen_.ValueAt(1).IsDouble());
  EXPECT_EQ(seen_.ThreadNumber(), 0);
  EXPECT_EQ(lang::ValueToText(outcome_.value), u"ran");
}

TEST_F(Dispatch, TextFormsFollowTheValuesKind) {
  Probe(u"TRIM");
  Probe(u"XLCLOSE");
  Probe(u"VARTYPE");
  SetGlobal(u"OBJ", lang::Value::Object(new FakeObject));
  SetGlobal(u"COMTRUE", lang::Value::BooleanWord(-1));
  SetGlobal(u"FAILURE", lang::Value::Error(5));

  const struct {
    const char16_t* argument;
    std::u16string text;
  } cases[] = {
      {u"TRUE", u"1"},       {u"FALSE", u"0"},         {u"COMTRUE", u"-1"}, {u"NULL", std::u16string(1, u'\0')},
      {u"OBJ", u"123456"},   {u"NOTHING", u"0"},       {u"FAILURE", u"ERROR"}, {u"EMPTY", u""},
      {u"1/4", u"0.25"},
  };
  for (const auto& c : cases) {
    // TRIM's second argument takes numbers only, so each form is checked
    // in the first position, which takes texts too.
    ASSERT_FALSE(Call(u"TRIM", c.argument)) << Utf16ToUtf8(c.argument);
    EXPECT_EQ(seen_.Text(0), c.text) << Utf16ToUtf8(c.argument);
  }
  // The first argument of XLCLOSE keeps its source text for an object;
  // that of VARTYPE has no text at all (the value is what it reads).
  ASSERT_FALSE(Call(u"XLCLOSE", u"OBJ"));
  EXPECT_EQ(seen_.Text(0), u"OBJ");
  EXPECT_EQ(seen_.ValueAt(0).ObjectPointer()->Identity(), 123456u);
  ASSERT_FALSE(Call(u"VARTYPE", u"\"abc\", 3"));
  EXPECT_EQ(seen_.Text(0), u"");
  EXPECT_EQ(seen_.Text(1), u"3");
  EXPECT_EQ(lang::ValueToText(seen_.ValueAt(0)), u"abc");
}

TEST_F(Dispatch, NamedVariablesArriveAsSourceText) {
  for (const char16_t* name : {u"QSORT", u"TOKEN", u"RECOSTATE", u"SLCTBOX", u"LENGTH"}) Probe(name);
  // QSORT: the first argument and every one from the third on.
  ASSERT_FALSE(Call(u"QSORT", u"A, 1 + 1, B, C[2]"));
  EXPECT_EQ(seen_.Text(0), u"A");
  EXPECT_EQ(seen_.Text(1), u"2");
  EXPECT_EQ(seen_.Text(2), u"B");
  EXPECT_EQ(seen_.Text(3), u"C[2]");
  EXPECT_TRUE(seen_.ValueAt(0).IsEmpty());
  // TOKEN: only the second.
  ASSERT_FALSE(Call(u"TOKEN", u"\",\" + \";\", REST, 1"));
  EXPECT_EQ(seen_.Text(0), u",;");
  EXPECT_EQ(seen_.Text(1), u"REST");
  // RECOSTATE from the second on, SLCTBOX from the third on.
  ASSERT_FALSE(Call(u"RECOSTATE", u"1 + 1, X, Y"));
  EXPECT_EQ(seen_.Text(0), u"2");
  EXPECT_EQ(seen_.Text(2), u"Y");
  ASSERT_FALSE(Call(u"SLCTBOX", u"1, 2 + 2, Z"));
  EXPECT_EQ(seen_.Text(1), u"4");
  EXPECT_EQ(seen_.Text(2), u"Z");
  // A source text that reads as a number has its number forms too.
  ASSERT_FALSE(Call(u"LENGTH", u"12"));
  EXPECT_TRUE(seen_.IsNumber(0));
  EXPECT_EQ(seen_.Integer(0), 12);
}

TEST_F(Dispatch, ScKeyNamesKeysByTheirCharacter) {
  Probe(u"SCKEY");
  ASSERT_FALSE(Call(u"SCKEY", u"0, A, 1, F, VK_ENTER, \"x\""));
  EXPECT_EQ(seen_.Text(0), u"0");
  EXPECT_EQ(seen_.Integer(1), 65);
  EXPECT_EQ(seen_.Integer(2), 49);
  EXPECT_EQ(seen_.Integer(3), 70);
  EXPECT_EQ(seen_.Integer(4), 13);
  EXPECT_EQ(seen_.Text(5), u"x");
}

TEST_F(Dispatch, TextsPassOnlyWhereTheBuiltinTakesThem) {
  for (const char16_t* name : {u"COPY", u"POS", u"BALLOON", u"CLKITEM", u"GETTIME", u"FGET"}) Probe(name);
  const struct {
    const char16_t* name;
    const char16_t* arguments;
    const char16_t* refused;  // the text named by the message, or null
  } cases[] = {
      {u"COPY", u"\"abc\", \"2\"", nullptr},
      {u"COPY", u"\"abc\", \"x\"", u"x"},
      {u"COPY", u"\"abc\", , 1", u""},
      {u"COPY", u"\"abc\", 1E+20", u"1E20"},  // its text has an exponent without sign
      {u"POS", u"\"a\", \"bab\", \"1E5\"", u"1E5"},
      {u"POS", u"\"a\", \"bab\", \"1E+5\"", nullptr},
      {u"POS", u"1, 2, \"\"", u""},
      {u"BALLOON", u"\"t\", , , \"any text\"", nullptr},
      {u"BALLOON", u"\"t\", \"x\"", u"x"},
      {u"BALLOON", u"\"t\", 1, \"x\"", u"x"},
      {u"CLKITEM", u"1, \"item\", , ", nullptr},
      {u"CLKITEM", u"1, \"item\", 1, \"x\"", u"x"},
      {u"GETTIME", u"\"\"", u""},
      {u"GETTIME", u"0, \"2000/01/01\"", nullptr},
      {u"FGET", u"1, \"x\"", u"x"},
      {u"FGET", u"1, 2, \"x\"", nullptr},
  };
  for (const auto& c : cases) {
    runs_ = 0;
    const std::optional<std::u16string> error = Call(c.name, c.arguments);
    const std::string where = Utf16ToUtf8(std::u16string(c.name) + u"(" + c.arguments + u")");
    if (c.refused) {
      ASSERT_TRUE(error) << where;
      EXPECT_EQ(*error, u"Definition is wrong: " + std::u16string(c.refused)) << where;
      EXPECT_EQ(runs_, 0) << where;
    } else {
      EXPECT_FALSE(error) << where << ": " << Utf16ToUtf8(error.value_or(u""));
      EXPECT_EQ(runs_, 1) << where;
    }
  }
  SetMessagesInJapanese(true);
  EXPECT_EQ(Call(u"COPY", u"\"abc\", \"x\""), u"x: 定義が間違っています");
}

TEST_F(Dispatch, ThirtySixArgumentsAtMost) {
  Probe(u"RANDOM");
  std::u16string arguments = u"1";
  for (int i = 2; i <= 36; ++i) arguments += u", " + Utf8ToUtf16(std::to_string(i));
  ASSERT_FALSE(Call(u"RANDOM", arguments));
  EXPECT_EQ(seen_.Count(), 36);
  EXPECT_EQ(seen_.Integer(35), 36);
  ASSERT_FALSE(Call(u"RANDOM", arguments + u","));  // a trailing comma adds nothing
  EXPECT_EQ(seen_.Count(), 36);
  runs_ = 0;
  EXPECT_EQ(Call(u"RANDOM", arguments + u", 37"), u"Error: There are too many arguments to the Function");
  EXPECT_EQ(runs_, 0);
  // An omitted argument before the end still counts.
  Probe(u"POS");
  ASSERT_FALSE(Call(u"POS", u"1, ,"));
  EXPECT_EQ(seen_.Count(), 2);
  EXPECT_EQ(seen_.Text(1), u"");
}

TEST_F(Dispatch, AStopDuringTheArgumentsEndsTheCallQuietly) {
  Probe(u"COPY");
  int stopperRuns = 0;
  registry_.Register(BuiltinCode(u"CHKNUM"), [&](BuiltinCall& call) {
    ++stopperRuns;
    engine_.RequestStop();
    call.result = lang::Value::String(u"abc");
  });
  EXPECT_FALSE(Call(u"COPY", u"CHKNUM(1), CHKNUM(2)"));
  EXPECT_EQ(stopperRuns, 1);
  EXPECT_EQ(runs_, 0);
  EXPECT_TRUE(outcome_.failed);
  EXPECT_EQ(lang::ValueToText(outcome_.value), u"");
}

TEST_F(Dispatch, MainThreadCallsKeepTheirTiming) {
  Probe(u"COPY");
  EXPECT_EQ(registry_.LastBuiltinEnd(), 0u);
  ASSERT_FALSE(Call(u"COPY", u"\"a\", 1"));
  const uint64_t firstEnd = registry_.LastBuiltinEnd();
  EXPECT_GT(firstEnd, 0u);
  EXPECT_LE(firstEnd, platform::TickCountMs());
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  ASSERT_FALSE(Call(u"COPY", u"\"a\", 1"));
  EXPECT_GE(registry_.IdleBeforeCall(), 50);
  EXPECT_LE(registry_.IdleBeforeCall(), 999);
  // Script threads and numeric built-ins leave both fields alone.
  const uint64_t end = registry_.LastBuiltinEnd();
  const int idle = registry_.IdleBeforeCall();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(Call(u"COPY", u"\"a\", 1", 3));
  EXPECT_EQ(seen_.ThreadNumber(), 3);
  ASSERT_FALSE(Call(u"ABS", u"-1"));
  EXPECT_EQ(registry_.LastBuiltinEnd(), end);
  EXPECT_EQ(registry_.IdleBeforeCall(), idle);
  // A second or more since the last call reads as 999.
  std::this_thread::sleep_for(std::chrono::milliseconds(1050));
  ASSERT_FALSE(Call(u"COPY", u"\"a\", 1"));
  EXPECT_EQ(registry_.IdleBeforeCall(), 999);
}

TEST_F(Dispatch, ABuiltinWithoutItsFamilyNamesItself) {
  // Portable families that are not registered are "not available yet";
  // the Windows-only ones say so on other platforms.
  EXPECT_EQ(Call(u"COPY", u"\"a\", 1"), u"Built-in function not available yet: COPY");
#ifdef _WIN32
  EXPECT_EQ(Call(u"MSGBOX", u"\"a\""), u"Built-in function not available yet: MSGBOX");
#else
  EXPECT_EQ(Call(u"MSGBOX", u"\"a\""), u"MSGBOX: not available on this platform");
  EXPECT_EQ(Call(u"GETID", u"\"a\""), u"GETID: not available on this platform");
  SetMessagesInJapanese(true);
  EXPECT_EQ(Call(u"SCKEY", u"0, A"), u"SCKEY: この環境では使えません (Windows 専用の関数です)");
#endif
  // Three built-ins are accepted and do nothing on every platform.
  for (const char16_t* name : {u"STOPFORM", u"LOCKHARD", u"LOCKHARDEX"}) {
    ASSERT_FALSE(Call(name, u"1"));
    EXPECT_EQ(lang::ValueToText(outcome_.value), u"");
  }
}

// A family raises its error with BuiltinException: "KansuCall:" and the
// text. Any other exception is a defect: it is not turned into a script
// error here but goes on to the engine's internal-error report.
TEST_F(Dispatch, BuiltinExceptionsAreReportedAsKansuCall) {
  registry_.Register(BuiltinCode(u"COPY"), [](BuiltinCall&) { throw BuiltinException(u"boom"); });
  EXPECT_EQ(Call(u"COPY", u"\"a\", 1"), u"KansuCall:boom");
  registry_.Register(BuiltinCode(u"COPY"), [](BuiltinCall&) { throw std::logic_error("defect"); });
  EXPECT_THROW(Call(u"COPY", u"\"a\", 1"), std::logic_error);
}

TEST(BuiltinRules, MinimumArgumentCounts) {
  BuiltinRegistry registry;
  const struct {
    const char16_t* name;
    int minimum;
  } cases[] = {{u"SLEEP", 0}, {u"GETTIME", 0}, {u"SET8087CW", 0}, {u"INT", 1},     {u"ARCTAN", 1},
               {u"EVAL", 1},  {u"LENGTHS", 1}, {u"COPY", 2},      {u"TOKEN", 2},   {u"IEGETFRAME", 2},
               {u"CHGMOJ", 3}, {u"REPLACE", 3}, {u"WRITEINI", 3}, {u"IESETSRC", 3}};
  for (const auto& c : cases) EXPECT_EQ(registry.MinimumArguments(BuiltinCode(c.name)), c.minimum);
  // Every one of the 135 is counted, each in exactly one family.
  for (int code = 0; code < kBuiltinCount; ++code) {
    EXPECT_GE(registry.MinimumArguments(code), 0) << Utf16ToUtf8(std::u16string(kBuiltinRows[code].name));
    EXPECT_EQ(IsMathBuiltin(code), kBuiltinRows[code].family == BuiltinFamilyKind::kNumeric);
  }
  EXPECT_EQ(registry.MinimumArguments(-1), -1);
  EXPECT_EQ(registry.MinimumArguments(kBuiltinCount), -1);
}

}  // namespace
}  // namespace orba::builtins
