// The places where values live and how names reach them: the global frame
// (PUBLIC variables, module variables "MODULE.NAME", global hash tables), the
// CONST and TEXTBLOCK tables, the DEF_DLL names kept for clash checks, the
// module list, and the lookup rules that read and write a name with or
// without indices in the current frame or among the globals.
//
// Script threads share this store. Every access to a global variable or a
// global hash table holds the global lock for the duration of the element
// access; errors are reported after the lock is released.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lang/compile/declarations.h"
#include "engine/lang/compile/expression_parser.h"
#include "engine/lang/data/frame.h"
#include "engine/lang/data/hashed_str_list.h"
#include "engine/lang/run/runtime_hooks.h"
#include "engine/lang/data/value.h"

namespace orba::lang {

// Upper limit of the elements of one declared array (DIM, PUBLIC): larger
// declarations are refused with the index message instead of exhausting
// memory.
inline constexpr int64_t kMaxArrayElements = int64_t{1} << 26;

// Frame serials below this are cached in compiled names (40 bits, with the
// slot in the other 24 of one atomic word); later frames look names up.
inline constexpr uint64_t kCachedSerialLimit = uint64_t{1} << 40;

struct PutOptions {
  // DIM / PUBLIC value lists: the single index is the flat position.
  bool initialiser = false;
  // Probe only: nothing is declared, nothing is reported.
  bool silent = false;
};

// A declared array (or scalar) handed to a built-in by name.
struct ArrayArgument {
  THensuFmt* frame = nullptr;  // the current frame or the global frame
  int slot = -1;
  bool Found() const { return frame != nullptr; }
};

class VariableStore {
 public:
  VariableStore();
  VariableStore(const VariableStore&) = delete;
  VariableStore& operator=(const VariableStore&) = delete;

  // ---- Run life cycle ----------------------------------------------------------
  // Empties the CONST, TEXTBLOCK and DEF_DLL tables, the module list, the
  // global variables and hash tables and their private flags.
  void ResetForRun();

  THensuFmt& Globals() { return globals_; }
  const THensuFmt& Globals() const { return globals_; }
  // The one lock for global variables and global hash tables.
  std::recursive_mutex& GlobalLock() const { return globalLock_; }
  // Changes whenever a global name (variable, hash table, constant,
  // TEXTBLOCK) is declared or the store is reset.
  uint32_t Generation() const { return generation_.load(std::memory_order_acquire); }

  // ---- Tables ------------------------------------------------------------------
  int FindConstant(std::u16string_view name) const { return constantNames_.PositionOf(name); }
  const Value& ConstantValue(int index) const { return constantValues_[static_cast<size_t>(index)]; }
  const TUHashedStrList& ConstantNames() const { return constantNames_; }
  int FindTextblock(std::u16string_view name) const { return textblockNames_.PositionOf(name); }
  const std::u16string& TextblockText(int index) const { return textblockTexts_[static_cast<size_t>(index)]; }
  const TUHashedStrList& TextblockNames() const { return textblockNames_; }
  // Sets the text of a declared TEXTBLOCK (when ENDTEXTBLOCK is met).
  void SetTextblockText(std::u16string_view name, std::u16string text);
  TUHashedStrList& DllNames() { return dllNames_; }
  // MODULE and CLASS names (filled by the definitions pass).
  TUHashedStrList& Modules() { return modules_; }
  const TUHashedStrList& Modules() const { return modules_; }
  // Declared with DIM in a module body: private to the module.
  bool IsGlobalPrivate(int slot) const;
  bool IsGlobalHashPrivate(int number) const;

  // ---- Declarations ---------------------------------------------------------------
  // Compiled declarations (declarations.h) are checked, evaluated and stored
  // here; errors come back as their text ("" on success) or are reported.
  // PUBLIC (and module-level DIM): stored in the global frame.
  std::u16string DefinePublic(const std::vector<DeclaredItem>& items, bool inModuleBody, bool isModuleDim,
                              EvalContext& context);
  // CONST, evaluated at once.
  std::u16string DefineConstant(const ConstantDeclaration& constant, EvalContext& context);
  // A TEXTBLOCK name with an empty text.
  std::u16string DefineTextblock(std::u16string_view name, const RuntimeHooks& hooks);
  // HASHTBL in `frame` (or among the globals). Returns the number of the
  // last table, -1 after an error.
  int DefineHashTables(THensuFmt& frame, const std::vector<HashTableDeclaration>& tables, bool isModuleDim,
                       bool global, EvalContext& context);
  // The run-time DIM statement in the context's frame. Returns false after
  // an error.
  bool DimStatement(const std::vector<DeclaredItem>& items, EvalContext& context);
  // One DIM declaration "NAME" or "NAME[e1][e2]..." in the context's frame.
  bool DefineLocal(const DeclaredItem& declaration, EvalContext& context);
  // The reserved-word message for a name, or "".
  std::u16string IsReservedWord(std::u16string_view name, const RuntimeHooks& hooks) const;

  // ---- Reading and writing ------------------------------------------------------------
  // The value of a name (lookup order: local variable, TRUE / FALSE, global
  // variable, hash tables (with indices), special variables, NULL / NOTHING
  // / EMPTY, TRY_ERRMSG / TRY_ERRLINE, COM_ERR_FLG, G_IMG_X / G_IMG_Y, the
  // G_TIME_ names, TEXTBLOCK and CONST constants, else "not defined").
  Value GetValue(const NameRef& name, EvalContext& context, bool silent = false) {
    if (!context.hooks.IsStopping()) {
      if (const Value* local = LocalScalar(name, context.frame)) return *local;
    }
    return GetValueSlow(name, context, silent);
  }
  Value GetValue(std::u16string_view text, EvalContext& context, bool silent = false);
  // Stores a value under a name. Returns false when nothing was stored.
  bool PutValue(const NameRef& name, Value value, EvalContext& context, PutOptions options = {}) {
    if (!options.initialiser && !context.hooks.IsStopping()) {
      if (Value* local = LocalScalar(name, context.frame)) {
        *local = std::move(value);
        return true;
      }
    }
    return PutValueSlow(name, value, context, options);
  }
  bool PutValue(std::u16string_view text, Value value, EvalContext& context, PutOptions options = {});
  // A local scalar variable's value, for in-place updates by the caller;
  // null when the name is no local scalar of the frame (or has indices).
  Value* LocalScalar(const NameRef& name, THensuFmt& frame) const {
    if (name.hasIndices) return nullptr;
    const int slot = FindLocal(name, frame);
    if (slot < 0) return nullptr;
    VariableSlot& variable = frame.Slot(slot);
    if (!variable.bounds.empty() || variable.values.size() != 1) return nullptr;
    return &variable.values[0];
  }
  // A dotted name whose first part is a module (or THIS, or "." with a WITH
  // prefix naming a module): read as a variable, not as a COM member.
  bool IsModuleMember(std::u16string_view name, const THensuFmt& frame) const;

  // ---- Arrays for built-ins ------------------------------------------------------------
  // Makes the local array empty (upper bound -1), declaring it if needed.
  void ResetArray(std::u16string_view name, THensuFmt& frame);
  // Appends a value to a local array; returns the new element count.
  int AppendToArray(std::u16string_view name, Value value, THensuFmt& frame);
  // A variable named by a built-in's argument: the frame, then the globals.
  ArrayArgument ResolveArrayArgument(std::u16string_view name, EvalContext& context, bool mayBeMissing);

  enum class GlobalTable { Variables, HashTables, Constants, Textblocks };
  // The module-qualified lookup: index in the table, or -1.
  int ModuleQualified(std::u16string_view name, const THensuFmt& frame, GlobalTable table) const;

 private:
  struct Indices;

  void BumpGeneration() { generation_.fetch_add(1, std::memory_order_acq_rel); }
  // A slot found in a frame stays that name's slot for the frame's life
  // (slots are only appended; clearing gives the frame a new serial), so it
  // is cached under the frame's serial (kCachedSerialLimit), or under its
  // function's call layout key when it is one of the names every call
  // declares first, and needs no comparison of names.
  int FindLocal(const NameRef& name, const THensuFmt& frame) const {
    const uint64_t serial = frame.Serial();
    const uint64_t cached = name.localSlot.load(std::memory_order_relaxed);
    const uint64_t key = cached >> 24;
    const int slot = static_cast<int>(cached & 0xFFFFFF);
    if (serial < kCachedSerialLimit && key == serial) return slot;
    // Found among the first names of another call of the same function.
    if (key != 0 && key == frame.CallLayoutKey() && slot < frame.CallLayoutCount()) return slot;
    return FindLocalUncached(name, frame);
  }
  int FindLocalUncached(const NameRef& name, const THensuFmt& frame) const;
  Value GetValueSlow(const NameRef& name, EvalContext& context, bool silent);
  bool PutValueSlow(const NameRef& name, Value& value, EvalContext& context, PutOptions options);
  int FindGlobal(const NameRef& name, const THensuFmt& frame) const;
  int FindHash(const NameRef& name, const THensuFmt& frame) const;
  bool EvaluateIndices(const NameRef& name, EvalContext& context, Indices& indices);
  Value ReadHash(TUZHash& table, const NameRef& name, const Indices& indices, EvalContext& context,
                 bool silent, bool global);
  bool DeclareArray(THensuFmt& frame, std::u16string_view name, const std::vector<int64_t>& bounds);
  std::u16string DeclareGlobal(const DeclaredItem& item, bool inModuleBody, bool isModuleDim,
                               EvalContext& context);

  THensuFmt globals_;
  mutable std::recursive_mutex globalLock_;
  std::atomic<uint32_t> generation_{1};
  std::vector<bool> globalPrivate_;
  std::vector<bool> globalHashPrivate_;
  TUHashedStrList constantNames_;
  std::vector<Value> constantValues_;
  TUHashedStrList textblockNames_;
  std::vector<std::u16string> textblockTexts_;
  TUHashedStrList dllNames_;
  TUHashedStrList modules_;
};

}  // namespace orba::lang
