// THensuFmt: a frame of variables. One per running user function and one
// global frame held by the engine. It holds the variables (values and
// declared bounds by slot), the hash tables, and the per-activation context
// that names read (module name, WITH prefix, TRY_ERRMSG / TRY_ERRLINE, the
// image position, the time stamp).
//
// Fields of the statement executor and the call machinery (exit flag, loop
// and TRY stacks, statement copies, ...) are added by those parts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lang/data/hash_table.h"
#include "engine/lang/data/hashed_str_list.h"
#include "engine/lang/data/value.h"

namespace orba::lang {

struct VariableSlot {
  // One value for a scalar; Π(bound + 1) values for a declared array, the
  // last index varying fastest.
  std::vector<Value> values;
  // The declared upper bound of each dimension; empty for a scalar.
  std::vector<int64_t> bounds;

  bool IsArray() const { return !bounds.empty(); }
};

// What a frame's variables grow into: the list of names, the list of
// slots and spare one-value slots, each with the room it had. A script
// thread keeps the storage of ended calls for its next ones, so that a
// call's frame is built without allocating.
struct FrameStorage {
  TUHashedStrList names{true};
  std::vector<VariableSlot> slots;
  std::vector<VariableSlot> spareSlots;
};

class THensuFmt {
 public:
  // Frames of user functions use case-sensitive names; the global frame
  // compares names in upper case.
  explicit THensuFmt(bool caseSensitiveNames = false);
  // A frame built in storage kept from an ended one (empty, with room).
  THensuFmt(bool caseSensitiveNames, FrameStorage&& storage);
  THensuFmt(const THensuFmt&) = delete;
  THensuFmt& operator=(const THensuFmt&) = delete;

  // ---- Variables -----------------------------------------------------------
  int VariableCount() const { return static_cast<int>(slots.size()); }
  int FindVariable(std::u16string_view name) const { return names.PositionOf(name); }
  // Declares a scalar holding EMPTY, or returns the slot of a present name.
  int DeclareVariable(std::u16string_view name);
  const std::u16string& VariableName(int slot) const { return names.NameAt(slot); }
  VariableSlot& Slot(int slot) { return slots[static_cast<size_t>(slot)]; }
  const VariableSlot& Slot(int slot) const { return slots[static_cast<size_t>(slot)]; }
  // Removes every variable and hash table.
  void ClearVariables();
  // Ends the frame's variables the way its destruction would (the WITH
  // prefix, the hash tables, then the variables in order) and hands back
  // their storage, emptied, for another frame. The frame holds nothing
  // afterwards.
  FrameStorage TakeStorage();

  // ---- Hash tables ---------------------------------------------------------
  int HashTableCount() const { return static_cast<int>(hashTables.size()); }
  int FindHashTable(std::u16string_view name) const;
  TUZHash& HashTable(int number) { return *hashTables[static_cast<size_t>(number)]; }
  const std::u16string& HashTableName(int number) const { return hashNames->NameAt(number); }
  // Creates the table (and on first use the frame's list of table names).
  int AddHashTable(std::u16string_view name, bool caseCare, bool sortKeys);

  // ---- Cache keys ----------------------------------------------------------
  // Unique for the life of the process; compiled names cache what they found
  // in a frame under this number.
  uint64_t Serial() const { return serial_; }
  // Changes whenever a variable is declared in this frame.
  uint64_t LayoutKey() const {
    return (serial_ << 24) | (static_cast<uint64_t>(slots.size()) & 0xFFFFFF);
  }
  uint64_t HashLayoutKey() const {
    return (serial_ << 24) | (static_cast<uint64_t>(hashTables.size()) & 0xFFFFFF);
  }
  // Every call of a user function declares the same first names in the
  // same order (RESULT, then its parameters): a name found among them is
  // cached under the function's call layout key and holds for every frame
  // of that function, not just this one. Keys come from the serials' count,
  // so no key is ever a frame's serial.
  static uint64_t NewCallLayoutKey();
  void SetCallLayout(uint64_t key, int count) {
    callLayoutKey_ = key;
    callLayoutCount_ = count;
  }
  uint64_t CallLayoutKey() const { return callLayoutKey_; }
  int CallLayoutCount() const { return callLayoutCount_; }

  // ---- Data ----------------------------------------------------------------
  TUHashedStrList names;
  std::vector<VariableSlot> slots;
  std::unique_ptr<TUHashedStrList> hashNames;  // created by the first HASHTBL
  std::vector<std::unique_ptr<TUZHash>> hashTables;

  std::u16string moduleName;   // MODULE / CLASS whose code runs here; "" outside
  Value withPrefix;            // value of the innermost WITH
  std::u16string tryErrorMessage;  // TRY_ERRMSG
  std::u16string tryErrorLine;     // TRY_ERRLINE
  int32_t imageX = -999999;    // G_IMG_X
  int32_t imageY = -999999;    // G_IMG_Y
  double timeStamp = 0;        // OLE date read by the G_TIME_ names
  bool errorFlag = false;      // a read or write in this frame failed
  bool byteTextFlag = false;   // set by COPYB / CHRB, read by "+"
  // Set while the list of a FOR-IN is evaluated. A built-in that hands back
  // its list in a special array (GETDIR, GETALLWIN, ...) then fills the
  // "_TMP" copy instead, so the visible array stays as it was, and names it
  // in forInListArray for the loop.
  bool forInList = false;
  std::u16string forInListArray;

  // The running statement's offset from the function header. An evaluation
  // that sees it move (a TRY handler took an error) ends silently.
  int statementOffset = 0;
  // Counts every error reported through RuntimeHooks::ReportError with this
  // frame, so an evaluation knows whether its failure was already reported.
  uint32_t reportedErrors = 0;

 private:
  uint64_t serial_;
  uint64_t callLayoutKey_ = 0;  // 0: none
  int callLayoutCount_ = 0;
  std::vector<VariableSlot> spareSlots_;  // emptied slots with room, used by DeclareVariable
};

}  // namespace orba::lang
