// SLEEP, GETTIME and RANDOM.
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>

#include "engine/builtins/builtin_errors.h"
#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/general_functions.h"
#include "engine/common/message_language.h"
#include "engine/common/pump.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/data/frame.h"
#include "engine/platform/platform.h"
#include "engine/platform/screen.h"

namespace orba::builtins {
namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  // Flooring division for negative years, so each era covers 400 whole years.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  // Counts from March 1, which puts the leap day at the end of the year: March is 0 and February
  // is 11.
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 traced: year 1969, era 4, yoe 369, doy 306, doe 135080; 4×146097 + 135080 − 719468
  // = 0.
  return era * 146097 + doe - 719468;
}

// An OLE date is the number of days since 1899-12-30, so 1970-01-01 is OLE day 25569.
constexpr int64_t kOleEpoch = -25569;  // 1899-12-30 in days from 1970-01-01

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // `month` must be 1 to 12; ParseGetTimeDate checks the month before calling.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The digits of text[from, from + length) as a number; -1 when a character
// there is no digit or nothing is there.
int DigitsAt(std::u16string_view text, size_t from, size_t length) {
  // A start past the end gives -1; a shorter tail is read as far as it goes, so a single "7" read
  // with length 2 gives 7.
  if (from >= text.size()) return -1;
  const std::u16string_view part = text.substr(from, length);
  int value = 0;
  for (char16_t c : part) {
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c - u'0');
  }
  return value;
}

// ---- SLEEP ---------------------------------------------------------------------

void Sleep(BuiltinCall& call) {
  if (call.args.Count() > 1) {
    call.Error(Msg(u"SLEEP: 引数の数が多すぎます", u"SLEEP: Too many argument"));
    return;
  }
  const double seconds = call.args.Number(0);
  // NaN fails `seconds > 0`, so it is handled like 0 and negative values.
  if (seconds == 0 || !(seconds > 0)) {  // 0, negative or NaN: one round of messages
    PumpMessages(1);
    return;
  }
  // Whole milliseconds are kept: 1.2345 s gives 1234 ms.
  const double wanted = std::trunc(seconds * 1000);
  // Longer than a script could mean (about 24 days) is held there.
  const int64_t ms = wanted > 2147483647.0 ? int64_t{2147483647} : static_cast<int64_t>(wanted);
  const uint64_t start = platform::TickCountMs();
  // The part below 100 ms is slept first: for 1234 ms that is 34 ms, and the remaining 1200 ms go
  // in passes of at most 50 ms.
  if (ms % 100 > 0) platform::SleepMs(static_cast<int>(ms % 100));
  // Under 10 ms the remainder sleep already covers the time, so one message round ends the call.
  if (ms < 10) {
    PumpMessages(1);
    return;
  }
  // Short sleeps with message rounds between them, so the program's windows
  // stay responsive and a stop request ends the wait within one pass.
  const int64_t passes = 2 * (ms / 100);
  // Two passes per 100 ms (24 for 1234 ms) at 50 ms each; elapsed is measured from before the
  // remainder sleep, so the total stays close to `ms`.
  for (int64_t pass = 0; pass < passes; ++pass) {
    if (call.context.hooks.IsStopping()) break;
    const int64_t elapsed = static_cast<int64_t>(platform::TickCountMs() - start);
    if (elapsed >= ms) break;
    platform::SleepMs(static_cast<int>(std::min<int64_t>(50, ms - elapsed)));
    PumpMessages(1);
  }
}

// ---- GETTIME ---------------------------------------------------------------------

double OleNow() {
  const platform::LocalDateTime now = platform::LocalNow();
  return EncodeOleDate(now.year, now.month, now.day, now.hour, now.minute, now.second, now.millisecond);
}

void GetTime(BuiltinCall& call) {
  const double days = call.args.Number(0);
  // `days` is an offset in days added to the current time or to the given date.
  double time = OleNow() + days;
  const std::u16string& dateText = call.args.Text(1);
  if (call.args.Given(1) && !dateText.empty()) {
    // When the date does not parse and the error report returns true, the current time plus `days`
    // is used instead.
    if (const std::optional<double> date = ParseGetTimeDate(dateText)) {
      time = *date + days;
    } else if (!call.engine.ReportErrorAskAbort(call.context.frame, u"It is wrong date:" + dateText)) {
      call.failed = true;
      return;
    }
  }
  // The frame keeps the OLE date, while the script receives seconds since 2000.
  call.context.frame.timeStamp = time;
  call.result = lang::Value::Number(SecondsSince2000(time));
}

// ---- RANDOM ------------------------------------------------------------------------

class RandomSource : public BuiltinFamily {
 public:
  // Seeded from the clock once, when the engine's library is made.
  RandomSource()
      : generator_(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                   platform::TickCountMs()) {}

  // The lock serialises use of the one generator by callers on different script threads.
  double Fraction() {
    std::lock_guard lock(mutex_);
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator_);
  }
  int32_t Below(int32_t n) {
    std::lock_guard lock(mutex_);
    // `n` must be at least 1; Random only calls this with n > 0.
    return std::uniform_int_distribution<int32_t>(0, n - 1)(generator_);
  }

 private:
  std::mutex mutex_;
  std::mt19937_64 generator_;
};

void Random(BuiltinCall& call, RandomSource& source) {
  if (!call.args.Given(0)) {
    call.result = lang::Value::Number(source.Fraction());
    return;
  }
  const int64_t n = call.args.Integer(0);
  const double number = call.args.Number(0);
  // Numbers outside the int32 range raise a range-check error before conversion.
  if (number >= 2147483648.0 || number < -2147483648.0) throw BuiltinException(kRangeCheckError);
  // An `n` of 0 or below gives 0; RANDOM(6) gives 0 to 5.
  call.result = lang::Value::Int32(n <= 0 ? 0 : source.Below(static_cast<int32_t>(n)));
}

}  // namespace

double EncodeOleDate(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  const double dayNumber = static_cast<double>(DaysFromCivil(year, month, day) - kOleEpoch);
  // The time of day is a fraction of a day: 12:00 adds 0.5.
  const double msOfDay = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond;
  return dayNumber + msOfDay / 86400000.0;
}

std::optional<double> ParseGetTimeDate(std::u16string_view text) {
  std::u16string digits;
  for (char16_t c : text)
    if (c != u'/' && c != u'-' && c != u':' && c != u' ') digits.push_back(c);
  const int year = DigitsAt(digits, 0, 4);
  const int month = DigitsAt(digits, 4, 2);
  const int day = DigitsAt(digits, 6, 2);
  // At least 8 digits are needed; DigitsAt gives -1 for a non-digit, which fails these range
  // checks.
  if (digits.size() < 8 || year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return std::nullopt;
  int hour = 0, minute = 0, second = 0;
  // With 9 digits, only one hour digit is read, so a trailing "9" means 09; minutes and seconds
  // likewise take one digit when the text ends early.
  if (digits.size() >= 9) {
    // The time parts as far as the text goes.
    hour = DigitsAt(digits, 8, 2);
    minute = digits.size() > 10 ? DigitsAt(digits, 10, 2) : 0;
    second = digits.size() > 12 ? DigitsAt(digits, 12, 2) : 0;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
  }
  return EncodeOleDate(year, month, day, hour, minute, second, 0);
}

// Milliseconds are dropped, and dates before 2000-01-01 give negative seconds.
double SecondsSince2000(double oleDate) {
  const lang::DateParts p = lang::DecodeOleDate(oleDate);
  const int64_t days = DaysFromCivil(p.year, p.month, p.day) - DaysFromCivil(2000, 1, 1);
  return static_cast<double>(days) * 86400.0 + p.hour * 3600.0 + p.minute * 60.0 + p.second;
}

void RegisterTimeFunctions(BuiltinRegistry& registry) {
  registry.Register(BuiltinCode(u"SLEEP"), Sleep);
  registry.Register(BuiltinCode(u"GETTIME"), GetTime);
  // The registry owns the single RandomSource, and the lambda refers to it for every RANDOM call.
  RandomSource& source = registry.AddFamily(std::make_unique<RandomSource>());
  registry.Register(BuiltinCode(u"RANDOM"), [&source](BuiltinCall& call) { Random(call, source); });
}

}  // namespace orba::builtins
