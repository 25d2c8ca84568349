// Win32 implementation of the platform layer.
#include "engine/platform/platform.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>

#include <vector>

namespace orba::platform {
namespace {

std::wstring W(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }
std::u16string U(const wchar_t* s, size_t n) { return std::u16string(s, s + n); }
std::u16string U(const std::wstring& s) { return U(s.data(), s.size()); }

// The system allocates the message buffer, and LocalFree releases it. Trailing CR, LF and spaces
// are trimmed; with no message, error 5 reads "error 5".
std::u16string LastErrorText(DWORD err) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string out = n ? U(text, n) : u"error " + U(std::to_wstring(err));
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == u'\n' || out.back() == u'\r' || out.back() == u' ')) out.pop_back();
  return out;
}

void Fill(FileError* error, DWORD err) {
  if (!error) return;
  error->notFound = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
  error->text = LastErrorText(err);
}

std::u16string ShellFolder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK) return {};
  return U(buffer, wcslen(buffer));
}

// Keeps at least three characters, so "C:\" stays a drive root while "C:\Temp\" becomes "C:\Temp".
std::u16string StripTrailingSeparator(std::u16string s) {
  while (s.size() > 3 && (s.back() == u'\\' || s.back() == u'/')) s.pop_back();
  return s;
}

}  // namespace

bool FileExists(std::u16string_view path) {
  DWORD a = GetFileAttributesW(W(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(std::u16string_view path) {
  DWORD a = GetFileAttributesW(W(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Gives 0 when the attributes cannot be read; otherwise the same 1601-to-1970 shift as elsewhere.
double FileModifiedTime(std::u16string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(W(path).c_str(), GetFileExInfoStandard, &data)) return 0;
  ULARGE_INTEGER t;
  t.LowPart = data.ftLastWriteTime.dwLowDateTime;
  t.HighPart = data.ftLastWriteTime.dwHighDateTime;
  // 100 ns ticks since 1601 -> seconds since 1970.
  return static_cast<double>(t.QuadPart) / 1e7 - 11644473600.0;
}

bool ReadWholeFile(std::u16string_view path, std::string& bytes, FileError* error) {
  // Read and write sharing lets the file be read while another program has it open for writing.
  HANDLE h = CreateFileW(W(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) { Fill(error, GetLastError()); return false; }
  bytes.clear();
  LARGE_INTEGER size;
  // The size is only a hint for reserve; the loop still reads until a zero-byte read, so a file
  // that grows meanwhile is read to its end.
  if (GetFileSizeEx(h, &size) && size.QuadPart > 0) bytes.reserve(static_cast<size_t>(size.QuadPart));
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
      Fill(error, GetLastError());
      CloseHandle(h);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, n);
  }
  CloseHandle(h);
  return true;
}

bool WriteWholeFile(std::u16string_view path, std::string_view bytes, bool exclusive, FileError* error) {
  // CREATE_ALWAYS truncates an existing file. exclusive denies even reading to others while the
  // handle is open.
  HANDLE h = CreateFileW(W(path).c_str(), GENERIC_WRITE, exclusive ? 0 : FILE_SHARE_READ, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) { Fill(error, GetLastError()); return false; }
  size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile takes a DWORD length, so each call writes at most 1 GiB (1 << 30) and the loop
    // advances by what was actually written.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(h, bytes.data() + done, chunk, &n, nullptr)) {
      Fill(error, GetLastError());
      CloseHandle(h);
      return false;
    }
    done += n;
  }
  return CloseHandle(h) != 0;
}

namespace {
// The same chunked loop as WriteWholeFile, but it leaves closing and error text to the caller; the
// failure stays in GetLastError.
bool WriteAll(HANDLE h, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(h, bytes.data() + done, chunk, &n, nullptr)) return false;
    done += n;
  }
  return true;
}
}  // namespace

// Writes a temporary file beside the target and moves it over the target, so the target is changed
// only by that one move. A directory or a read-only target is refused with access denied before
// anything is written.
bool ReplaceWholeFile(std::u16string_view path, std::string_view bytes, bool exclusive, FileError* error) {
  const std::wstring target = W(path);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) { Fill(error, ERROR_ACCESS_DENIED); return false; }
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) { Fill(error, ERROR_ACCESS_DENIED); return false; }
  const size_t slash = target.find_last_of(L"\\/");
  // The folder keeps its trailing separator; a bare name uses ".".
  std::wstring folder = slash == std::wstring::npos ? L"." : target.substr(0, slash + 1);
  wchar_t temp[MAX_PATH];
  // GetTempFileNameW creates an empty uniquely named file with prefix "orb". Errors meaning the
  // folder is missing are reported as path not found rather than retried.
  if (GetTempFileNameW(folder.c_str(), L"orb", 0, temp) == 0) {
    const DWORD err = GetLastError();
    if (err == ERROR_PATH_NOT_FOUND || err == ERROR_DIRECTORY || err == ERROR_FILE_NOT_FOUND) {
      Fill(error, ERROR_PATH_NOT_FOUND);
      return false;
    }
    return WriteWholeFile(path, bytes, exclusive, error);  // no room beside it: write in place
  }
  HANDLE h = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DeleteFileW(temp);
    return WriteWholeFile(path, bytes, exclusive, error);
  }
  const bool written = WriteAll(h, bytes);
  // Read before CloseHandle, which could overwrite the last error.
  const DWORD writeError = GetLastError();
  if (!CloseHandle(h) || !written) {
    DeleteFileW(temp);
    // A failed write reports the write's error; otherwise the failed close's own.
    Fill(error, written ? GetLastError() : writeError);
    return false;
  }
  // The new file takes the old one's attributes (hidden, archive ...); its
  // security comes from the folder, as the old file's did.
  if (exists) SetFileAttributesW(temp, attributes & ~FILE_ATTRIBUTE_NORMAL);
  // The temporary file sits in the target's folder, so the move stays on one volume.
  // MOVEFILE_WRITE_THROUGH returns only once the move is flushed.
  if (MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  // Held open by another program without delete sharing: write in place,
  // as replacing the contents of an open file is still allowed there.
  DeleteFileW(temp);
  return WriteWholeFile(path, bytes, exclusive, error);
}

bool RemoveFile(std::u16string_view path) { return DeleteFileW(W(path).c_str()) != 0; }

bool CopyFileTo(std::u16string_view from, std::u16string_view to) {
  return CopyFileW(W(from).c_str(), W(to).c_str(), FALSE) != 0;
}

bool CreateDirectories(std::u16string_view path) {
  std::wstring p = W(path);
  for (auto& c : p) if (c == L'/') c = L'\\';
  // SHCreateDirectoryExW makes every missing level but fails when the folder already exists; the
  // DirectoryExists check turns that case into success.
  if (SHCreateDirectoryExW(nullptr, p.c_str(), nullptr) == ERROR_SUCCESS) return true;
  return DirectoryExists(path);
}

std::u16string NativePath(std::u16string_view path) { return std::u16string(path); }

std::u16string CurrentDirectory() {
  // The first call returns the length with its terminator; the second returns it without, so the
  // resize drops the terminator.
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring buffer(n, L'\0');
  n = GetCurrentDirectoryW(n, buffer.data());
  buffer.resize(n);
  return StripTrailingSeparator(U(buffer));
}

std::u16string TempFolder() {
  wchar_t buffer[MAX_PATH + 2] = {};
  // GetTempPathW ends the path with a backslash, which is then stripped.
  DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  return StripTrailingSeparator(U(buffer, n));
}

std::u16string AppDataFolder() { return ShellFolder(CSIDL_APPDATA); }

std::u16string ProgramPath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    // When the buffer is too small, the name is cut and n equals the buffer size, so the buffer
    // doubles (260, 520, ...) until n is smaller.
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n < buffer.size()) return U(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::u16string WindowsFolder() {
  wchar_t buffer[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
  return U(buffer, n);
}

std::u16string SystemFolder() {
  wchar_t buffer[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  return U(buffer, n);
}

char16_t PathSeparator() { return u'\\'; }
bool FileNamesIgnoreCase() { return true; }

int AnsiCodePage() { return static_cast<int>(GetACP()); }

std::u16string AnsiToUtf16(std::string_view bytes) {
  if (bytes.empty()) return {};
  // The first call only measures, the second converts into a buffer of that size.
  int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return U(out);
}

bool Utf16ToAnsi(std::u16string_view text, std::string& bytes) {
  bytes.clear();
  if (text.empty()) return true;
  const std::wstring w = W(text);
  BOOL usedDefault = FALSE;
  // WC_NO_BEST_FIT_CHARS turns a character with no exact form in the code page into the default
  // character instead of a look-alike. The result is then false, but bytes still hold the
  // conversion.
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), nullptr, 0,
                              nullptr, &usedDefault);
  bytes.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), bytes.data(), n,
                      nullptr, &usedDefault);
  return !usedDefault;
}

// The low 10 bits of a LANGID are the primary language, so every Japanese sublanguage matches.
bool SystemLanguageIsJapanese() { return (GetSystemDefaultLangID() & 0x3FF) == LANG_JAPANESE; }

uint64_t TickCountMs() { return GetTickCount64(); }

// Negative times are clamped to 0.
void SleepMs(int milliseconds) { Sleep(milliseconds < 0 ? 0 : static_cast<DWORD>(milliseconds)); }

bool ReadShellLink(std::u16string_view path, std::u16string& target, std::u16string& arguments) {
  target.clear();
  arguments.clear();
  // Initialises COM for this call only; a failure here still lets the shell link be tried.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool ok = false;
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      if (SUCCEEDED(file->Load(W(path).c_str(), STGM_READ))) {
        // Large enough for a 32767-character extended path plus its terminator.
        std::vector<wchar_t> buffer(32768, L'\0');
        if (SUCCEEDED(link->GetPath(buffer.data(), static_cast<int>(buffer.size()), nullptr, 0))) {
          target = U(buffer.data(), wcslen(buffer.data()));
          buffer[0] = L'\0';
          if (SUCCEEDED(link->GetArguments(buffer.data(), static_cast<int>(buffer.size()))))
            arguments = U(buffer.data(), wcslen(buffer.data()));
          // A link that yields an empty target path counts as unreadable; failing GetArguments
          // only leaves arguments empty.
          ok = !target.empty();
        }
      }
      file->Release();
    }
    link->Release();
  }
  // Balance our own initialisation only; a thread already in another
  // apartment (RPC_E_CHANGED_MODE) keeps it.
  if (SUCCEEDED(init)) CoUninitialize();
  return ok;
}

int ShowMessageBox(void* owner, std::u16string_view text, std::u16string_view caption, unsigned style) {
  const std::wstring t = W(text);
  const std::wstring c = W(caption);
  // An empty caption passes null, so the system's default title is shown.
  return MessageBoxW(static_cast<HWND>(owner), t.c_str(), caption.empty() ? nullptr : c.c_str(), style);
}

std::vector<std::u16string> CommandLineArguments(int, char**) {
  std::vector<std::u16string> out;
  int count = 0;
  // argc and argv are ignored; the wide command line is parsed again so that arguments outside the
  // ANSI code page survive. If parsing fails, the list is empty.
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; args && i < count; ++i) out.push_back(U(args[i], wcslen(args[i])));
  if (args) LocalFree(args);
  return out;
}

namespace {
// Console: write UTF-16 so every character shows. Redirected: raw UTF-8.
void WriteHandle(DWORD which, std::string_view utf8) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE || utf8.empty()) return;
  DWORD mode;
  // GetConsoleMode succeeds only for a console handle, so this tells a console from a file or
  // pipe.
  if (GetConsoleMode(h, &mode)) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    DWORD written;
    WriteConsoleW(h, w.data(), static_cast<DWORD>(w.size()), &written, nullptr);
    return;
  }
  size_t done = 0;
  // WriteFile may write less than asked, so the loop continues from where it stopped and gives up
  // silently on an error.
  while (done < utf8.size()) {
    DWORD written = 0;
    if (!WriteFile(h, utf8.data() + done, static_cast<DWORD>(utf8.size() - done), &written, nullptr)) return;
    done += written;
  }
}
}  // namespace

void WriteStdout(std::string_view utf8) { WriteHandle(STD_OUTPUT_HANDLE, utf8); }
void WriteStderr(std::string_view utf8) { WriteHandle(STD_ERROR_HANDLE, utf8); }

namespace {
// Each thread has its own hook, so setting it affects only the calling thread.
thread_local MessageRoundHook messageRoundHook = nullptr;
}  // namespace

void SetMessageRoundHook(MessageRoundHook hook) { messageRoundHook = hook; }

// Drains every message queued for this thread, then calls the hook once per round, even when no
// message was waiting.
void ProcessPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (messageRoundHook) messageRoundHook();
}

}  // namespace orba::platform
