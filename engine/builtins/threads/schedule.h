// The schedule's wake-up, apart from the timer: which of the debugger's
// schedule entries count, and the next minute at which one is due.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace orba::builtins {

// Entries that are empty, markers ("起動時", "STARTS", "済み") or hold
// "win:" do not count.
bool ScheduleEntryCounts(std::u16string_view entry);

// The first minute at which `dueAt` (asked with OLE dates of whole
// minutes) holds: from the minute that begins after now + 1 minute 59
// seconds, at most 366 days ahead. `now` is an OLE date (local time).
std::optional<double> NextDueMinute(double now, const std::function<bool(double)>& dueAt);

}  // namespace orba::builtins
