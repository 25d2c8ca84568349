// Every row of the built-in table, walked: the name resolves to the row's
// code, and the checks pass and the dispatcher agree with the row and so
// with each other — on the least number of arguments, and on which
// arguments travel as written (the checks pass leaves such an argument
// alone when it holds a quote; the dispatcher hands it over unevaluated).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/builtins/builtin_registry.h"
#include "engine/common/message_language.h"
#include "engine/common/text_file.h"
#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"
#include "engine/platform/platform.h"
#include "tests/unit/common/temp_folder.h"
#include "tests/unit/lang/capturing_host.h"

namespace orba::builtins {
namespace {

// An argument holding a quote and a name nobody defined: it fails wherever
// it is evaluated, and is left alone where it travels as written.
constexpr std::u16string_view kWrittenArgument = u"\"q\" + ZZQ_NOWHERE";

bool TravelsAsWritten(const BuiltinRow& row, int position) {
  const lang::ArgumentPassing passing = row.PassingAt(position);
  return passing == lang::ArgumentPassing::kName || passing == lang::ArgumentPassing::kWrittenName ||
         passing == lang::ArgumentPassing::kSource;
}

// "NAME(1, 1, <special>, 1)": `count` arguments, the one at `special` (if
// any) being kWrittenArgument.
std::u16string CallText(const BuiltinRow& row, int count, int special = -1) {
  std::u16string text = std::u16string(row.name) + u"(";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += u", ";
    text += i == special ? std::u16string(kWrittenArgument) : std::u16string(u"1");
  }
  return text + u")";
}

class BuiltinRows : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessagesInJapanese(false);
    registry_.AttachEngine(engine_);
    path_ = folder_ / (Utf8ToUtf16(::testing::UnitTest::GetInstance()->current_test_info()->name()) + u".OBX");
  }

  // The checks pass's verdict on "X = <call>": its message, or nothing.
  std::optional<std::u16string> Check(const std::u16string& call) {
    EXPECT_FALSE(WriteTextFile(path_, {u"X = " + call}, kEncodingUtf8));
    host_.errors.clear();
    if (engine_.Load(path_)) return std::nullopt;
    EXPECT_EQ(host_.errors.size(), 1u);
    return host_.errors.empty() ? std::u16string() : host_.errors.front();
  }

  // Runs the call through the dispatcher with a probe in place of the
  // built-in: the text the probe saw at `position`, or nothing when the
  // call was refused before it ran.
  std::optional<std::u16string> Dispatch(int code, const std::u16string& call, int position) {
    std::optional<std::u16string> seen;
    registry_.Register(code, [&](BuiltinCall& c) { seen = c.args.Text(position); });
    lang::CallSite site;
    site.text = call;
    const size_t open = call.find(u'(');
    site.name = call.substr(0, open);
    site.argumentText = call.substr(open + 1, call.size() - open - 2);
    for (std::u16string& part : lang::SplitTopLevelList(site.argumentText)) {
      lang::CallArgument argument;
      argument.expression = lang::CompileExpression(part);
      argument.text = std::move(part);
      site.arguments.push_back(std::move(argument));
    }
    lang::EvalContext context{engine_.Store(), engine_, engine_.Store().Globals(), 0};
    try {
      registry_.Call(code, site, context);
    } catch (const lang::ScriptError&) {
    }
    registry_.Register(code, nullptr);
    return seen;
  }

  orba::testing::TempFolder folder_;  // its own, so that two runs of the test never share the script
  lang::CapturingHost host_;
  lang::TUScript engine_{host_};
  BuiltinRegistry registry_;
  std::u16string path_;
};

TEST_F(BuiltinRows, EveryNameResolvesToItsRow) {
  for (int code = 0; code < kBuiltinCount; ++code) {
    const BuiltinRow& row = kBuiltinRows[static_cast<size_t>(code)];
    EXPECT_EQ(BuiltinCode(row.name), code) << Utf16ToUtf8(std::u16string(row.name));
    EXPECT_EQ(registry_.Find(row.name), code);
    EXPECT_GE(row.minimumArguments, 0);
    for (int position = 0; position < 4; ++position)
      EXPECT_NE(std::u16string_view(u"ntekaws").find(static_cast<char16_t>(row.LetterAt(position))),
                std::u16string_view::npos);
  }
  EXPECT_EQ(BuiltinCode(u"NOSUCHBUILTIN"), -1);
}

TEST_F(BuiltinRows, ChecksPassAndDispatcherAgreeOnEveryRow) {
  for (int code = 0; code < kBuiltinCount; ++code) {
    const BuiltinRow& row = kBuiltinRows[static_cast<size_t>(code)];
    const std::string name = Utf16ToUtf8(std::u16string(row.name));
    SCOPED_TRACE(name);
    // The least number of arguments.
    const int minimum = row.minimumArguments;
    EXPECT_FALSE(Check(CallText(row, minimum)));
    if (minimum > 0) {
      const std::u16string call = CallText(row, minimum - 1);
      EXPECT_EQ(Check(call), u"Argument is lacking:" + std::u16string(row.name) + u"\rat line 1: X = " + call);
    }
    // Which arguments travel as written. The numeric functions evaluate
    // every argument themselves.
    for (int position = 0; position < 4; ++position) {
      const int count = std::max(minimum, position + 1);
      const std::u16string call = CallText(row, count, position);
      const bool asWritten = TravelsAsWritten(row, position);
      const std::optional<std::u16string> checked = Check(call);
      EXPECT_EQ(!checked.has_value(), asWritten) << "position " << position;
      if (IsMathBuiltin(code)) continue;
      const std::optional<std::u16string> seen = Dispatch(code, call, position);
      EXPECT_EQ(seen.has_value(), asWritten) << "position " << position;
      if (seen) {
        EXPECT_EQ(*seen, kWrittenArgument) << "position " << position;
      }
    }
  }
}

}  // namespace
}  // namespace orba::builtins
