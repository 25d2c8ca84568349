/*
 * Decides which schedule entries count and finds the next due minute by stepping minute by minute
 * through OLE dates, asking a caller-supplied predicate.
 */
#include "engine/builtins/threads/schedule.h"

#include <cmath>

namespace orba::builtins {
namespace {

constexpr double kMinutesPerDay = 1440.0;
constexpr double kLeadSeconds = 119.0;  // 1 minute 59 seconds
constexpr long long kSearchMinutes = 366LL * 1440;

}  // namespace

bool ScheduleEntryCounts(std::u16string_view entry) {
  // Marker entries and empty entries never count.
  if (entry.empty() || entry == u"起動時" || entry == u"STARTS" || entry == u"済み") return false;
  return entry.find(u"win:") == std::u16string_view::npos;
}

std::optional<double> NextDueMinute(double now, const std::function<bool(double)>& dueAt) {
  // Whole minutes as integers, so that 366 days of steps add no error.
  const double earliest = now + kLeadSeconds / 86400.0;
  // The minute after the one holding now + 119 s: if that lands at 10:05:30 or exactly at
  // 10:05:00, the first minute asked is 10:06. The 1e-9 keeps a product just below a whole number
  // from flooring one minute short.
  const long long first = static_cast<long long>(std::floor(earliest * kMinutesPerDay + 1e-9)) + 1;
  // At most 366 × 1440 = 527040 calls to `dueAt`.
  for (long long m = first; m < first + kSearchMinutes; ++m) {
    const double minute = static_cast<double>(m) / kMinutesPerDay;
    if (dueAt(minute)) return minute;
  }
  return std::nullopt;
}

}  // namespace orba::builtins
