// What a built-in function sees: its arguments after the argument pass (the
// text, number and integer form of each, the first two values as they came
// from the evaluator), the caller's context, and the result it writes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/lang/compile/expression_parser.h"
#include "engine/lang/data/frame.h"
#include "engine/lang/run/runtime_hooks.h"
#include "engine/lang/data/value.h"

namespace orba::lang {
class TUScript;
}

namespace orba::builtins {

inline constexpr int kMaxArguments = 36;

// A built-in reads its arguments only through these accessors, so that how
// the dispatcher prepares them can change without touching the families.
// The forms are made when first asked for: a number argument travels as its
// value, and its text is written only for a built-in that reads it.
class ArgumentFrame {
 public:
  // How many arguments the call gave ("F(a,)" gives one, "F(a,,)" two).
  int Count() const { return count_; }
  bool Given(int i) const { return i >= 0 && i < count_; }
  // The text form of argument i; "" where none was given. Arguments a
  // built-in takes as written (an array's name, ...) hold their source text.
  const std::u16string& Text(int i) const;
  // The numeric form when the text is a number (strict rules), else 0.
  double Number(int i) const { return Numeric(i).number; }
  // The numeric form truncated toward zero, else 0.
  int64_t Integer(int i) const { return Numeric(i).integer; }
  // Whether Text(i) is a number.
  bool IsNumber(int i) const { return Numeric(i).isNumber; }
  // The argument as evaluated (arrays, objects, Booleans and dates keep
  // their kind here); EMPTY where none was given or it was passed as written.
  const lang::Value& ValueAt(int i) const;
  // 0 on the main script, slot + 1 on a THREAD worker.
  int ThreadNumber() const { return threadNumber_; }

 private:
  friend class BuiltinRegistry;

  struct Entry {
    lang::Value value;
    std::u16string text;  // the text form once made (or the source text)
    double number = 0;
    int64_t integer = 0;
    bool isNumber = false;
    bool textKnown = false;
    bool numberKnown = false;
  };
  static constexpr int kInline = 4;

  Entry& Add();
  Entry* At(int i) const;
  const Entry& Numeric(int i) const;

  int count_ = 0;
  int threadNumber_ = 0;
  mutable std::array<Entry, kInline> inline_;
  mutable std::vector<Entry> more_;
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
