// The IDispatch layer against our own out-of-process server (registered by
// the test set-up): arguments arrive in their places with their kinds
// (named, skipped, VAR), every variant kind comes back, exceptions carry
// the server's text, and a server that dies is a failure, not a crash.
#include <gtest/gtest.h>

#include <windows.h>

#include "com_test_support.h"
#include "engine/com/win32/variant_convert.h"

namespace orba::com {
namespace {

using lang::Value;
namespace vt = lang::vt;

class COMTestServer : public ::testing::Test {
 protected:
  void SetUp() override {
    registry = std::make_shared<ObjectRegistry>();
    server = CreateObject(L"OrbaTest.Server", registry);
  }
  void TearDown() override { registry->ReleaseAll(); }

  // Calls a member; the result's text form, or "FAILED: <text>".
  std::u16string Text(std::u16string_view member, std::vector<MemberArgument> arguments,
                      InvokeKind kind = InvokeKind::kMethodOrGet) {
    Value result;
    const InvokeOutcome outcome = AsAutomationObject(server)->Invoke(member, kind, arguments, nullptr, result);
    if (!outcome.ok) return u"FAILED: " + outcome.error;
    return lang::ValueToText(result);
  }
  static MemberArgument Skipped() { return MemberArgument{Value(), {}, false, true}; }

  std::shared_ptr<ObjectRegistry> registry;
  Value server;
};

TEST_F(COMTestServer, ArgumentsArriveInTheirPlaces) {
  // Positional, skipped in the middle, named out of order.
  EXPECT_EQ(Text(u"Describe", {Arg(Value::Int32(2)), Skipped(), Arg(Value::String(u"x"), u"D"),
                               Arg(Value::Number(2.5), u"c")}),
            u"A=3:2;B=missing;C=5:2.5;D=8:x");
  // An empty text is an empty string; TRUE of the language a true Boolean.
  EXPECT_EQ(Text(u"Describe", {Arg(Value::String(u"")), Arg(Value::Boolean(true))}),
            u"A=8:;B=11:True;C=missing;D=missing");
  // A name the method does not have.
  EXPECT_NE(Text(u"Describe", {Arg(Value::Int32(1), u"Nope")}).find(u"FAILED"), std::u16string::npos);
  std::vector<MemberArgument> sixteen(16, Arg(Value::Int32(1)));
  EXPECT_EQ(Text(u"CountArguments", sixteen), u"16");
}

TEST_F(COMTestServer, VarArgumentsComeBack) {
  std::vector<MemberArgument> n{MemberArgument{Value::Number(41), {}, true}};
  Value result;
  ASSERT_TRUE(AsAutomationObject(server)->Invoke(u"Increment", InvokeKind::kMethod, n, nullptr, result).ok);
  EXPECT_EQ(n[0].value.Type(), vt::kI4);
  EXPECT_EQ(n[0].value.IntegerValue(), 42);

  std::vector<MemberArgument> pair{MemberArgument{Value::String(u"a"), {}, true},
                                   MemberArgument{Value::Int32(7), {}, true}};
  ASSERT_TRUE(AsAutomationObject(server)->Invoke(u"Swap", InvokeKind::kMethod, pair, nullptr, result).ok);
  EXPECT_EQ(pair[0].value.IntegerValue(), 7);
  EXPECT_EQ(pair[1].value.StringText(), u"a");
}

TEST_F(COMTestServer, EveryKindComesBack) {
  const struct {
    int kind;
    uint16_t type;
    const char16_t* text;
  } cases[] = {
      {0, vt::kEmpty, u""}, {1, vt::kNull, u"NULL"}, {2, vt::kI2, u"-2"}, {3, vt::kI4, u"-3"}, {4, vt::kR4, u"0.5"},
      {5, vt::kR8, u"1.25"}, {6, vt::kCurrency, u"1.5"}, {7, vt::kDate, u"2024/01/02 12:00:00"},
      {8, vt::kBStr, u"text"}, {10, vt::kError, u"ERROR"}, {11, vt::kBool, u"True"}, {14, vt::kR8, u"2.5"},
      {16, vt::kI1, u"-16"}, {17, vt::kUI1, u"17"}, {18, vt::kUI2, u"18"}, {19, vt::kUI4, u"19"}, {20, vt::kI8, u"-20"},
      {21, vt::kUI8, u"21"}, {22, vt::kInt, u"-22"}, {23, vt::kUInt, u"23"},
  };
  for (const auto& c : cases) {
    Value result;
    std::vector<MemberArgument> kind{Arg(Value::Int32(c.kind))};
    ASSERT_TRUE(AsAutomationObject(server)->Invoke(u"Make", InvokeKind::kMethodOrGet, kind, nullptr, result).ok);
    EXPECT_EQ(result.Type(), c.type) << c.kind;
    EXPECT_EQ(lang::ValueToText(result), c.text) << c.kind;
  }
  // Objects: the server itself, as IDispatch and as IUnknown.
  for (int kind : {9, 13}) {
    Value result;
    std::vector<MemberArgument> k{Arg(Value::Int32(kind))};
    ASSERT_TRUE(AsAutomationObject(server)->Invoke(u"Make", InvokeKind::kMethodOrGet, k, nullptr, result).ok);
    EXPECT_EQ(result.Type(), kind);
    EXPECT_EQ(AsAutomationObject(result)->Identity(), AsAutomationObject(server)->Identity());
  }
  // A 2 x 3 array from (1, 0): element (r, c) is 10 r + c.
  Value array;
  std::vector<MemberArgument> k{Arg(Value::Int32(8204))};
  ASSERT_TRUE(AsAutomationObject(server)->Invoke(u"Make", InvokeKind::kMethodOrGet, k, nullptr, array).ok);
  ASSERT_EQ(array.ArrayDimensions(), 2u);
  EXPECT_EQ(array.ArrayBounds()[0].low, 1);
  const int64_t at[] = {2, 1};
  EXPECT_EQ(array.ArrayElement(at)->IntegerValue(), 21);
}

TEST_F(COMTestServer, ScriptArraysArriveAsSafeArrays) {
  Value grid = Value::Array({{0, 2}, {0, 3}});
  for (int64_t r = 0; r < 2; ++r)
    for (int64_t c = 0; c < 3; ++c) {
      const int64_t at[] = {r, c};
      *grid.MutableArrayElement(at) = Value::Int32(static_cast<int32_t>(10 * r + c));
    }
  // Storage order of a safe array: the first index varies fastest.
  EXPECT_EQ(Text(u"ArrayInfo", {Arg(grid)}), u"vt=12;dims=2;0..1,0..2;3:0,3:10,3:1,3:11,3:2,3:12");
}

TEST_F(COMTestServer, FailuresCarryTheServersText) {
  EXPECT_EQ(Text(u"Fail", {Arg(Value::String(u"it broke"))}), u"FAILED: it broke");
}

// A server of its own, found in the running object table: it dies in the
// middle of a call, and its object is used after.
TEST_F(COMTestServer, AServerThatDiesIsAFailureNotACrash) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" ORBA_TEST_SERVER "\" /active dying";
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(L"OrbaTest.Server", &clsid), S_OK);
  Value dying;
  for (int attempt = 0; attempt < 400 && dying.IsEmpty(); ++attempt) {
    IUnknown* unknown = nullptr;
    if (SUCCEEDED(GetActiveObject(clsid, nullptr, &unknown))) {
      Value candidate = DispatchObject::Wrap(unknown, lang::vt::kUnknown, registry);
      unknown->Release();
      Value pid;
      if (AsAutomationObject(candidate)->Invoke(u"ProcessId", InvokeKind::kMethodOrGet, {}, nullptr, pid).ok &&
          static_cast<DWORD>(pid.IntegerValue()) == process.dwProcessId)
        dying = candidate;
    }
    if (dying.IsEmpty()) Sleep(50);
  }
  ASSERT_FALSE(dying.IsEmpty()) << "the server did not appear in the running object table";
  Value result;
  EXPECT_FALSE(AsAutomationObject(dying)->Invoke(u"Die", InvokeKind::kMethodOrGet, {}, nullptr, result).ok);
  EXPECT_FALSE(AsAutomationObject(dying)->Invoke(u"Name", InvokeKind::kMethodOrGet, {}, nullptr, result).ok);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
}

}  // namespace
}  // namespace orba::com
