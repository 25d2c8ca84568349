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

// A built-in reads its arguments only through these accessors, so that how
// the dispatcher prepares them can change without touching the families.
class ArgumentFrame {
 public:
  // How many arguments the call gave ("F(a,)" gives one, "F(a,,)" two).
  int Count() const { return count_; }
  bool Given(int i) const { return i < count_; }
  // The text form of argument i; "" where none was given. Arguments a
  // built-in takes unevaluated (an array's name, ...) hold their source text.
  const std::u16string& Text(int i) const { return texts_[Index(i)]; }
  // The numeric form when the text is a number (strict rules), else 0.
  double Number(int i) const { return numbers_[Index(i)]; }
  // The numeric form truncated toward zero, else 0.
  int64_t Integer(int i) const { return integers_[Index(i)]; }
  // Whether Text(i) is a number.
  bool IsNumber(int i) const { return isNumber_[Index(i)]; }
  // The argument as evaluated (arrays, objects, Booleans and dates keep
  // their kind here); EMPTY where none was given or it was unevaluated.
  const lang::Value& ValueAt(int i) const { return values_[Index(i)]; }
  // 0 on the main script, slot + 1 on a THREAD worker.
  int ThreadNumber() const { return threadNumber_; }

 private:
  friend class BuiltinRegistry;
  static size_t Index(int i) { return i < 0 || i > kMaxArguments ? kMaxArguments : static_cast<size_t>(i); }

  int count_ = 0;
  int threadNumber_ = 0;
  std::array<std::u16string, kMaxArguments + 1> texts_;
  std::array<double, kMaxArguments + 1> numbers_{};
  std::array<int64_t, kMaxArguments + 1> integers_{};
  std::array<bool, kMaxArguments + 1> isNumber_{};
  std::array<lang::Value, kMaxArguments + 1> values_;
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
