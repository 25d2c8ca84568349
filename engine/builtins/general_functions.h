// The general built-ins that are no text functions: SLEEP, GETTIME and
// RANDOM ("time and chance"), and EVAL, VARTYPE and SET8087CW
// ("evaluation"). The pieces worth testing on their own are declared here
// too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orba::builtins {

class BuiltinRegistry;

void RegisterTimeFunctions(BuiltinRegistry& registry);
void RegisterEvaluationFunctions(BuiltinRegistry& registry);

// ---- Dates -------------------------------------------------------------------
// An OLE date (days since 1899-12-30, the fraction being the time of day).
double EncodeOleDate(int year, int month, int day, int hour, int minute, int second, int millisecond);
// GETTIME's date text: "/", "-", ":" and blanks removed, then the digits by
// position (yyyymmdd, and hhnnss when there are 9 characters or more). No
// value when it is no valid date.
std::optional<double> ParseGetTimeDate(std::u16string_view text);
// GETTIME's result: seconds since 2000-01-01 00:00:00 (whole seconds).
double SecondsSince2000(double oleDate);

// ---- EVAL's text -----------------------------------------------------------------
// Steps before EVAL runs a text: ")." turns a call into an indexed form, a
// text wholly in double quotes is one string literal, and names are upper
// case outside quotes (member names keep theirs).
std::u16string PrepareEvalText(std::u16string_view text);

}  // namespace orba::builtins
