// SystemProbe.exe: a console program for the DOSCMD tests (see README.md).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

void Write(const std::string& bytes) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

UINT OutputCodePage() {
  const UINT cp = GetConsoleOutputCP();
  return cp != 0 ? cp : GetOEMCP();
}

std::string InCodePage(const std::wstring& text, UINT cp) {
  const int n = WideCharToMultiByte(cp, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(cp, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"write" && argc > 2) {
    const long long total = static_cast<long long>(_wtoi(argv[2])) * 1024 * 1024;
    std::string block;
    long long line = 0, sent = 0;
    while (sent < total) {
      char text[64];
      const int n = std::snprintf(text, sizeof text, "%09lld abcdefghijklmnopqrstuvwxyz\r\n", ++line);
      block.append(text, static_cast<size_t>(n));
      if (block.size() >= 65536 || sent + static_cast<long long>(block.size()) >= total) {
        if (sent + static_cast<long long>(block.size()) > total) block.resize(static_cast<size_t>(total - sent));
        Write(block);
        sent += static_cast<long long>(block.size());
        block.clear();
      }
    }
    Write("end\r\n");
    return 0;
  }
  if (mode == L"japanese") {
    Write(InCodePage(L"日本語のテキスト\r\n二行目\r\n", OutputCodePage()));
    return 0;
  }
  if (mode == L"forever" && argc > 2) {
    HANDLE file = CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, "running", 7, &written, nullptr);
    CloseHandle(file);
    for (;;) Sleep(1000);
  }
  if (mode == L"args") {
    // The command line after the program's own name.
    const wchar_t* p = GetCommandLineW();
    if (*p == L'"') {
      for (++p; *p && *p != L'"'; ++p) {
      }
      if (*p) ++p;
    } else {
      while (*p && *p != L' ') ++p;
    }
    while (*p == L' ') ++p;
    std::string out;
    for (; *p; ++p) {
      if (*p < 0x80) {
        out += static_cast<char>(*p);
      } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(*p));
        out += escaped;
      }
    }
    Write(out + "\r\n");
    return 0;
  }
  if (mode == L"stdin") {
    std::string all;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0)
      all.append(buffer, read);
    Write("stdin=[" + all + "]\r\n");
    return 0;
  }
  if (mode == L"exit" && argc > 2) return _wtoi(argv[2]);
  Write("unknown mode\r\n");
  return 1;
}
