// SystemProbe.exe: a console program for the DOSCMD tests (see README.md).
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

// Bytes go to standard output unconverted, and the result of WriteFile is not checked.
void Write(const std::string& bytes) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// When GetConsoleOutputCP reports 0, the OEM code page is used instead.
UINT OutputCodePage() {
  const UINT cp = GetConsoleOutputCP();
  return cp != 0 ? cp : GetOEMCP();
}

// A measuring call sizes the buffer, then a second call converts into it.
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
    // argv[2] is in mebibytes: 2 gives 2,097,152 bytes, and 0 or less writes only "end".
    const long long total = static_cast<long long>(_wtoi(argv[2])) * 1024 * 1024;
    std::string block;
    long long line = 0, sent = 0;
    while (sent < total) {
      char text[64];
      // Each line is a 9-digit counter, a space, 26 letters and CRLF, which is 38 bytes.
      const int n = std::snprintf(text, sizeof text, "%09lld abcdefghijklmnopqrstuvwxyz\r\n", ++line);
      block.append(text, static_cast<size_t>(n));
      // Output goes out in blocks of about 64 KiB. The last block is cut so exactly `total` bytes
      // are sent, possibly mid-line, before "end".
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
    // Writing "running" to the file tells the caller the program has started. It then sleeps until
    // killed.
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
    // Reading stops at end of input or on a failed read; the bytes are echoed unchanged between
    // the brackets.
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0)
      all.append(buffer, read);
    Write("stdin=[" + all + "]\r\n");
    return 0;
  }
  if (mode == L"tone" && argc > 3) {
    // A WAV file: a 440 Hz tone of argv[3] milliseconds, 22,050 Hz, 16-bit mono.
    const uint32_t rate = 22050, samples = rate * static_cast<uint32_t>(_wtoi(argv[3])) / 1000;
    // "...." reserves the RIFF size field, which is patched once the length is known.
    std::string wav = "RIFF....WAVEfmt ";
    auto put32 = [&wav](uint32_t v) { for (int i = 0; i < 4; ++i) wav += static_cast<char>(v >> (8 * i)); };
    auto put16 = [&wav](uint16_t v) { wav += static_cast<char>(v); wav += static_cast<char>(v >> 8); };
    // The fmt chunk holds a 16-byte length, PCM format 1, one channel, the rate, a byte rate of
    // rate × 2, a block align of 2 and 16 bits per sample.
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    wav += "data";
    put32(samples * 2);
    // Each sample is a sine of amplitude 8000, well inside the 16-bit range.
    for (uint32_t i = 0; i < samples; ++i) put16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 2 * 3.14159265 * 440 / rate))));
    // The RIFF size counts everything after the first 8 bytes and is stored little-endian in bytes
    // 4 to 7.
    const uint32_t riff = static_cast<uint32_t>(wav.size() - 8);
    for (int i = 0; i < 4; ++i) wav[4 + i] = static_cast<char>(riff >> (8 * i));
    HANDLE file = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    const bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, wav.data(), static_cast<DWORD>(wav.size()), &written, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // Exit code 1 means the file could not be created or written.
    return ok ? 0 : 1;
  }
  if (mode == L"size" && argc > 2) {
    // The size of a file in bytes, -1 when it is missing.
    WIN32_FILE_ATTRIBUTE_DATA data;
    long long size = -1;
    if (GetFileAttributesExW(argv[2], GetFileExInfoStandard, &data))
      size = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    Write(std::to_string(size));
    return 0;
  }
  // Text that is not a number gives exit code 0.
  if (mode == L"exit" && argc > 2) return _wtoi(argv[2]);
  // A missing or unknown mode, or one without its needed arguments, ends up here.
  Write("unknown mode\r\n");
  return 1;
}
