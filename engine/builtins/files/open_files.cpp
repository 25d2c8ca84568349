// FOPEN, FCLOSE, FGET, FPUT and FDELLINE on the table of open files.
#include "engine/builtins/files/open_files.h"

#include <optional>

#include "engine/builtins/arrays/array_reference.h"
#include "engine/builtins/files/files.h"
#include "engine/builtins/files/row_fields.h"
#include "engine/common/message_language.h"
#include "engine/common/string_helpers.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/data/number_text.h"

namespace orba::builtins {

// ---- The table -------------------------------------------------------------------------------------

OpenFile* OpenFileTable::Find(int64_t number) {
  // File numbers start at 1: number n names slots_[n-1]. A number out of range or a free slot
  // gives null.
  if (number < 1 || number > kMaxOpenFiles) return nullptr;
  OpenFile& slot = slots_[static_cast<size_t>(number - 1)];
  return slot.inUse ? &slot : nullptr;
}

// The index is zero-based; FOPEN hands out index + 1 as the file number.
int OpenFileTable::FreeSlot() const {
  for (int i = 0; i < kMaxOpenFiles; ++i)
    if (!slots_[static_cast<size_t>(i)].inUse) return i;
  return -1;
}

// Only slots holding a locked handle from an exclusive FOPEN count. Paths are compared in native
// form, ignoring case where the platform's file names do.
bool OpenFileTable::HeldByOther(std::u16string_view path, const OpenFile* except) const {
  const std::u16string native = platform::NativePath(path);
  for (const OpenFile& slot : slots_) {
    if (&slot == except || !slot.inUse || !slot.held) continue;
    const std::u16string other = platform::NativePath(slot.path);
    if (platform::FileNamesIgnoreCase() ? EqualsIgnoreCase(other, native) : other == native) return true;
  }
  return false;
}

// Resetting the whole slot drops its lines and the held handle, and with the handle any exclusive
// lock.
void OpenFileTable::Release(OpenFile& slot) { slot = OpenFile{}; }

// Under the table lock, every slot is emptied at the end of a run. Nothing is written back here;
// only FCLOSE writes.
void OpenFileTable::EndOfRun() {
  std::lock_guard<std::mutex> guard(lock_);
  for (OpenFile& slot : slots_) Release(slot);
}

namespace {

using lang::Value;

std::u16string TooManyArgumentsMessage() { return Msg(u"引数の数が多すぎます", u"Too many argument"); }

std::u16string BadFileMessage() {
  return Msg(u"ファイルがオープン出来てない、もしくはファイルIDが違う", u"File can't open or File ID is wrong");
}

// The list's own index error, as the dispatcher reports an error raised
// inside a built-in.
std::u16string ListIndexMessage(int64_t index) {
  // Callers pass row - 1, the zero-based index of the list.
  return u"KansuCall:List index out of bounds (" + lang::NumberToText(static_cast<double>(index)) + u")";
}

// FPUT pads a file with empty lines up to the row it writes; beyond this
// many the padding alone would exhaust memory.
constexpr int64_t kMaxLines = int64_t{1} << 26;

// The path of FOPEN: one pair of enclosing double quotes removed, trimmed.
std::u16string CleanPath(std::u16string_view text) {
  // Example: '  "C:\a b.txt" ' becomes C:\a b.txt. Only one pair of quotes is removed.
  std::u16string_view path = TrimBlanksView(text);
  if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"') path = path.substr(1, path.size() - 2);
  return TrimBlanks(path);
}

bool EndsWithSeparator(std::u16string_view path) {
  return !path.empty() && (path.back() == u'\\' || path.back() == u'/');
}

// ---- FOPEN ------------------------------------------------------------------------------------------

void FileOpen(OpenFileTable& table, BuiltinCall& call) {
  if (call.args.Count() > 2) {
    call.Error(TooManyArgumentsMessage());
    return;
  }
  const std::u16string path = CleanPath(call.args.Text(0));
  int64_t mode = call.args.Integer(1);
  // With the exists flag, FOPEN only tests the path and takes no slot. A path ending in a
  // separator is checked as a directory, anything else as a file.
  if (mode & file_mode::kExists) {
    const bool exists = EndsWithSeparator(path) ? platform::DirectoryExists(path) : platform::FileExists(path);
    call.result = Value::Boolean(exists);
    return;
  }
  std::optional<std::u16string> error;
  {
    // Errors are kept and reported only after the lock is released.
    std::lock_guard<std::mutex> guard(table.Lock());
    const int index = table.FreeSlot();
    if (index < 0) {
      call.result = Value::Int32(0);
      error = Msg(u"Error: 最大FILE_OEPN数=64 を超えました", u"Error: It exceeded maximum FILE_OEPN number =64");
    } else {
      OpenFile& slot = table.Slot(index);
      // The slot is claimed and the file number set as the result before the file is touched. Any
      // failure below frees the slot and sets the result to -1.
      slot = OpenFile{};
      slot.inUse = true;
      slot.path = path;
      call.result = Value::Int32(index + 1);
      // Mode 0 means reading.
      if (mode == 0) mode = file_mode::kRead;
      const bool writing = (mode & file_mode::kAnyWrite) != 0;
      const bool exclusive = (mode & file_mode::kExclusive) != 0;
      int detected = kEncodingAnsi;
      bool failed = false;
      // Without the read or exclusive flag, a write mode starts from empty lines and never reads
      // the file. With no write flag either, the mode is refused.
      if (!(mode & file_mode::kRead) && !exclusive) {
        if (!writing) {
          failed = true;
          error = Msg(u"ファイルオープンモードの間違い", u"Error of the file open mode");
        }
        // Writing only: the present content is not read.
      } else if (platform::FileExists(path)) {
        if (exclusive) {
          // An exclusive open reads through the locked handle. The handle stays in the slot until
          // FCLOSE or the end of the run.
          slot.held = platform::OpenLockedFile(path, false);
          std::string bytes;
          if (!slot.held || !slot.held->ReadAll(bytes)) failed = true;
          else slot.lines = DecodeText(bytes, detected);
        } else if (table.HeldByOther(path, &slot)) {
          // Another slot of this script holds the file exclusively, so a shared read is refused.
          failed = true;  // locked by an exclusive FOPEN of this script
        } else {
          // ReadTextFile returns true when it fails.
          failed = ReadTextFile(path, slot.lines, detected);
        }
      } else if (writing) {
        // A new file; an exclusive one is created and locked at once.
        if (exclusive) {
          slot.held = platform::OpenLockedFile(path, true);
          failed = slot.held == nullptr;
        }
      } else {
        // Reading a file that does not exist fails.
        failed = true;
      }
      if (failed) {
        // The slot is free again, whatever failed (a failed exclusive open too).
        OpenFileTable::Release(slot);
        call.result = Value::Int32(-1);
      } else {
        // Encoding 0 marks a slot that FCLOSE does not write and FPUT refuses. A plain write keeps
        // the detected encoding. Each explicit flag overrides the tests before it, so when several
        // are set, UTF-16 wins, then UTF-8 with BOM, then UTF-8.
        int encoding = (mode & file_mode::kWrite) ? detected : 0;
        if (mode & file_mode::kWriteAnsi) encoding = kEncodingAnsiForced;
        if (mode & file_mode::kWriteUtf8) encoding = kEncodingUtf8;
        if (mode & file_mode::kWriteUtf8Bom) encoding = kEncodingUtf8Bom;
        if (mode & file_mode::kWriteUtf16) encoding = kEncodingUtf16Le;
        slot.encoding = encoding;
        slot.noFinalLineBreak = (mode & file_mode::kNoFinalLineBreak) != 0;
        slot.exclusive = exclusive;
        slot.tabSeparated = (mode & file_mode::kTab) != 0;
      }
    }
  }
  if (error) call.Error(*error);
}

// ---- FCLOSE -----------------------------------------------------------------------------------------

void FileClose(OpenFileTable& table, BuiltinCall& call) {
  if (call.args.Count() > 2) {
    call.Error(TooManyArgumentsMessage());
    return;
  }
  // The result is true unless writing fails. An unknown file number returns true without a
  // message.
  call.result = Value::Boolean(true);
  const bool quiet = call.args.Given(1) && call.args.Integer(1) != 0;
  std::u16string failedPath;
  bool failed = false;
  {
    std::lock_guard<std::mutex> guard(table.Lock());
    OpenFile* slot = table.Find(call.args.Integer(0));
    if (!slot) return;
    if (slot->encoding != 0) {
      // The lock is let go just before the file is replaced: the new
      // contents go to a file beside it that then takes its place, so a
      // failed write leaves the old file whole.
      slot->held.reset();
      // A read-only file, or WriteTextFile returning true, counts as a failed write.
      failed = platform::FileIsReadOnly(slot->path) ||
               WriteTextFile(slot->path, slot->lines, slot->encoding, slot->exclusive, slot->noFinalLineBreak);
      failedPath = slot->path;
    }
    OpenFileTable::Release(*slot);
  }
  if (!failed) return;
  call.result = Value::Boolean(false);
  if (quiet) return;
  // A warning: the user may let the script go on.
  if (!call.engine.ReportErrorAskAbort(call.context.frame, failedPath + u"：Can't be written in")) call.failed = true;
}

// ---- FGET ---------------------------------------------------------------------------------------------

void FileGet(OpenFileTable& table, BuiltinCall& call) {
  // Row -1 gives the line count, and rows below -1 give the whole text. Row 0 or a row past the
  // end gives "", except that a negative row with no open file gives -1.
  const int64_t row = call.args.Integer(1);
  const int64_t column = call.args.Given(2) ? call.args.Integer(2) : 0;
  const int quotes = call.args.Given(3) ? static_cast<int>(call.args.Integer(3)) : kQuotesStrip;
  call.result = row < 0 ? Value::Int32(-1) : Value::String(std::u16string());
  std::lock_guard<std::mutex> guard(table.Lock());
  OpenFile* slot = table.Find(call.args.Integer(0));
  if (!slot || row == 0) return;
  const int64_t lineCount = static_cast<int64_t>(slot->lines.size());
  if (row == -1) {
    call.result = IntegerValue(lineCount);
    return;
  }
  if (row < -1) {
    call.result = Value::String(JoinTextLines(slot->lines, true));
    return;
  }
  if (row > lineCount) return;
  const std::u16string& line = slot->lines[static_cast<size_t>(row - 1)];
  std::u16string text;
  if (column >= 1 && column <= INT32_MAX) {
    const int wanted = static_cast<int>(column);
    const bool ignoreQuotes = quotes == kQuotesIgnored;
    int first = 1;
    std::u16string rest = line;
    // Reading columns left to right on one row continues from the rest of the row after the last
    // column read, instead of scanning from column 1. Example: FGET(f,3,2) then FGET(f,3,5)
    // resumes at field 3. A different quote mode splits fields differently, so it must match too.
    if (slot->lastRow == row && slot->lastColumn < wanted && slot->lastQuotes == quotes) {
      rest = slot->restOfRow;
      first = slot->lastColumn + 1;
    }
    text = FieldOfRow(rest, first, wanted, slot->Separator(), ignoreQuotes);
    // The cache stores rest as FieldOfRow left it, ready for the next column on the same row.
    slot->lastRow = row;
    slot->lastColumn = wanted;
    slot->lastQuotes = quotes;
    slot->restOfRow = std::move(rest);
  } else {
    // Without a column from 1 up, the whole line is returned, trimmed.
    text = std::u16string(TrimRowText(line));
  }
  bool unquoted = false;
  // ApplyQuoteMode reports through unquoted whether quotes were removed. A quoted number therefore
  // stays a String.
  text = ApplyQuoteMode(text, quotes, unquoted);
  // A number keeps the byte-text kind, as INPUT gives it.
  if (!unquoted && lang::IsNumericText(text, true, false)) call.result = Value::AnsiString(std::move(text));
  else call.result = Value::String(std::move(text));
}

// ---- FPUT ---------------------------------------------------------------------------------------------

void FilePut(OpenFileTable& table, BuiltinCall& call) {
  const std::u16string& text = call.args.Text(1);
  const int64_t row = call.args.Given(2) ? call.args.Integer(2) : 0;
  const int64_t column = call.args.Given(3) ? call.args.Integer(3) : 0;
  const int quotes = call.args.Given(4) ? static_cast<int>(call.args.Integer(4)) : kQuotesStrip;
  std::optional<std::u16string> error;
  {
    std::lock_guard<std::mutex> guard(table.Lock());
    OpenFile* slot = table.Find(call.args.Integer(0));
    if (!slot) {
      error = BadFileMessage();
    } else if (slot->encoding == 0) {
      error = Msg(u"書き込む事は出来ません= " + slot->path, u"It can't be written= " + slot->path);
    } else if (row < -2 || row == -1 || column < -1) {
      // nothing to do
    } else {
      // Any write drops FGET's column cache, because the cached rest of a row may no longer match
      // the line.
      slot->ForgetColumn();
      TextLines& lines = slot->lines;
      const char16_t separator = slot->Separator();
      if (row == 0) {
        std::u16string line;
        // Row 0 appends a line with column - 1 separators in front, so the text lands in that
        // column. Example: column 3 with a comma separator gives ",,text".
        for (int64_t k = 1; k < column && k <= INT32_MAX; ++k) line += separator;
        lines.push_back(line + text);
      } else if (row == -2) {
        // Row -2 replaces the whole contents with the text split into lines.
        lines = SplitTextLines(text);
      } else if (row > kMaxLines) {
        error = ListIndexMessage(row - 1);  // more lines than memory could hold
      } else {
        const size_t n = static_cast<size_t>(row);
        if (column == -1) {
          if (lines.size() < n - 1) lines.resize(n - 1);
          lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(n - 1), text);
        } else {
          // Otherwise the file is padded to at least row lines. Column 0 replaces the whole line,
          // and a positive column replaces one field of it.
          if (lines.size() < n) lines.resize(n);
          std::u16string& line = lines[n - 1];
          if (column == 0) line = text;
          else if (column <= INT32_MAX) line = ReplaceField(line, text, static_cast<int>(column), separator, quotes);
        }
      }
    }
  }
  if (error) call.Error(*error);
}

// ---- FDELLINE -------------------------------------------------------------------------------------------

void FileDeleteLine(OpenFileTable& table, BuiltinCall& call) {
  if (call.args.Count() > 2) {
    call.Error(TooManyArgumentsMessage());
    return;
  }
  const int64_t row = call.args.Integer(1);
  std::optional<std::u16string> error;
  {
    std::lock_guard<std::mutex> guard(table.Lock());
    OpenFile* slot = table.Find(call.args.Integer(0));
    if (!slot) return;
    slot->ForgetColumn();
    // Rows are 1-based. Row 0, a negative row or a row past the end reports the list error with
    // the zero-based index.
    if (row < 1 || row > static_cast<int64_t>(slot->lines.size())) {
      error = ListIndexMessage(row - 1);
    } else {
      slot->lines.erase(slot->lines.begin() + static_cast<std::ptrdiff_t>(row - 1));
    }
  }
  if (error) call.Error(*error);
}

}  // namespace

void RegisterOpenFileFunctions(BuiltinRegistry& registry) {
  // The registry owns the one table through AddFamily. Every registered lambda holds a reference
  // to it, so the table must outlive these functions.
  OpenFileTable& table = registry.AddFamily(std::make_unique<OpenFileTable>());
  registry.Register(BuiltinCode(u"FOPEN"), [&table](BuiltinCall& call) { FileOpen(table, call); });
  registry.Register(BuiltinCode(u"FCLOSE"), [&table](BuiltinCall& call) { FileClose(table, call); });
  registry.Register(BuiltinCode(u"FGET"), [&table](BuiltinCall& call) { FileGet(table, call); });
  registry.Register(BuiltinCode(u"FPUT"), [&table](BuiltinCall& call) { FilePut(table, call); });
  registry.Register(BuiltinCode(u"FDELLINE"), [&table](BuiltinCall& call) { FileDeleteLine(table, call); });
}

void RegisterFileFunctions(BuiltinRegistry& registry) {
  RegisterOpenFileFunctions(registry);
  RegisterDirectoryFunctions(registry);
  RegisterIniFunctions(registry);
}

}  // namespace orba::builtins
