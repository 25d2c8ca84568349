// The table of files a script has open: 64 slots, each holding a file read
// whole into memory as lines, with the way it is written back on FCLOSE.
// One lock guards the table; every file function holds it for its whole
// call, so script threads may share file numbers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/builtins/builtin_registry.h"
#include "engine/common/text_file.h"
#include "engine/platform/directory.h"

namespace orba::builtins {

inline constexpr int kMaxOpenFiles = 64;

// FOPEN's mode bits.
namespace file_mode {
inline constexpr int64_t kExists = 1;
inline constexpr int64_t kRead = 2;
inline constexpr int64_t kWrite = 4;
inline constexpr int64_t kWriteAnsi = 8;
inline constexpr int64_t kWriteUtf8 = 16;
inline constexpr int64_t kWriteUtf8Bom = 32;
inline constexpr int64_t kWriteUtf16 = 64;
inline constexpr int64_t kNoFinalLineBreak = 128;
inline constexpr int64_t kTab = 256;
inline constexpr int64_t kExclusive = 512;
inline constexpr int64_t kAnyWrite = kWrite | kWriteAnsi | kWriteUtf8 | kWriteUtf8Bom | kWriteUtf16;
}  // namespace file_mode

struct OpenFile {
  bool inUse = false;
  std::u16string path;
  int encoding = 0;  // 0: read-only; else the encoding FCLOSE writes
  bool noFinalLineBreak = false;
  bool exclusive = false;
  bool tabSeparated = false;
  // Where the last FGET of a column stopped, so reading a row's columns
  // one after another does not cut the row again from its start.
  int64_t lastRow = -1;
  int lastColumn = 0;
  int lastQuotes = 0;
  std::u16string restOfRow;
  TextLines lines;
  std::unique_ptr<platform::LockedFile> held;  // the locked file of an exclusive slot

  char16_t Separator() const { return tabSeparated ? u'\t' : u','; }
  void ForgetColumn() {
    lastRow = -1;
    lastColumn = 0;
    restOfRow.clear();
  }
};

class OpenFileTable : public BuiltinFamily {
 public:
  std::mutex& Lock() { return lock_; }
  // The slot of a file number (1 to 64) that is open, or null.
  OpenFile* Find(int64_t number);
  // A free slot's index, or -1.
  int FreeSlot() const;
  OpenFile& Slot(int index) { return slots_[static_cast<size_t>(index)]; }
  // True when another open slot holds `path` locked.
  bool HeldByOther(std::u16string_view path, const OpenFile* except) const;
  // Frees a slot (releasing its lock) without writing it.
  static void Release(OpenFile& slot);

  // Files a script leaves open are dropped, unwritten, when the run ends.
  void EndOfRun() override;

 private:
  std::mutex lock_;
  std::array<OpenFile, kMaxOpenFiles> slots_;
};

}  // namespace orba::builtins
