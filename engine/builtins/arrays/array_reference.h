// The array argument of the array built-ins: a text that names a declared
// array (whole, or the sub-array picked by leading indices), or an
// expression whose value is an array (a whole one-dimensional array, one
// row of a two-dimensional one, or every element of it where allowed).
// Elements are read as a copy and written back in one step; a declared
// array of the global frame is read and written under the global lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/builtins/builtin_call.h"
#include "engine/lang/data/frame.h"
#include "engine/lang/data/value.h"

namespace orba::builtins {

struct ArrayReference {
  enum class Kind { Declared, Value, Scalar };
  Kind kind = Kind::Declared;

  // Declared: the variable and the leading indices that pick the run.
  lang::THensuFmt* frame = nullptr;
  int slot = -1;
  std::vector<int64_t> leading;

  // Value: the array value as read, the row picked in a two-dimensional
  // one (none: every element), and the name to assign it back to ("" when
  // the text is no variable, e.g. a call).
  lang::Value value;
  bool hasRow = false;
  int64_t row = 0;
  std::u16string assignTo;
};

enum class Resolved {
  Ok,
  Unusable,  // the text is no usable array: the caller reports its message
  Failed,    // evaluating the text failed and has been reported
};

struct ResolveOptions {
  // A two-dimensional array value without a row stands for all elements.
  bool wholeTwoDimensional = false;
  // Any other value stands for itself as one element (Kind::Scalar).
  bool scalarAllowed = false;
};

Resolved ResolveArrayReference(BuiltinCall& call, std::u16string_view text, ArrayReference& reference,
                               ResolveOptions options = {});

// The elements the reference stands for, in order. False when a declared
// run no longer fits its array (another thread resized it).
bool ReadElements(BuiltinCall& call, const ArrayReference& reference, std::vector<lang::Value>& elements);

// The values of a hash table named by `text` (a local one first, then a
// global one), in key order. False when the text names none.
bool HashTableValues(BuiltinCall& call, const std::u16string& text, std::vector<lang::Value>& values);

// Writes `elements` (as many as the reference holds, or fewer) back: into
// the declared run, or into the array value, which is then assigned back.
// `grow` lets an array value or a whole one-dimensional declared array
// take more elements than it had. False when nothing could be written.
bool WriteElements(BuiltinCall& call, const ArrayReference& reference, const std::vector<lang::Value>& elements,
                   bool grow = false);

// Whether WriteElements(grow = true) can lengthen the reference: a whole
// one-dimensional declared array or one-dimensional array value.
bool CanGrow(BuiltinCall& call, const ArrayReference& reference);

// The source text of argument i as written (array names arrive unevaluated).
const std::u16string& ArgumentSource(const BuiltinCall& call, int i);

// "配列指定外です: <text>" / "Array unspecified: <text>".
std::u16string ArrayUnspecifiedMessage(std::u16string_view text);

// An integer result: a 32-bit integer when it fits, else a number.
lang::Value IntegerValue(int64_t value);

}  // namespace orba::builtins
