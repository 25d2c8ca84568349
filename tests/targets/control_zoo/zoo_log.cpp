#include "zoo_log.h"

#include <windows.h>

namespace zoo {
namespace {

HANDLE logFile = INVALID_HANDLE_VALUE;

std::string ToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

void OpenLog(const std::wstring& path) {
  if (path.empty()) return;
  // Shared for reading, writing and deleting: the test reads the file while
  // we write it and removes it afterwards.
  logFile = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void CloseLog() {
  if (logFile != INVALID_HANDLE_VALUE) CloseHandle(logFile);
  logFile = INVALID_HANDLE_VALUE;
}

void LogLine(std::wstring_view line) {
  if (logFile == INVALID_HANDLE_VALUE) return;
  std::string bytes = ToUtf8(line);
  bytes += '\n';
  DWORD written = 0;
  // One WriteFile per line: no buffering in this process, so the line is
  // visible to readers the moment the call returns.
  WriteFile(logFile, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring Quote(std::wstring_view text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    switch (c) {
      case L'\\': out += L"\\\\"; break;
      case L'"': out += L"\\\""; break;
      case L'\r': out += L"\\r"; break;
      case L'\n': out += L"\\n"; break;
      default: out += c;
    }
  }
  out += L'"';
  return out;
}

std::wstring Hex(uint64_t value) {
  wchar_t buffer[24];
  wsprintfW(buffer, L"0x%I64X", value);
  return buffer;
}

std::wstring Num(int64_t value) { return std::to_wstring(value); }

}  // namespace zoo
