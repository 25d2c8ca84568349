// Events of our out-of-process server routed to handlers: the interface
// and event found through the type information, arguments in declaration
// order (the server's order for an Excel or Word object), VAR arguments
// changed by the handler, events fired later arriving while the thread
// pumps messages, one connection per object and interface, disconnection.
#include <gtest/gtest.h>

#include <windows.h>

#include "com_test_support.h"
#include "engine/com/win32/event_sinks.h"

namespace orba::com {
namespace {

using lang::Value;

struct Delivered {
  std::u16string context, function;
  std::vector<Value> parameters;
  int32_t id;
};

class RecordingRunner : public EventHandlerRunner {
 public:
  void RunEventHandler(const std::u16string& context, const std::u16string& function, std::vector<Value>& parameters,
                       int32_t id) override {
    calls.push_back({context, function, parameters, id});
    // A handler of Ping doubles the count it was given (EVENT_PRM[1]).
    if (function == u"ONPING" && parameters.size() == 2 && parameters[1].IsNumeric())
      parameters[1] = Value::Number(2 * static_cast<double>(parameters[1].IntegerValue()));
  }
  std::vector<Delivered> calls;
};

class COMEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    registry = std::make_shared<ObjectRegistry>();
    server = CreateObject(L"OrbaTest.Server", registry);
  }
  void TearDown() override {
    sinks.Disconnect(nullptr);
    registry->ReleaseAll();
  }
  Value Call(const Value& object, std::u16string_view member, std::vector<MemberArgument> arguments,
             const Value* put = nullptr) {
    Value result;
    const InvokeOutcome outcome = AsAutomationObject(object)->Invoke(
        member, put ? InvokeKind::kPut : InvokeKind::kMethodOrGet, arguments, put, result);
    EXPECT_TRUE(outcome.ok) << std::string(member.begin(), member.end());
    return result;
  }
  EventSinks::Result Connect(const Value& source, std::u16string_view iface, std::u16string_view event,
                             const std::u16string& function) {
    std::u16string error;
    return sinks.Connect(source, iface, event, function, u"", error);
  }

  RecordingRunner runner;
  EventSinks sinks{runner};
  std::shared_ptr<ObjectRegistry> registry;
  Value server;
};

TEST_F(COMEvents, EventsReachTheirHandlersWithVarArgumentsBack) {
  ASSERT_EQ(Connect(server, u"DTestEvents", u"ping", u"OnPing"), EventSinks::Result::kConnected);
  ASSERT_EQ(Connect(server, u"dtestevents", u"Done", u"OnDone"), EventSinks::Result::kConnected);
  EXPECT_EQ(sinks.ConnectedCount(), 1u);  // one connection for both events
  EXPECT_EQ(Call(server, u"Sinks", {}).IntegerValue(), 1);

  const Value after = Call(server, u"FireEvent", {Arg(Value::String(u"hello")), Arg(Value::Int32(5))});
  EXPECT_EQ(after.IntegerValue(), 10);  // the handler doubled the VAR count
  ASSERT_EQ(runner.calls.size(), 2u);
  EXPECT_EQ(runner.calls[0].function, u"ONPING");
  EXPECT_EQ(runner.calls[0].id, 1);
  ASSERT_EQ(runner.calls[0].parameters.size(), 2u);
  EXPECT_EQ(runner.calls[0].parameters[0].StringText(), u"hello");  // declaration order
  EXPECT_EQ(runner.calls[0].parameters[1].IntegerValue(), 5);
  EXPECT_EQ(runner.calls[1].function, u"ONDONE");

  // Routing an event again replaces its handler, on the same connection.
  ASSERT_EQ(Connect(server, u"DTestEvents", u"Done", u"Other"), EventSinks::Result::kConnected);
  EXPECT_EQ(Call(server, u"Sinks", {}).IntegerValue(), 1);
  runner.calls.clear();
  Call(server, u"FireEvent", {Arg(Value::String(u"x")), Arg(Value::Int32(1))});
  ASSERT_EQ(runner.calls.size(), 2u);
  EXPECT_EQ(runner.calls[1].function, u"OTHER");

  sinks.Disconnect(&server);
  EXPECT_EQ(sinks.ConnectedCount(), 0u);
  EXPECT_EQ(Call(server, u"Sinks", {}).IntegerValue(), 0);
}

TEST_F(COMEvents, EventsFiredLaterArriveWhileTheThreadPumps) {
  ASSERT_EQ(Connect(server, u"DTestEvents", u"Ping", u"OnLater"), EventSinks::Result::kConnected);
  Call(server, u"FireLater", {Arg(Value::Int32(50)), Arg(Value::String(u"later"))});
  EXPECT_TRUE(runner.calls.empty());  // nothing before the thread pumps
  const DWORD start = GetTickCount();
  while (runner.calls.empty() && GetTickCount() - start < 20000) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  ASSERT_EQ(runner.calls.size(), 1u);
  EXPECT_EQ(runner.calls[0].parameters.at(0).StringText(), u"later");
}

TEST_F(COMEvents, ExcelAndWordObjectsKeepTheServersOrder) {
  // The server is its own Parent; its name makes it an Excel application.
  const Value name = Value::String(u"Microsoft Excel");
  Call(server, u"Name", {}, &name);
  ASSERT_EQ(Connect(server, u"DTestEvents", u"Ping", u"OnPing"), EventSinks::Result::kConnected);
  Call(server, u"FireEvent", {Arg(Value::String(u"a")), Arg(Value::Int32(3))});
  ASSERT_EQ(runner.calls.size(), 1u);
  EXPECT_EQ(runner.calls[0].parameters.at(0).IntegerValue(), 3);  // last argument first
  EXPECT_EQ(runner.calls[0].parameters.at(1).StringText(), u"a");
}

TEST_F(COMEvents, ObjectsWithoutThoseEventsAreRefused) {
  EXPECT_EQ(Connect(server, u"DTestEvents", u"NoSuchEvent", u"F"), EventSinks::Result::kEventNotFound);
  EXPECT_EQ(Connect(server, u"NoInterface", u"Ping", u"F"), EventSinks::Result::kEventNotFound);
  const Value items = Call(server, u"Items", {});  // no type information at all
  EXPECT_EQ(Connect(items, u"DTestEvents", u"Ping", u"F"), EventSinks::Result::kEventNotFound);
  const Value dictionary = CreateObject(L"Scripting.Dictionary", registry);
  EXPECT_EQ(Connect(dictionary, u"IDictionary", u"Add", u"F"), EventSinks::Result::kEventNotFound);
  EXPECT_EQ(Connect(Value::Number(1), u"DTestEvents", u"Ping", u"F"), EventSinks::Result::kEventNotFound);
  EXPECT_EQ(sinks.ConnectedCount(), 0u);
}

}  // namespace
}  // namespace orba::com
