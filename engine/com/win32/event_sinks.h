// COM events routed to script functions (OLEEVENT). The event interface of
// an object is found through its type information: among the classes of
// the object's type library, the first source interface of that name names
// the interface and, among its functions, the event's DISPID. A sink (an
// IDispatch of ours) is connected to the object's connection point for that
// interface; one sink serves every event of one object and interface.
//
// A sink runs on the thread that connected it, the main script thread:
// events from another process arrive while that thread pumps messages
// (statement hooks, SLEEP, waits). Each event calls its handler through the
// runner with the event's arguments in declaration order (the order the
// server sends them for Excel and Word objects); by-reference arguments of
// the numeric, Boolean and object kinds get the handler's changes back.
//
// The table keeps one slot per connection, reused once freed; the end of a
// run disconnects all.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/lang/data/value.h"

namespace orba::com {

// Runs a script function for an event: `parameters` in order, changed in
// place by the handler (EVENT_PRM is read back).
class EventHandlerRunner {
 public:
  virtual ~EventHandlerRunner() = default;
  virtual void RunEventHandler(const std::u16string& context, const std::u16string& function,
                               std::vector<lang::Value>& parameters, int32_t eventId) = 0;
};

class EventSink;

class EventSinks {
 public:
  enum class Result {
    kConnected,      // connected, or routed on an existing connection
    kEventNotFound,  // no such interface or event in the type information
    kFailed,         // the object refused the connection
  };

  explicit EventSinks(EventHandlerRunner& runner) : runner_(runner) {}
  ~EventSinks();
  EventSinks(const EventSinks&) = delete;
  EventSinks& operator=(const EventSinks&) = delete;

  // Routes `event` of `interfaceName` (a name, or the interface's GUID in
  // braces) of `source` to `function`, looked up in `context`.
  Result Connect(const lang::Value& source, std::u16string_view interfaceName, std::u16string_view event,
                 const std::u16string& function, const std::u16string& context, std::u16string& error);
  // Releases the connections of `source`, or of every object when null.
  void Disconnect(const lang::Value* source);
  size_t ConnectedCount();

 private:
  friend class EventSink;
  struct Route {
    DISPID id;
    std::u16string function;  // upper case
    std::u16string context;
  };
  struct Slot {
    lang::Value source;
    uintptr_t identity = 0;
    IID iid{};
    DWORD cookie = 0;
    bool office = false;
    std::vector<Route> routes;
    EventSink* sink = nullptr;  // null: the slot is free
  };

  // Called by a sink on an event.
  HRESULT Deliver(size_t slot, DISPID id, DISPPARAMS* params);
  void Release(Slot& slot);

  EventHandlerRunner& runner_;
  std::recursive_mutex lock_;
  std::vector<Slot> slots_;
};

}  // namespace orba::com
