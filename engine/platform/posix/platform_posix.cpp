// POSIX implementation of the platform layer (the native Linux build).
#include "engine/platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/common/utf.h"

namespace orba::platform {
namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

// stat follows symbolic links, so a link whose target is missing counts as absent.
bool Exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// Finds `name` in `dir` without regard to (ASCII) case; "" when absent.
std::string FindNoCase(const std::string& dir, const std::string& name) {
  // An empty folder stands for the root, which ToNative passes for the first component of an
  // absolute path; the first case-blind match in directory order wins.
  DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) { found = e->d_name; break; }
  }
  ::closedir(d);
  return found;
}

// "\" becomes "/"; each missing component is looked up without case.
std::string ToNative(std::u16string_view path) {
  std::string p = Utf16ToUtf8(path);
  for (char& c : p) if (c == '\\') c = '/';
  // A path that exists once its separators are turned is returned as is, without scanning any
  // folder.
  if (p.empty() || Exists(p)) return p;
  const bool absolute = p[0] == '/';
  std::string built = absolute ? "" : ".";
  size_t pos = absolute ? 1 : 0;
  // Example: "Scripts\Lib.txt" where only scripts/lib.txt exists: built starts as ".", "./Scripts"
  // is missing so FindNoCase finds "scripts", "Lib.txt" likewise becomes "lib.txt", giving
  // "./scripts/lib.txt" and finally "scripts/lib.txt".
  while (pos <= p.size()) {
    size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    std::string part = p.substr(pos, next - pos);
    pos = next + 1;
    // Empty parts from doubled or trailing slashes are dropped.
    if (part.empty()) continue;
    std::string candidate = built + "/" + part;
    if (!Exists(candidate)) {
      // A component with no case-blind match is kept as written and later components are still
      // appended, so opening the result simply fails as not found.
      std::string match = FindNoCase(built.empty() ? "/" : built, part);
      if (!match.empty()) candidate = built + "/" + match;
    }
    built = candidate;
  }
  // Strips the "./" added for relative paths, so they come back relative.
  if (!absolute && built.rfind("./", 0) == 0) built = built.substr(2);
  return built;
}

// An unset and an empty variable both give the fallback.
std::string EnvOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : fallback;
}

bool IsUnassignedIn1252(unsigned c) { return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D; }

// When iconv_open cannot handle the code page, the bytes are decoded as UTF-8 instead.
std::u16string IconvTo16(std::string_view bytes, const char* from) {
  iconv_t cd = ::iconv_open("UTF-16LE", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return Utf8ToUtf16(bytes);
  std::u16string out;
  std::string in(bytes);
  char* inPtr = in.data();
  size_t inLeft = in.size();
  // Four output bytes per input byte plus slack; on E2BIG what was produced is already appended,
  // so the same buffer is reused for the rest.
  std::string buffer(in.size() * 4 + 16, '\0');
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    size_t r = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    const size_t produced = buffer.size() - outLeft;
    // Each pair of output bytes is joined low byte first, as UTF-16LE stores it.
    for (size_t i = 0; i + 1 < produced; i += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buffer[i]) |
                                          (static_cast<unsigned char>(buffer[i + 1]) << 8)));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // An undecodable byte becomes U+FFFD, like the Windows conversion;
      // the five bytes code page 1252 leaves unassigned map to the control
      // characters of the same value there, and so here.
      const auto b = static_cast<unsigned char>(*inPtr);
      // Any failure other than E2BIG, including a sequence cut off at the end of the input,
      // consumes exactly one byte before the converter is reset.
      const bool unassigned1252 = std::strcmp(from, "CP1252") == 0 && IsUnassignedIn1252(b);
      out.push_back(unassigned1252 ? static_cast<char16_t>(b) : u'\uFFFD');
      ++inPtr;
      --inLeft;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  ::iconv_close(cd);
  return out;
}

}  // namespace

// Follows symbolic links; true only for regular files, so folders and devices give false.
bool FileExists(std::u16string_view path) {
  struct stat st;
  return ::stat(ToNative(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::u16string_view path) {
  struct stat st;
  return ::stat(ToNative(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A path that cannot be stat'ed gives 0, the same as the header's unknown time.
double FileModifiedTime(std::u16string_view path) {
  struct stat st;
  if (::stat(ToNative(path).c_str(), &st) != 0) return 0;
  return static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
}

bool ReadWholeFile(std::u16string_view path, std::string& bytes, FileError* error) {
  const std::string native = ToNative(path);
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) { error->notFound = errno == ENOENT || errno == ENOTDIR; error->text = Utf8ToUtf16(ErrnoText(errno)); }
    return false;
  }
  struct stat st;
  // Opening a folder read-only succeeds on Linux, so fstat rejects it here before read would fail.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (error) { error->notFound = false; error->text = u"Is a directory"; }
    return false;
  }
  bytes.clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) { error->notFound = false; error->text = Utf8ToUtf16(ErrnoText(errno)); }
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool WriteWholeFile(std::u16string_view path, std::string_view bytes, bool exclusive, FileError* error) {
  const std::string native = ToNative(path);
  // O_TRUNC empties an existing file at open, so a write that fails later leaves it shortened;
  // ReplaceWholeFile writes elsewhere first to avoid that.
  int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) { error->notFound = errno == ENOENT; error->text = Utf8ToUtf16(ErrnoText(errno)); }
    return false;
  }
  if (exclusive) {
    // The zeroed struct leaves l_start and l_len at 0, which covers the whole file; the advisory
    // lock's result is not checked and it ends when the descriptor closes.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ::fcntl(fd, F_SETLK, &lock);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) { error->notFound = false; error->text = Utf8ToUtf16(ErrnoText(errno)); }
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // An error reported by close makes the call return false, without filling error.
  return ::close(fd) == 0;
}

bool ReplaceWholeFile(std::u16string_view path, std::string_view bytes, bool exclusive, FileError* error) {
  std::string native = ToNative(path);
  struct stat old;
  // lstat so that a symbolic link is seen as a link, not as its target.
  const bool existed = ::lstat(native.c_str(), &old) == 0;
  if (existed && S_ISLNK(old.st_mode)) {
    // Write through the link: the link stays, its target is replaced.
    if (char* real = ::realpath(native.c_str(), nullptr)) {
      native = real;
      std::free(real);
    }
  }
  struct stat target;
  const bool targetExists = ::stat(native.c_str(), &target) == 0;
  if (targetExists && S_ISDIR(target.st_mode)) {
    if (error) { error->notFound = false; error->text = u"Is a directory"; }
    return false;
  }
  const size_t slash = native.rfind('/');
  // Example: "/data/a.txt" gives folder "/data", base "a.txt" and temp "/data/.a.txt.XXXXXX";
  // "/a.txt" has its slash at 0, so the folder is "/"; "a.txt" uses ".".
  const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash == 0 ? 1 : slash);
  const std::string base = slash == std::string::npos ? native : native.substr(slash + 1);
  std::string temp = folder + "/." + base + ".XXXXXX";
  // mkstemp fills in the six X's and creates the file; keeping it in the target's folder keeps the
  // later rename on one filesystem, where it swaps the file in one step.
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    // A missing folder is reported as not found instead of falling back to writing in place.
    if (errno == ENOENT || errno == ENOTDIR) {
      if (error) { error->notFound = true; error->text = Utf8ToUtf16(ErrnoText(errno)); }
      return false;
    }
    return WriteWholeFile(path, bytes, exclusive, error);  // no room beside it: write in place
  }
  ::fchmod(fd, targetExists ? (target.st_mode & 07777) : 0644);
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { ok = false; break; }
    done += static_cast<size_t>(n);
  }
  const int writeErrno = errno;
  if (::close(fd) != 0 && ok) ok = false;
  // On any failure of writing, closing or renaming, the temporary file is removed so no hidden
  // file stays behind and the old file is untouched.
  if (ok && ::rename(temp.c_str(), native.c_str()) == 0) return true;
  const int err = ok ? errno : writeErrno;
  ::unlink(temp.c_str());
  if (error) { error->notFound = false; error->text = Utf8ToUtf16(ErrnoText(err)); }
  return false;
}

bool RemoveFile(std::u16string_view path) { return ::unlink(ToNative(path).c_str()) == 0; }

bool CopyFileTo(std::u16string_view from, std::u16string_view to) {
  std::error_code ec;
  std::filesystem::copy_file(ToNative(from), ToNative(to),
                             std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

bool CreateDirectories(std::u16string_view path) {
  std::error_code ec;
  std::filesystem::create_directories(ToNative(path), ec);
  // Also succeeds when the folder is there afterwards although an error was reported, as when it
  // already existed.
  return !ec || DirectoryExists(path);
}

std::u16string NativePath(std::u16string_view path) { return Utf8ToUtf16(ToNative(path)); }

std::u16string CurrentDirectory() {
  std::error_code ec;
  // On error current_path returns an empty path, so the result is "".
  return Utf8ToUtf16(std::filesystem::current_path(ec).string());
}

std::u16string TempFolder() {
  // Trailing slashes are removed but a lone "/" is kept: "/tmp/" gives "/tmp".
  std::string t = EnvOr("TMPDIR", "/tmp");
  while (t.size() > 1 && t.back() == '/') t.pop_back();
  return Utf8ToUtf16(t);
}

std::u16string AppDataFolder() {
  std::string xdg = EnvOr("XDG_CONFIG_HOME", "");
  // Without XDG_CONFIG_HOME: HOME followed by "/.config", or "/tmp/.config" when HOME is unset or
  // empty.
  if (xdg.empty()) xdg = EnvOr("HOME", "/tmp") + std::string("/.config");
  while (xdg.size() > 1 && xdg.back() == '/') xdg.pop_back();
  return Utf8ToUtf16(xdg);
}

std::u16string ProgramPath() {
  std::error_code ec;
  // The Linux /proc link to the running executable; "" when it cannot be read.
  return Utf8ToUtf16(std::filesystem::read_symlink("/proc/self/exe", ec).string());
}

std::u16string WindowsFolder() { return {}; }
std::u16string SystemFolder() { return {}; }
char16_t PathSeparator() { return u'/'; }
// False although ToNative matches missing components without case: the filesystem itself compares
// exactly.
bool FileNamesIgnoreCase() { return false; }

// Reads the environment on each call, so conversions follow locale variables changed while
// running.
int AnsiCodePage() { return SystemLanguageIsJapanese() ? 932 : 1252; }

std::u16string AnsiToUtf16(std::string_view bytes) {
  return IconvTo16(bytes, AnsiCodePage() == 932 ? "CP932" : "CP1252");
}

bool Utf16ToAnsi(std::u16string_view text, std::string& bytes) {
  bytes.clear();
  iconv_t cd = ::iconv_open(AnsiCodePage() == 932 ? "CP932" : "CP1252", "UTF-16LE");
  // Without a converter the result is false with bytes left empty.
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  bool exact = true;
  std::string in;
  in.reserve(text.size() * 2);
  // Each unit is split low byte first, matching the "UTF-16LE" source encoding.
  for (char16_t c : text) { in.push_back(static_cast<char>(c & 0xFF)); in.push_back(static_cast<char>(c >> 8)); }
  char* inPtr = in.data();
  size_t inLeft = in.size();
  std::string buffer(in.size() * 2 + 16, '\0');
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    size_t r = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    bytes.append(buffer.data(), buffer.size() - outLeft);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // When iconv rejects U+0081, U+008D, U+008F, U+0090 or U+009D under 1252, the unit becomes
      // the byte of the same value and still counts as exact, the reverse of IconvTo16.
      const unsigned unit = static_cast<unsigned char>(inPtr[0]) | (static_cast<unsigned char>(inPtr[1]) << 8);
      if (AnsiCodePage() == 1252 && IsUnassignedIn1252(unit)) {
        bytes.push_back(static_cast<char>(unit));
        inPtr += 2;
        inLeft -= 2;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        continue;
      }
      exact = false;
      bytes.push_back('?');
      // Skip one UTF-16 unit (two for a surrogate pair).
      const unsigned hi = static_cast<unsigned char>(inPtr[1]);
      // A high byte of D8 to DB marks a high surrogate; with four bytes left the whole pair is
      // skipped, so one character yields one '?'.
      const size_t skip = (hi >= 0xD8 && hi <= 0xDB && inLeft >= 4) ? 4 : 2;
      inPtr += skip;
      inLeft -= skip;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  ::iconv_close(cd);
  return exact;
}

bool SystemLanguageIsJapanese() {
  // The first non-empty variable decides alone: LC_ALL "C" with LANG "ja_JP.UTF-8" gives false.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return std::strncmp(v, "ja", 2) == 0;
  }
  return false;
}

uint64_t TickCountMs() {
  using namespace std::chrono;
  // steady_clock's starting point is unspecified, so only differences between readings carry
  // meaning.
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMs(int milliseconds) {
  // Zero or a negative count only yields the rest of the time slice.
  if (milliseconds <= 0) { std::this_thread::yield(); return; }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {
// Per thread, so each thread's ProcessPendingMessages runs only the hook that thread set.
thread_local MessageRoundHook messageRoundHook = nullptr;
}  // namespace

void SetMessageRoundHook(MessageRoundHook hook) { messageRoundHook = hook; }

void ProcessPendingMessages() {
  // With no window messages here, a round consists of the hook alone.
  if (messageRoundHook) messageRoundHook();
}

bool ReadShellLink(std::u16string_view, std::u16string& target, std::u16string& arguments) {
  target.clear();
  arguments.clear();
  return false;
}

namespace {
// The button a message box would have focused: the MB_DEFBUTTONn choice
// among the buttons of the MB_ type, the first one when out of range.
int DefaultButton(unsigned style) {
  static const int kButtons[][3] = {
      {1, 0, 0},    // MB_OK
      {1, 2, 0},    // MB_OKCANCEL
      {3, 4, 5},    // MB_ABORTRETRYIGNORE
      {6, 7, 2},    // MB_YESNOCANCEL
      {6, 7, 0},    // MB_YESNO
      {4, 2, 0},    // MB_RETRYCANCEL
      {2, 10, 11},  // MB_CANCELTRYCONTINUE
  };
  // The low four bits select the button set, bits 8 to 11 the default button: 0x101 (MB_OKCANCEL
  // with MB_DEFBUTTON2) gives type 1, index 1, so button 2, IDCANCEL.
  const unsigned type = style & 0xF;
  const unsigned index = (style >> 8) & 0xF;
  if (type >= std::size(kButtons)) return 1;
  const int* buttons = kButtons[type];
  // A 0 in the table means the set has no such button, so the first button is returned, as for any
  // index of 3 or more.
  return index < 3 && buttons[index] != 0 ? buttons[index] : buttons[0];
}
}  // namespace

int ShowMessageBox(void*, std::u16string_view text, std::u16string_view caption, unsigned style) {
  std::string out;
  // Writes "[caption] text" and a newline to standard error; an empty caption drops the brackets.
  if (!caption.empty()) out += "[" + Utf16ToUtf8(caption) + "] ";
  out += Utf16ToUtf8(text);
  out += "\n";
  WriteStderr(out);
  return DefaultButton(style);
}

std::vector<std::u16string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::u16string> out;
  // Each argv entry is taken to be UTF-8.
  for (int i = 0; i < argc; ++i) out.push_back(Utf8ToUtf16(argv[i]));
  return out;
}

void WriteStdout(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  // Flushing after each write keeps standard output and standard error in call order when both go
  // to one terminal or file.
  std::fflush(stdout);
}

void WriteStderr(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

}  // namespace orba::platform
