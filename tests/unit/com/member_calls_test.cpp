// Member calls on objects: the argument rules, method-first for empty
// parentheses, the bracket retry, the Boolean rule of assignments, puts by
// reference, VAR write-back, the argument limits and the failures.
#include <gtest/gtest.h>

#include <map>

#include "engine/com/member_calls.h"
#include "engine/common/utf.h"
#include "fake_object.h"

namespace orba::com {
namespace {

using lang::Value;

// Variables by name; argument texts are number literals, string literals,
// variable names, EMPTYPARAM, or FAIL (an evaluation that fails).
class TestHost : public MemberHost {
 public:
  // A WITH head answers `with`; any other head is looked up as a variable. The slot count is
  // ignored.
  bool HeadValue(const ChainSyntax& chain, Value& value, size_t&) override {
    if (chain.headKind == HeadKind::kWithObject) {
      value = with;
      return true;
    }
    return Lookup(chain.headText, value);
  }
  bool ArgumentValue(const ArgumentSyntax& argument, Value& value) override {
    const std::u16string& t = argument.valueText;
    // Every argument text is recorded in order, including the ones that fail.
    evaluated.push_back(t);
    // FAIL stands for an evaluation that fails; it makes the member call abandon.
    if (t == u"FAIL") return false;
    if (t == u"EMPTYPARAM") {
      // The marker string is what the calls below expect to arrive as a missing argument.
      value = Value::String(u"__EMPTYPARAM__");
      return true;
    }
    if (!t.empty() && t.front() == u'"') {
      // The first and last characters are dropped as the quotes, so "\"\"" gives the empty string.
      value = Value::String(t.substr(1, t.size() - 2));
      return true;
    }
    // A leading digit or minus sign is read as a double through std::stod, so "2" becomes 2.0 and
    // "2.5" becomes 2.5. Any other text is treated as a variable name.
    if (!t.empty() && ((t[0] >= u'0' && t[0] <= u'9') || t[0] == u'-')) {
      value = Value::Number(std::stod(Utf16ToUtf8(t)));
      return true;
    }
    return Lookup(t, value);
  }
  void StoreByRef(const ArgumentSyntax& argument, const Value& value) override {
    // The write-back is keyed by the argument text, so only a bare variable name works as a VAR
    // target here.
    variables[argument.valueText] = value;
  }

  bool Lookup(const std::u16string& name, Value& value) {
    const auto it = variables.find(name);
    if (it == variables.end()) return false;
    value = it->second;
    return true;
  }

  std::map<std::u16string, Value> variables;
  Value with;
  std::vector<std::u16string> evaluated;
};

class MemberCallsTest : public ::testing::Test {
 protected:
  // OBJ is the only variable the host knows until a test adds more.
  void SetUp() override {
    object = new FakeObject;
    objectValue = Value::Object(object);
    host.variables[u"OBJ"] = objectValue;
  }

  MemberOutcome Call(std::u16string_view text) {
    // The parser requires a slot counter; these tests discard it.
    size_t slots = 0;
    return CallMember(ParseCall(text, slots), host);
  }
  MemberOutcome Read(std::u16string_view text) {
    size_t slots = 0;
    return EvaluateChain(ParseChain(text, slots), host);
  }
  MemberOutcome Assign(std::u16string_view target, const Value& value) {
    size_t slots = 0;
    return AssignMember(ParseAssignmentTarget(target, slots), value, host);
  }

  FakeObject* object = nullptr;
  Value objectValue;
  TestHost host;
};

TEST_F(MemberCallsTest, EmptyParenthesesTryAPureMethodFirst) {
  object->members[u"Refresh"] = Answer(Value::Number(7), {InvokeKind::kMethodOrGet});
  // Refresh accepts only kMethodOrGet. Empty parentheses first try kMethod, which fails, then
  // retry as kMethodOrGet. That makes two recorded calls and gives the value 7.
  const MemberOutcome r = Call(u"OBJ.Refresh()");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value.DoubleValue(), 7);
  ASSERT_EQ(object->calls.size(), 2u);
  EXPECT_EQ(object->calls[0].kind, InvokeKind::kMethod);
  EXPECT_EQ(object->calls[1].kind, InvokeKind::kMethodOrGet);

  // Without parentheses, or with an argument: method-or-property at once.
  for (const char16_t* text : {u"OBJ.Refresh", u"OBJ.Refresh(1)"}) {
    object->calls.clear();
    ASSERT_TRUE(Call(text).ok) << Utf16ToUtf8(text);
    ASSERT_EQ(object->calls.size(), 1u);
    EXPECT_EQ(object->calls[0].kind, InvokeKind::kMethodOrGet);
  }
  // A pure method answers at the first try.
  object->members[u"Run"] = Answer(Value::Number(1), {InvokeKind::kMethod, InvokeKind::kMethodOrGet});
  object->calls.clear();
  ASSERT_TRUE(Call(u"OBJ.Run()").ok);
  // Run accepts kMethod, so the method-first try succeeds and no retry follows.
  EXPECT_EQ(object->calls.size(), 1u);
}

TEST_F(MemberCallsTest, ArgumentsAreConvertedAndOrdered) {
  object->members[u"Take"] = Answer(Value());
  // Traced: the positional arguments are 2, 2.5, "", EMPTYPARAM, 1, the gap between the two
  // commas, and 3, which makes seven. The named ones, `late` and `first`, follow in the order
  // written, even though `late` was written among the positional ones. That gives nine in all.
  // Both `:=` and `=` mark a named argument.
  ASSERT_TRUE(Call(u"OBJ.Take(2, 2.5, \"\", EMPTYPARAM, late := 1, 1, , 3, first = \"x\",)").ok);
  const std::vector<MemberArgument>& a = object->calls.at(0).arguments;
  ASSERT_EQ(a.size(), 9u);
  // Positional ones in the order written ...
  EXPECT_EQ(a[0].value.Type(), lang::vt::kI4);
  EXPECT_EQ(a[0].value.IntegerValue(), 2);
  EXPECT_EQ(a[1].value.Type(), lang::vt::kR8);
  EXPECT_EQ(a[2].value.Type(), lang::vt::kBStr);
  EXPECT_EQ(a[2].value.StringText(), u"");
  EXPECT_TRUE(a[3].missing);   // EMPTYPARAM
  EXPECT_EQ(a[4].value.IntegerValue(), 1);
  EXPECT_TRUE(a[5].missing);   // "1, , 3"
  EXPECT_EQ(a[6].value.IntegerValue(), 3);
  // ... then the named ones; the trailing comma adds nothing.
  EXPECT_EQ(a[7].name, u"late");
  EXPECT_EQ(a[7].value.IntegerValue(), 1);
  EXPECT_EQ(a[8].name, u"first");
  EXPECT_EQ(a[8].value.StringText(), u"x");
}

TEST_F(MemberCallsTest, LargeAndFractionalNumbersStayDoubles) {
  // Type selection at the 32-bit edge: -2147483648 still fits in kI4, while 2147483648 is one past
  // the maximum and stays kR8. A fraction such as 0.5 stays kR8 too. Int16 keeps kI2, an ANSI
  // string becomes kBStr, and a Boolean keeps kBool.
  EXPECT_EQ(ConvertArgument(Value::Number(-2147483648.0)).Type(), lang::vt::kI4);
  EXPECT_EQ(ConvertArgument(Value::Number(2147483648.0)).Type(), lang::vt::kR8);
  EXPECT_EQ(ConvertArgument(Value::Number(0.5)).Type(), lang::vt::kR8);
  EXPECT_EQ(ConvertArgument(Value::Int16(3)).Type(), lang::vt::kI2);
  EXPECT_EQ(ConvertArgument(Value::AnsiString(u"a")).Type(), lang::vt::kBStr);
  EXPECT_EQ(ConvertArgument(Value::Boolean(true)).Type(), lang::vt::kBool);
}

TEST_F(MemberCallsTest, VarArgumentsAreStoredBack) {
  object->members[u"Bump"] = [](FakeObject::Call&, std::vector<MemberArgument>& a, Value&) {
    // The handler fails unless only the VAR argument is flagged byRef.
    if (!a.at(0).byRef || a.at(1).byRef) return InvokeOutcome::Failure(1, u"by reference expected first only");
    a[0].value = Value::Int32(static_cast<int32_t>(a[0].value.IntegerValue()) + 1);
    a[1].value = Value::Number(99);
    return InvokeOutcome::Success();
  };
  host.variables[u"N"] = Value::Number(4);
  host.variables[u"M"] = Value::Number(4);
  ASSERT_TRUE(Call(u"OBJ.Bump(VAR N, M)").ok);
  // N goes from 4 to 5 through the write-back. M was set to 99 by the object, but it was passed by
  // value, so it stays 4.
  EXPECT_EQ(host.variables[u"N"].IntegerValue(), 5);
  EXPECT_EQ(host.variables[u"M"].DoubleValue(), 4);  // not by reference
  // A failing call stores nothing back.
  object->members[u"Bump"] = [](FakeObject::Call&, std::vector<MemberArgument>& a, Value&) {
    a[0].value = Value::Number(100);
    return InvokeOutcome::Failure(1, u"no");
  };
  EXPECT_FALSE(Call(u"OBJ.Bump(VAR N)").ok);
  EXPECT_EQ(host.variables[u"N"].IntegerValue(), 5);
}

TEST_F(MemberCallsTest, SixteenArgumentsAtMostFifteenNamed) {
  object->members[u"Many"] = Answer(Value::Number(1));
  std::u16string sixteen = u"OBJ.Many(1", seventeen;
  // `sixteen` ends up with sixteen arguments of 1, and `seventeen` adds one more before the
  // closing parenthesis.
  for (int i = 1; i < 16; ++i) sixteen += u", 1";
  seventeen = sixteen + u", 1)";
  sixteen += u")";
  EXPECT_TRUE(Call(sixteen).ok);
  const MemberOutcome tooMany = Call(seventeen);
  // The seventeenth argument is refused before any invoke. This is a limit failure, not an
  // abandonment: it carries kComFailure and a message starting with "COM_Error:" (rfind at
  // position 0 tests for the prefix).
  EXPECT_FALSE(tooMany.ok);
  EXPECT_FALSE(tooMany.abandoned);
  EXPECT_EQ(tooMany.value.IntegerValue(), kComFailure);
  EXPECT_EQ(tooMany.message.rfind(u"COM_Error:", 0), 0u);

  std::u16string named = u"OBJ.Many(a0 = 1";
  // Names a0 to a14 make fifteen named arguments, the most accepted; adding a15 makes sixteen,
  // which is refused.
  for (int i = 1; i < 15; ++i) named += u", a" + Utf8ToUtf16(std::to_string(i)) + u" = 1";
  EXPECT_TRUE(Call(named + u")").ok);
  EXPECT_FALSE(Call(named + u", a15 = 1)").ok);
  // Only the sixteen-argument call and the fifteen-named call were invoked.
  EXPECT_EQ(object->calls.size(), 2u);  // the refused ones never reach the object
}

TEST_F(MemberCallsTest, FailuresGiveTheFailureValueAndTheObjectsText) {
  const MemberOutcome unknown = Call(u"OBJ.Nope(1)");
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.value.IntegerValue(), kComFailure);
  // The message is "COM_Error:" followed by the object's own failure text.
  EXPECT_EQ(unknown.message, u"COM_Error:Unknown name.");

  // A chain through the failure value is no object.
  host.variables[u"BAD"] = FailureValue();
  // BAD holds the failure value, so the chain fails at its head, and the message names BAD.
  const MemberOutcome through = Read(u"BAD.Item[1].Name");
  EXPECT_FALSE(through.ok);
  EXPECT_NE(through.message.find(u"BAD"), std::u16string::npos);

  // An argument that fails abandons the call: nothing reaches the object.
  object->members[u"Take"] = Answer(Value());
  object->calls.clear();
  // The first argument evaluates fine, but the second fails, so the whole call is abandoned before
  // any invoke.
  const MemberOutcome abandoned = Call(u"OBJ.Take(1, FAIL)");
  EXPECT_TRUE(abandoned.abandoned);
  EXPECT_TRUE(object->calls.empty());
}

TEST_F(MemberCallsTest, ChainsReadEachComponentAndRetryParenthesesAsBrackets) {
  auto* item = new FakeObject;
  item->members[u"Value"] = Answer(Value::String(u"second"));
  const Value itemValue = Value::Object(item);
  // Item ignores the call kind and succeeds only for exactly one argument equal to 1.
  object->members[u"Item"] = [itemValue](FakeObject::Call& call, std::vector<MemberArgument>& a, Value& result) {
    if (a.size() != 1 || a[0].value.IntegerValue() != 1) return InvokeOutcome::Failure(1, u"bad index");
    result = itemValue;
    return InvokeOutcome::Success();
  };
  // Both spellings must end in exactly one kMethodOrGet call on Item, with no failed parenthesis
  // try beforehand.
  for (const char16_t* text : {u"OBJ.Item[1].Value", u"OBJ.Item(1).Value"}) {
    object->calls.clear();
    const MemberOutcome r = Read(text);
    ASSERT_TRUE(r.ok) << Utf16ToUtf8(text) << " " << Utf16ToUtf8(r.message);
    EXPECT_EQ(r.value.StringText(), u"second");
    ASSERT_EQ(object->calls.size(), 1u);  // "Item(1)" is no member name: brackets at once
    EXPECT_EQ(object->calls[0].kind, InvokeKind::kMethodOrGet);
  }
}

TEST_F(MemberCallsTest, WithStartsChainsCallsAndAssignments) {
  // WITH is set, so reads, calls and assignments all start from OBJ.
  host.with = objectValue;
  object->members[u"Count"] = Answer(Value::Number(3));
  object->members[u"Name"] = Answer(Value(), {InvokeKind::kPut});
  EXPECT_EQ(Read(u".Count").value.DoubleValue(), 3);
  EXPECT_EQ(Call(u".Count").value.DoubleValue(), 3);
  EXPECT_TRUE(Assign(u".Name", Value::String(u"x")).ok);
  EXPECT_EQ(object->calls.back().putValue.StringText(), u"x");
}

TEST_F(MemberCallsTest, TrueIsPutAsMinusOneFirst) {
  object->members[u"Visible"] = Answer(Value(), {InvokeKind::kPut});
  // True is put as the integer -1 of type kI4, and a property that accepts it needs only one call.
  ASSERT_TRUE(Assign(u"OBJ.Visible", Value::Boolean(true)).ok);
  ASSERT_EQ(object->calls.size(), 1u);
  EXPECT_EQ(object->calls[0].putValue.Type(), lang::vt::kI4);
  EXPECT_EQ(object->calls[0].putValue.IntegerValue(), -1);

  // A property that refuses the integer gets the Boolean.
  object->members[u"Strict"] = [](FakeObject::Call& call, std::vector<MemberArgument>&, Value&) {
    return call.putValue.IsBool() ? InvokeOutcome::Success() : InvokeOutcome::Failure(1, u"type mismatch");
  };
  object->calls.clear();
  // False is first put as the integer 0. Strict refuses it, so a second put sends the Boolean,
  // which makes two recorded calls.
  ASSERT_TRUE(Assign(u"OBJ.Strict", Value::Boolean(false)).ok);
  ASSERT_EQ(object->calls.size(), 2u);
  EXPECT_EQ(object->calls[0].putValue.IntegerValue(), 0);
  EXPECT_TRUE(object->calls[1].putValue.IsBool());
}

TEST_F(MemberCallsTest, IndexedPutsAndReferences) {
  object->members[u"Cells"] = Answer(Value(), {InvokeKind::kPut});
  // Parentheses and brackets in a target both become a kPut with the two indices as arguments.
  for (const char16_t* target : {u"OBJ.Cells(1, 2)", u"OBJ.Cells[1, 2]"}) {
    object->calls.clear();
    ASSERT_TRUE(Assign(target, Value::Number(5)).ok) << Utf16ToUtf8(target);
    const FakeObject::Call& c = object->calls.at(0);
    EXPECT_EQ(c.kind, InvokeKind::kPut);
    ASSERT_EQ(c.arguments.size(), 2u);
    EXPECT_EQ(c.arguments[1].value.IntegerValue(), 2);
    EXPECT_EQ(c.putValue.Type(), lang::vt::kI4);  // 5.0 goes as the integer 5
  }
  // An object goes by reference first; a plain assignment of an object that
  // the property refuses by value is tried by reference.
  auto* other = new FakeObject;
  const Value otherValue = Value::Object(other);
  // Parent accepts only kPutRef.
  object->members[u"Parent"] = Answer(Value(), {InvokeKind::kPutRef});
  object->calls.clear();
  ASSERT_TRUE(Assign(u"OBJ.Parent", otherValue).ok);
  // The plain put is refused and is followed by a put by reference. Both carry the same object
  // pointer.
  ASSERT_EQ(object->calls.size(), 2u);
  EXPECT_EQ(object->calls[0].kind, InvokeKind::kPut);
  EXPECT_EQ(object->calls[1].kind, InvokeKind::kPutRef);
  EXPECT_EQ(object->calls[1].putValue.ObjectPointer(), other);

  object->calls.clear();
  // Parent accepts only kPutRef, so succeeding with a single call means this indexed object
  // assignment went by reference at the first try.
  ASSERT_TRUE(Assign(u"OBJ.Parent[1]", otherValue).ok);
  EXPECT_EQ(object->calls.size(), 1u);

  // Nothing accepts it: the bare "COM_Error".
  object->calls.clear();
  const MemberOutcome failed = Assign(u"OBJ.Missing", Value::Number(1));
  EXPECT_FALSE(failed.ok);
  // Unlike a failed call, a failed assignment carries the bare prefix without the object's text.
  EXPECT_EQ(failed.message, u"COM_Error");
}

TEST_F(MemberCallsTest, CollectionsGiveTheirItems) {
  object->enumerable = true;
  object->items = {Value::Number(1), Value::String(u"b")};
  std::vector<Value> items;
  // The outcome's value is the number of items, here 2.
  const MemberOutcome r = EnumerateItems(objectValue, items);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value.IntegerValue(), 2);
  EXPECT_EQ(items.size(), 2u);
  object->enumerable = false;
  // A non-enumerable object and a non-object both fail. `items`, which held two values before, is
  // empty afterwards, so a failing enumeration leaves no items behind.
  EXPECT_FALSE(EnumerateItems(objectValue, items).ok);
  EXPECT_FALSE(EnumerateItems(Value::Number(3), items).ok);
  EXPECT_TRUE(items.empty());
}

}  // namespace
}  // namespace orba::com
