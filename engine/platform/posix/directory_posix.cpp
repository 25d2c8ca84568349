// POSIX folder listings and locked files.
#include "engine/platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/common/utf.h"

namespace orba::platform {
namespace {

// Whole seconds plus nanoseconds as a fraction, so tv_sec 5 with tv_nsec 250000000 gives 5.25.
double Seconds(const struct timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }

// Does nothing without an error record; a missing file and a non-folder on the way both count as
// not found.
void Fill(FileError* error, int err) {
  if (!error) return;
  error->notFound = err == ENOENT || err == ENOTDIR;
  error->text = Utf8ToUtf16(std::strerror(err));
}

// Takes the birth time from statx when the headers define STATX_BTIME and the filesystem sets it
// in the returned mask; otherwise falls back to st_ctim, the last status change.
double BirthTime(int dirFd, const char* name, const struct stat& st) {
#ifdef STATX_BTIME
  struct statx sx;
  if (::statx(dirFd, name, 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    return static_cast<double>(sx.stx_btime.tv_sec) + sx.stx_btime.tv_nsec / 1e9;
#else
  (void)dirFd;
  (void)name;
#endif
  return Seconds(st.st_ctim);
}

// Owns the descriptor and its exclusive flock; destruction releases the lock first, then closes
// the descriptor.
class PosixLockedFile : public LockedFile {
 public:
  explicit PosixLockedFile(int fd) : fd_(fd) {}
  ~PosixLockedFile() override {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  bool ReadAll(std::string& bytes, FileError* error) override {
    bytes.clear();
    // Rewinding first lets ReadAll be called again and still return the whole file.
    if (::lseek(fd_, 0, SEEK_SET) < 0) {
      Fill(error, errno);
      return false;
    }
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      // A read interrupted by a signal is retried rather than reported.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        Fill(error, errno);
        return false;
      }
      if (n == 0) return true;
      bytes.append(buffer, static_cast<size_t>(n));
    }
  }

 private:
  int fd_;
};

}  // namespace

// Clears entries first, so a folder that cannot be opened leaves the list empty; an empty folder
// name means the current folder.
bool ListDirectory(std::u16string_view folder, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  std::u16string native = NativePath(folder.empty() ? std::u16string_view(u".") : folder);
  const std::string path = Utf16ToUtf8(native);
  DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
  if (!dir) return false;
  const int dirFd = ::dirfd(dir);
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    // The first fstatat follows symbolic links; when that fails, as for a link whose target is
    // gone, the link itself is described instead.
    if (::fstatat(dirFd, e->d_name, &st, 0) != 0 && ::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;  // vanished meanwhile
    DirectoryEntry entry;
    entry.name = Utf8ToUtf16(name);
    entry.isDirectory = S_ISDIR(st.st_mode);
    entry.hidden = name[0] == '.';
    entry.size = entry.isDirectory ? 0 : static_cast<uint64_t>(st.st_size);
    entry.created = BirthTime(dirFd, e->d_name, st);
    entry.modified = Seconds(st.st_mtim);
    entry.accessed = Seconds(st.st_atim);
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  return true;
}

// True only when no write bit is set for owner, group or others; a path that cannot be stat'ed
// reads as writable.
bool FileIsReadOnly(std::u16string_view path) {
  struct stat st;
  if (::stat(Utf16ToUtf8(NativePath(path)).c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Opens read-write, creating with mode 0644 when asked; LOCK_NB makes a lock held elsewhere fail
// at once instead of waiting.
std::unique_ptr<LockedFile> OpenLockedFile(std::u16string_view path, bool createIfMissing, FileError* error) {
  const std::string native = Utf16ToUtf8(NativePath(path));
  int flags = O_RDWR | O_CLOEXEC;
  if (createIfMissing) flags |= O_CREAT;
  const int fd = ::open(native.c_str(), flags, 0644);
  if (fd < 0) {
    Fill(error, errno);
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (error) *error = FileError{false, u"Is a directory"};
    return nullptr;
  }
  // flock locks belong to the open file, so a second opening in this very
  // process conflicts too, as a second exclusive open does on Windows.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    Fill(error, errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixLockedFile>(fd);
}

}  // namespace orba::platform
