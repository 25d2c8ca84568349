// Expression text -> compiled form.
//
// An expression is scanned and parsed once into a small tree; evaluation
// (expression_eval.h) walks the tree as often as the statement runs. The
// tree keeps everything the language can observe: operands in source order
// (so calls happen in the order the text gives), malformed parts in place
// (an evaluation still makes the calls before them, then fails), names as
// written (lookups happen when run, in the order of the variable store), and
// the index expressions and call arguments, each compiled once as an
// expression of its own.
//
// Compiled expressions are immutable and may be shared between script
// threads; the per-name caches inside are atomics that are validated on use.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lang/data/value.h"

namespace orba::lang {

struct ExpressionProgram;

// Nesting deeper than this (parentheses, calls, indices, all counted
// together) is refused with kMessageTooDeep instead of risking the stack.
inline constexpr int kMaxExpressionDepth = 200;

// A compiled expression. Cheap to copy (shared, immutable).
class CompiledExpression {
 public:
  CompiledExpression() = default;
  explicit CompiledExpression(std::shared_ptr<const ExpressionProgram> program)
      : program_(std::move(program)) {}

  const ExpressionProgram* Program() const { return program_.get(); }
  bool IsCompiled() const { return program_ != nullptr; }
  // The text it was compiled from.
  const std::u16string& Text() const;

 private:
  std::shared_ptr<const ExpressionProgram> program_;
};

// Names the read handles itself, recognised once when compiled.
enum class FixedName : uint8_t {
  None, True, False, Null, Nothing, Empty, TryErrMsg, TryErrLine, ComErrFlg, ImgX, ImgY,
  TimeYY, TimeMM, TimeDD, TimeHH, TimeNN, TimeSS, TimeZZ, TimeWW,
  TimeYY4, TimeYY2, TimeMM2, TimeDD2, TimeHH2, TimeNN2, TimeSS2, TimeZZ2,
};

// A name as it stands in an expression or as an assignment target:
// "X", "A[1][2]", "H[K, HASH_KEY]", "M.X", ".X", "THIS.X".
struct NameRef {
  std::u16string text;       // the whole access as written (for messages)
  std::u16string name;       // the text before the first "["
  std::u16string upperName;  // `name` in upper case
  bool hasIndices = false;   // the text ends with "]"
  std::vector<CompiledExpression> indices;  // "][" and "," both separate indices
  // Set when the index list cannot be used (more than 16 indices): the
  // access reports this text ("hjgnbukai:...") and fails.
  std::u16string indexError;
  FixedName fixed = FixedName::None;
  bool hasDot = false;       // `name` holds "." (module qualification applies)

  // Caches of the variable store (see variable_store.cpp); validated on use.
  mutable std::atomic<uint64_t> notLocalKey{0};  // frame layout in which `name` is no local
  mutable std::atomic<uint64_t> localSlot{0};    // frame serial << 24 | slot found there
  mutable std::atomic<uint64_t> globalKey{0};    // store generation << 32 | what was found
  mutable std::atomic<uint64_t> hashSlot{0};     // frame serial << 24 | hash table found there
};

struct CallArgument {
  std::u16string text;  // trimmed, as written
  CompiledExpression expression;
};

// A call token "NAME(args)".
struct CallSite {
  std::u16string text;          // the whole token
  std::u16string name;          // before the first "(", trimmed
  std::u16string argumentText;  // between the outer parentheses
  // The argument text split at "," outside quotes, parentheses and
  // brackets (none for an empty argument text).
  std::vector<CallArgument> arguments;
};

// An assignment target (or any variable access given as text).
class CompiledPlace {
 public:
  CompiledPlace() = default;
  explicit CompiledPlace(std::shared_ptr<const NameRef> name) : name_(std::move(name)) {}
  const NameRef& Name() const { return *name_; }
  bool IsCompiled() const { return name_ != nullptr; }

 private:
  std::shared_ptr<const NameRef> name_;
};

CompiledExpression CompileExpression(std::u16string_view text);
// The text, trimmed, as a variable access.
CompiledPlace CompilePlace(std::u16string_view text);
// Whether an argument text names a place a VAR parameter can write back to:
// a variable, an array element or a hash entry (not an expression).
bool IsPlaceText(std::u16string_view text);

// Splits at "," outside double quotes, parentheses and brackets; parts are
// trimmed. An empty (or blank) text gives no parts.
std::vector<std::u16string> SplitTopLevelList(std::u16string_view text);
// Splits the inside of an index list "NAME[...]": "][" and "," outside
// quotes, parentheses and inner brackets separate indices; parts are
// trimmed; an empty list still gives one (empty) index.
std::vector<std::u16string> SplitIndexList(std::u16string_view inner);
// Position of the first `c` outside double quotes, parentheses and
// brackets, or npos.
size_t FindTopLevel(std::u16string_view text, char16_t c);

}  // namespace orba::lang
