// What a built-in function sees: its arguments after the argument pass (the
// text, number and integer form of each, the first two values as they came
// from the evaluator), the caller's context, and the result it writes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/lang/expression_parser.h"
#include "engine/lang/frame.h"
#include "engine/lang/runtime_hooks.h"
#include "engine/lang/value.h"

namespace orba::lang {
class TUScript;
}

namespace orba::builtins {

inline constexpr int kMaxArguments = 36;

struct ArgumentFrame {
  int count = 0;
  // The text form of argument i; "" where none was given. Arguments a
  // built-in takes unevaluated (an array's name, ...) hold their source text.
  std::array<std::u16string, kMaxArguments + 1> texts;
  // The numeric form when the text is a number (strict rules), else 0.
  std::array<double, kMaxArguments + 1> numbers{};
  // The numeric form truncated toward zero, else 0.
  std::array<int64_t, kMaxArguments + 1> integers{};
  // Whether texts[i] is a number.
  std::array<bool, kMaxArguments + 1> isNumber{};
  // The first two arguments as evaluated (arrays, objects, Booleans and
  // dates keep their kind here).
  std::array<lang::Value, 2> values;
  // 0 on the main script, slot + 1 on a THREAD worker.
  int threadNumber = 0;

  bool Given(int i) const { return i < count; }
};

struct BuiltinCall {
  lang::TUScript& engine;
  lang::EvalContext& context;    // store, error path, the caller's frame
  const lang::CallSite& site;    // the call as written
  ArgumentFrame& args;
  lang::Value result = lang::Value::String(std::u16string());  // "" unless set
  bool failed = false;           // the call failed (its error was reported)

  // The special array a list-filling built-in (GETDIR, GETALLWIN, ...)
  // fills: inside a FOR-IN list its "_TMP" copy, which the loop then walks,
  // so that the visible array is left alone.
  std::u16string ListArray(std::u16string_view name) {
    if (!context.frame.forInList) return std::u16string(name);
    context.frame.forInListArray = std::u16string(name) + u"_TMP";
    return context.frame.forInListArray;
  }

  // Reports a run-time error through the error path (a TRY may take it).
  void Error(const std::u16string& message) {
    failed = true;
    context.hooks.ReportError(context.frame, message);
  }
};

using BuiltinFunction = void (*)(BuiltinCall& call);

}  // namespace orba::builtins
