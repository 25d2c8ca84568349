// Member syntax in whole scripts run by the engine: reads in expressions,
// call statements, assignments (plain and indexed), WITH over an object,
// FOR-IN over a collection, VAR write-back, failures under COM_ERR_IGN and
// the checks pass. The object is a double that CREATEOLEOBJ hands out.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/families.h"
#include "engine/common/text_file.h"
#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"
#include "engine/platform/platform.h"
#include "engine/platform/process.h"
#include "fake_object.h"
#include "tests/unit/lang/capturing_host.h"

namespace orba::com {
namespace {

using lang::Value;

// A keyed collection: Name (get/put), Add(key, value), Item(key) (get and
// indexed put), Count, Bump(VAR n), Child (another bag); its items are the
// keys.
Value MakeBag(int depth = 0) {
  // The name and the values live behind shared_ptrs, so all the member lambdas share them. Add and
  // Count capture the raw `bag` pointer to reach `items`.
  auto* bag = new FakeObject;
  auto values = std::make_shared<std::map<std::u16string, Value>>();
  auto name = std::make_shared<Value>(Value::String(u"bag"));
  bag->enumerable = true;
  bag->members[u"Name"] = [name](FakeObject::Call& c, std::vector<MemberArgument>&, Value& result) {
    // A put stores the new name; every other kind reads it.
    if (c.kind == InvokeKind::kPut) *name = c.putValue;
    else result = *name;
    return InvokeOutcome::Success();
  };
  // Add takes exactly two arguments. The key is the text of the first, and each Add appends that
  // key to `items` even when the key is already present.
  bag->members[u"Add"] = [bag, values](FakeObject::Call&, std::vector<MemberArgument>& a, Value&) {
    if (a.size() != 2) return InvokeOutcome::Failure(-2147352562, u"Invalid number of parameters.");
    const std::u16string key = lang::ValueToText(a[0].value);
    (*values)[key] = a[1].value;
    bag->items.push_back(Value::String(key));
    return InvokeOutcome::Success();
  };
  // One argument is the key. A put stores under it. A read of an absent key fails with "No such
  // key: " and the key, which is the text scripts see after "COM_Error:".
  bag->members[u"Item"] = [values](FakeObject::Call& c, std::vector<MemberArgument>& a, Value& result) {
    if (a.size() != 1) return InvokeOutcome::Failure(-2147352562, u"Invalid number of parameters.");
    const std::u16string key = lang::ValueToText(a[0].value);
    if (c.kind == InvokeKind::kPut) {
      (*values)[key] = c.putValue;
      return InvokeOutcome::Success();
    }
    const auto it = values->find(key);
    if (it == values->end()) return InvokeOutcome::Failure(-2147352567, u"No such key: " + key);
    result = it->second;
    return InvokeOutcome::Success();
  };
  // Count is the number of Add calls recorded in `items`; indexed puts through Item do not change
  // it.
  bag->members[u"Count"] = [bag](FakeObject::Call&, std::vector<MemberArgument>&, Value& result) {
    result = Value::Int32(static_cast<int32_t>(bag->items.size()));
    return InvokeOutcome::Success();
  };
  // Bump increments the first argument without checking byRef; only the caller's VAR handling
  // makes the change visible.
  bag->members[u"Bump"] = [](FakeObject::Call&, std::vector<MemberArgument>& a, Value&) {
    a.at(0).value = Value::Int32(static_cast<int32_t>(a[0].value.IntegerValue()) + 1);
    return InvokeOutcome::Success();
  };
  // Only the top-level bag gets Child, a depth-1 bag without a Child, so the recursion stops after
  // one level.
  if (depth == 0) bag->members[u"Child"] = Answer(MakeBag(1));
  return Value::Object(bag);
}

class BagLibrary : public builtins::BuiltinRegistry {
 public:
  lang::CallOutcome Call(int code, const lang::CallSite& call, lang::EvalContext& context) override {
    // Each CREATEOLEOBJ call hands out a new bag, whatever its argument.
    if (code == Find(u"CREATEOLEOBJ")) return lang::CallOutcome{MakeBag(), false};
    return BuiltinRegistry::Call(code, call, context);
  }
};

class MemberScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    builtins::RegisterAllFamilies(library_);
    library_.AttachEngine(engine_);
    // The tick count in the name keeps script files from different runs apart in the temp folder.
    path_ = platform::TempFolder() + platform::PathSeparator() + u"orba_member_scripts_" +
            Utf8ToUtf16(std::to_string(platform::TickCountMs())) + u".OBX";
  }
  void TearDown() override { platform::RemoveFile(path_); }

  // The lines are written as a UTF-8 file and run on a 1 << 28 byte (256 MiB) stack. The tests
  // below read kNotStarted as the checks pass refusing the script.
  lang::RunResult Run(const std::vector<std::u16string>& lines) {
    WriteTextFile(path_, lines, kEncodingUtf8);
    lang::RunResult result = lang::RunResult::kNotStarted;
    platform::RunWithLargeStack([&] { result = engine_.RunFile(path_, {}); }, size_t{1} << 28);
    return result;
  }

  // Declared before engine_, so the host exists when engine_ is constructed with it.
  lang::CapturingHost host;

 private:
  BagLibrary library_;
  lang::TUScript engine_{host};
  std::u16string path_;
};

TEST_F(MemberScriptTest, ReadsCallsAssignmentsWithAndForIn) {
  ASSERT_EQ(Run({u"B = CREATEOLEOBJ(\"Test.Bag\")",
                 u"PRINT B.Name",
                 u"B.Name = \"first\" + 1",
                 u"B.Add(\"a\", 1)",
                 u"B.Add(\"b\", 2.0)",
                 u"PRINT B.Name + \":\" + B.Count",
                 u"PRINT B.Item(\"a\") + B.Item[\"b\"]",  // a call and a bracket read in one expression
                 u"B.Item(\"a\") = 10",
                 u"B.Item[\"b\"] = B.Item(\"a\") * 2",
                 u"PRINT B.Item(\"a\") + \",\" + B.Item(\"b\")",
                 u"K = \"b\"",
                 u"PRINT B.Item[K] = 20",
                 u"WITH B",
                 u"  .Name = \"second\"",
                 u"  .Add(\"c\", .Count)",
                 u"  PRINT .Name + \":\" + .Count + \":\" + .Item(\"c\")",
                 u"  PRINT .Child.Name",
                 u"ENDWITH",
                 u"FOR K IN B",
                 u"  PRINT \"key \" + K",
                 u"NEXT",
                 u"N = 41",
                 u"B.Bump(VAR N)",
                 u"PRINT N",
                 u"PRINT LENGTH(B)"}),
            lang::RunResult::kFinished)
      << (host.errors.empty() ? "" : Utf16ToUtf8(host.errors[0]));
  // Traced: "first" + 1 gives first1. Two Adds make Count 2. 1 + 2.0 gives 3. The Item puts give
  // 10 and 20 without touching Count. B.Item[K] = 20 is a comparison inside PRINT, giving True. In
  // the WITH block, .Count is 2 when c is added, then Count becomes 3. The child is named bag.
  // FOR-IN walks the keys a, b, c. Bump takes 41 to 42. LENGTH counts 3 items.
  EXPECT_EQ(host.printed, (std::vector<std::u16string>{u"bag", u"first1:2", u"3", u"10,20", u"True", u"second:3:2",
                                                      u"bag", u"key a", u"key b", u"key c", u"42", u"3"}));
}

// WITH over a text: ".X" reads as the text written in front of it.
TEST_F(MemberScriptTest, WithOverATextPutsTheTextInFront) {
  ASSERT_EQ(Run({u"B = CREATEOLEOBJ(\"Test.Bag\")",
                 u"WITH \"B\"",
                 u"  .Name = \"renamed\"",
                 u"  .Add(\"x\", 5)",
                 u"  PRINT .Name + \":\" + .Count + \":\" + .Item(\"x\")",
                 u"ENDWITH",
                 u"WITH \"B.Child\"",
                 u"  PRINT .Name",
                 u"ENDWITH",
                 u"PRINT B.Name"}),
            lang::RunResult::kFinished)
      << (host.errors.empty() ? "" : Utf16ToUtf8(host.errors[0]));
  // Adding x gives a count of 1 and the value 5. The child is still named bag. The final B.Name
  // shows that WITH "B" reached the same object that B holds.
  EXPECT_EQ(host.printed, (std::vector<std::u16string>{u"renamed:1:5", u"bag", u"renamed"}));
}

TEST_F(MemberScriptTest, FailuresGiveTheFailureValueAndTheFlag) {
  // Under COM_ERR_IGN: -999999 and COM_ERR_FLG, the run goes on; a chain
  // through the failure value fails too. After COM_ERR_RET the message stops the run.
  Run({u"B = CREATEOLEOBJ(\"Test.Bag\")",
       u"COM_ERR_IGN",
       u"PRINT COM_ERR_FLG",
       u"PRINT B.Item(\"none\")",
       u"PRINT COM_ERR_FLG",
       u"X = B.Nothing",
       u"PRINT X.Name",
       u"B.Add(1)",
       u"B.Missing = 1",
       u"PRINT \"still\"",
       u"COM_ERR_RET",
       u"PRINT B.Item(\"none\")",
       u"PRINT \"not reached\""});
  // The flag reads False, then the missing key gives -999999 and sets the flag to True. X holds
  // the failure value, so X.Name gives -999999 too. The wrong-count Add and the unknown put fail
  // silently. After COM_ERR_RET the same missing key stops the run.
  EXPECT_EQ(host.printed, (std::vector<std::u16string>{u"False", u"-999999", u"True", u"-999999", u"still"}));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find(u"COM_Error:No such key: none"), std::u16string::npos) << Utf16ToUtf8(host.errors[0]);
}

TEST_F(MemberScriptTest, TheChecksPassLooksAtMemberSyntax) {
  struct Case {
    std::u16string line;
    std::u16string message;
  };
  // A SyntaxError is shown without its number (107 and 108 as four blanks);
  // member_syntax_test tells them apart.
  const std::u16string codeOf3Digits = u"SyntaxError    \r";
  // Each line is placed after the CREATEOLEOBJ line. An empty message means the line is well
  // formed and must run under COM_ERR_IGN without errors.
  for (const Case& c : std::vector<Case>{
           {u"PRINT B..Name", codeOf3Digits},
           {u"B..Add(1)", codeOf3Digits},
           {u"B.Add(1", u"An OLE function isn't properly close"},
           {u"B..Name = 1", codeOf3Digits},
           {u"PRINT B.Add(1).X", u""},  // well formed: runs
           {u"B.Add(NOSUCHVAR)", u"It isn't defined: NOSUCHVAR"},
           {u"PRINT B.Item[NOSUCHVAR]", u"It isn't defined: NOSUCHVAR"},
           {u"B.Item(NOSUCHVAR) = 1", u"It isn't defined: NOSUCHVAR"},
       }) {
    host.errors.clear();
    if (c.message.empty()) {
      Run({u"B = CREATEOLEOBJ(\"Test.Bag\")", u"COM_ERR_IGN", c.line});
      EXPECT_TRUE(host.errors.empty()) << Utf16ToUtf8(host.errors[0]);
      continue;
    }
    // A malformed line, or a member argument naming an undefined variable, is refused by the
    // checks before the run starts. The first error must contain the expected text.
    EXPECT_EQ(Run({u"B = CREATEOLEOBJ(\"Test.Bag\")", c.line}), lang::RunResult::kNotStarted) << Utf16ToUtf8(c.line);
    ASSERT_FALSE(host.errors.empty()) << Utf16ToUtf8(c.line);
    EXPECT_NE(host.errors[0].find(c.message), std::u16string::npos)
        << Utf16ToUtf8(c.line) << " -> " << Utf16ToUtf8(host.errors[0]);
  }
}

}  // namespace
}  // namespace orba::com
