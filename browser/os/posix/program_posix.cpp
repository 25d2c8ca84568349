/*
 * Starts the browser on POSIX systems with fork and execv, in a new session whose standard streams
 * go to /dev/null. An exec failure comes back to the parent through a close-on-exec pipe.
 * PosixProgram then waits for or kills that process, sends SIGKILL to its whole process group so
 * helpers end with it, and reaps it with waitpid. The other functions are the POSIX forms of the
 * program.h helpers: a temporary folder from mkdtemp, recursive removal and environment lookup,
 * plus stubs that return empty, false or the path unchanged.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "browser/os/program.h"
#include "engine/common/utf.h"
#include "engine/platform/platform.h"

namespace orba::browser::os {
namespace {

class PosixProgram : public StartedProgram {
 public:
  explicit PosixProgram(pid_t pid) : pid_(pid) {}
  // Destroying an unreaped program kills its group, so a dropped handle does not leave the browser
  // running.
  ~PosixProgram() override {
    if (!exited_) Kill();
  }

  bool WaitForExit(int timeoutMs) override {
    const uint64_t end = platform::TickCountMs() + static_cast<uint64_t>(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
      // Polls every 10 ms with WNOHANG, because waitpid has no time limit of its own.
      if (Reap()) return true;
      if (platform::TickCountMs() >= end) return false;
      platform::SleepMs(10);
    }
  }

  void Kill() override {
    if (exited_) {
      // The browser itself ended; its helpers (same group) may linger.
      kill(-pid_, SIGKILL);
      return;
    }
    // The negative pid reaches the whole group made by setsid, and the browser is also signalled
    // by its own pid.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    // Blocks until the child is reaped, retrying when a signal interrupts the wait.
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    exited_ = true;
  }

 private:
  bool Reap() {
    if (exited_) return true;
    const pid_t r = waitpid(pid_, nullptr, WNOHANG);
    // ECHILD (no such child left to wait for) also counts as exited.
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
      exited_ = true;
      kill(-pid_, SIGKILL);  // helpers the browser left behind
    }
    return exited_;
  }

  pid_t pid_;
  bool exited_ = false;
};

}  // namespace

std::unique_ptr<StartedProgram> StartProgram(const std::u16string& program, const std::vector<std::u16string>& arguments,
                                             std::u16string* error) {
  // argv[0] is the program path itself. `args` owns the strings that argv points into, so it must
  // outlive execv.
  std::vector<std::string> args{Utf16ToUtf8(program)};
  for (const auto& a : arguments) args.push_back(Utf16ToUtf8(a));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A pipe that closes on exec tells whether exec worked.
  int report[2];
  // O_CLOEXEC closes the write end on a successful exec, so the parent's read sees end-of-file; on
  // failure the child writes errno instead.
  if (pipe2(report, O_CLOEXEC) < 0) {
    if (error) *error = u"pipe: " + Utf8ToUtf16(std::strerror(errno));
    return nullptr;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    if (error) *error = u"fork: " + Utf8ToUtf16(std::strerror(errno));
    close(report[0]);
    close(report[1]);
    return nullptr;
  }
  if (pid == 0) {
    setsid();  // its own process group: ending it ends its helpers too
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
    // Nothing of ours (sockets, files) goes along.
    for (int fd = 3; fd < 1024; ++fd) {
      // The pipe's write end is spared so that a failed exec can still report.
      if (fd != report[1]) close(fd);
    }
    execv(argv[0], argv.data());
    const int code = errno;
    (void)!write(report[1], &code, sizeof code);
    // _exit skips atexit handlers and the stdio buffers copied by fork.
    _exit(127);
  }
  // The parent closes its own write end, or its read would never see end-of-file.
  close(report[1]);
  int code = 0;
  ssize_t n;
  while ((n = read(report[0], &code, sizeof code)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  // A whole errno value means exec failed; the child is reaped before the error is returned.
  if (n == sizeof code) {
    waitpid(pid, nullptr, 0);
    if (error) *error = u"cannot start " + program + u": " + Utf8ToUtf16(std::strerror(code));
    return nullptr;
  }
  return std::make_unique<PosixProgram>(pid);
}

std::u16string InstalledBrowser() { return {}; }

// Here only the root user needs the browser to run without its sandbox.
bool NeedsNoSandbox(const std::u16string&) { return geteuid() == 0; }

bool IsForeignProgram(const std::u16string&) { return false; }

std::u16string PathForProgram(const std::u16string&, const std::u16string& path) { return path; }

std::u16string MakeFreshFolder(const std::u16string& prefix) {
  // mkdtemp replaces the six X characters and creates the folder under that unique name.
  std::string pattern = Utf16ToUtf8(platform::TempFolder() + u"/" + prefix) + "XXXXXX";
  if (!mkdtemp(pattern.data())) return {};
  return Utf8ToUtf16(pattern);
}

namespace {
bool RemoveTree(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link to a folder is unlinked, not emptied; a path that is
  // already gone counts as removed.
  if (lstat(path.c_str(), &st) < 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 || errno == ENOENT;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* e = readdir(dir)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      // Failures inside are not checked; the final rmdir fails if anything was left.
      RemoveTree(path + "/" + e->d_name);
    }
    closedir(dir);
  }
  return rmdir(path.c_str()) == 0 || errno == ENOENT;
}
}  // namespace

bool RemoveFolderTree(const std::u16string& folder) {
  if (folder.empty()) return true;
  return RemoveTree(Utf16ToUtf8(folder));
}

void MoveCursor(int, int) {}

std::u16string EnvironmentValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? Utf8ToUtf16(v) : std::u16string();
}

}  // namespace orba::browser::os
