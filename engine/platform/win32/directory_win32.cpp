// Win32 folder listings and locked files.
#include "engine/platform/directory.h"

#include <windows.h>

namespace orba::platform {
namespace {

// Widens each UTF-16 unit to wchar_t, which is 16 bits on Windows, so the text passes through
// unchanged.
std::wstring W(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }

// Converts a FILETIME to seconds since 1970. A zero FILETIME gives 0 rather than a large negative
// number. Example: 116444736000000000 ticks / 1e7 = 11644473600, and minus the offset that is 0.
double Seconds(const FILETIME& t) {
  ULARGE_INTEGER v;
  v.LowPart = t.dwLowDateTime;
  v.HighPart = t.dwHighDateTime;
  if (v.QuadPart == 0) return 0;
  return static_cast<double>(v.QuadPart) / 1e7 - 11644473600.0;  // 100 ns ticks since 1601
}

// Both a missing file and a missing path count as notFound. The text is the system message with
// trailing line ends trimmed, or "error" when there is none. With a null error, nothing is done.
void Fill(FileError* error, DWORD err) {
  if (!error) return;
  error->notFound = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  error->text = n ? std::u16string(text, text + n) : u"error";
  if (text) LocalFree(text);
  while (!error->text.empty() && (error->text.back() == u'\n' || error->text.back() == u'\r'))
    error->text.pop_back();
}

// Owns a handle opened with no sharing, so other opens of the file fail while this object lives;
// the destructor closes it.
class Win32LockedFile : public LockedFile {
 public:
  explicit Win32LockedFile(HANDLE h) : h_(h) {}
  ~Win32LockedFile() override { CloseHandle(h_); }
  // Rewinds first, so every call returns the whole file whatever an earlier call read. On a failed
  // read, bytes keeps what was read so far.
  bool ReadAll(std::string& bytes, FileError* error) override {
    bytes.clear();
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h_, zero, nullptr, FILE_BEGIN)) {
      Fill(error, GetLastError());
      return false;
    }
    char buffer[65536];
    for (;;) {
      DWORD n = 0;
      if (!ReadFile(h_, buffer, sizeof buffer, &n, nullptr)) {
        Fill(error, GetLastError());
        return false;
      }
      // A successful read of zero bytes is the end of the file.
      if (n == 0) return true;
      bytes.append(buffer, n);
    }
  }

 private:
  HANDLE h_;
};

}  // namespace

bool ListDirectory(std::u16string_view folder, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  // An empty folder means the current one. Example: "C:/data" becomes the pattern "C:\data\*".
  std::wstring pattern = W(folder.empty() ? std::u16string_view(u".") : folder);
  for (auto& c : pattern) if (c == L'/') c = L'\\';
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;  // an empty drive root
  do {
    const std::wstring name = data.cFileName;
    // The entries for the folder itself and its parent are left out.
    if (name == L"." || name == L"..") continue;
    DirectoryEntry entry;
    entry.name.assign(name.begin(), name.end());
    entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    entry.system = (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
    // Directories report size 0; files join the two 32-bit halves.
    entry.size = entry.isDirectory ? 0 : (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    entry.created = Seconds(data.ftCreationTime);
    entry.modified = Seconds(data.ftLastWriteTime);
    entry.accessed = Seconds(data.ftLastAccessTime);
    entries.push_back(std::move(entry));
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return true;
}

bool FileIsReadOnly(std::u16string_view path) {
  const DWORD a = GetFileAttributesW(W(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) && (a & FILE_ATTRIBUTE_READONLY);
}

std::unique_ptr<LockedFile> OpenLockedFile(std::u16string_view path, bool createIfMissing, FileError* error) {
  // Read and write access with share mode 0 is what locks the file; OPEN_ALWAYS creates an empty
  // file when it is missing.
  HANDLE h = CreateFileW(W(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         createIfMissing ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Fill(error, GetLastError());
    return nullptr;
  }
  return std::make_unique<Win32LockedFile>(h);
}

}  // namespace orba::platform
