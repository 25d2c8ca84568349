// Folder listings and locked files for the script file functions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/platform.h"

namespace orba::platform {

struct DirectoryEntry {
  std::u16string name;
  bool isDirectory = false;
  // Windows: the hidden attribute. POSIX: a name that begins with ".".
  bool hidden = false;
  bool system = false;  // Windows only
  uint64_t size = 0;
  // Seconds since 1970-01-01 UTC. POSIX: creation is the birth time where
  // the file system records one, else the last status change.
  double created = 0;
  double modified = 0;
  double accessed = 0;
};

// The entries of `folder` (a trailing separator is allowed), without "."
// and "..", in no particular order. False when the folder cannot be read.
bool ListDirectory(std::u16string_view folder, std::vector<DirectoryEntry>& entries);

// True when the file exists and may not be written: the read-only
// attribute (Windows), or no write permission bit at all (POSIX, so that
// the answer does not depend on who runs the script).
bool FileIsReadOnly(std::u16string_view path);

// A file held open so that no other opener can use it until it is released
// (Windows: no sharing; POSIX: an exclusive lock on the open file, which
// other openers that lock, this program included, respect).
class LockedFile {
 public:
  virtual ~LockedFile() = default;  // unlocks and closes
  // The file's whole contents.
  virtual bool ReadAll(std::string& bytes, FileError* error = nullptr) = 0;
};

// Opens and locks `path`; with createIfMissing a missing file is created
// (empty). Null when the file cannot be opened or is locked already.
std::unique_ptr<LockedFile> OpenLockedFile(std::u16string_view path, bool createIfMissing,
                                           FileError* error = nullptr);

}  // namespace orba::platform
