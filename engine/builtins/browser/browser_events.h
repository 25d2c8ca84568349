// OLEEVENT on the browser object: the events of the old browser's
// automation (the interface "DWebBrowserEvents2", its event names and
// numbers, its arguments in declaration order) routed to script functions.
// The browser layer records what its pages do; the main script thread
// delivers it whenever it processes its messages (statement pauses, SLEEP,
// the waits), the way COM events arrive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lang/data/value.h"

namespace orba::builtins {

// Runs a handler: its module context, name, EVENT_PRM (read back after the
// call) and EVENT_ID.
using BrowserEventRunner = std::function<void(const std::u16string& context, const std::u16string& function,
                                              std::vector<lang::Value>& parameters, int32_t eventId)>;

// Whether `value` is a browser of our own (its events come this way).
bool IsBrowserEventSource(const lang::Value& value);

// Routes `event` of `interfaceName` (a name, or the interface's GUID in
// braces) of `source` to `function` in `context`, replacing the handler of
// an event already routed. False when the interface has no such event.
bool RouteBrowserEvent(const lang::Value& source, std::u16string_view interfaceName, std::u16string_view event,
                       const std::u16string& function, const std::u16string& context, BrowserEventRunner runner);

// Ends the routes of `source`, or of every browser when null.
void DisconnectBrowserEvents(const lang::Value* source);

// Runs the handlers of what the routed browsers did since the last time.
// Called on the thread that routed them (its message rounds call it).
void DeliverBrowserEvents();

}  // namespace orba::builtins
