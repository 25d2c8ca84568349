// A stand-in for the PowerShell host in the Wine test prefix (README.md).
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kUtf8Prefix[] = L"[Console]::OutputEncoding=[Text.Encoding]::UTF8;";

// Each recognised Base64 character adds 6 bits to `block`, and a byte is emitted whenever 8 or
// more bits are pending. "=" padding and any other character are skipped. Byte pairs then become
// little-endian UTF-16 code units, and an odd last byte is dropped. Example: "QQA=" gives the
// bytes 0x41 and 0x00, which is L"A".
std::wstring DecodeBase64(const std::wstring& text) {
  std::vector<unsigned char> bytes;
  unsigned block = 0;
  int bits = 0;
  for (const wchar_t c : text) {
    int v;
    if (c >= L'A' && c <= L'Z') v = c - L'A';
    else if (c >= L'a' && c <= L'z') v = c - L'a' + 26;
    else if (c >= L'0' && c <= L'9') v = c - L'0' + 52;
    else if (c == L'+') v = 62;
    else if (c == L'/') v = 63;
    else continue;  // "=" and anything else
    block = (block << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<unsigned char>((block >> bits) & 0xFF));
    }
  }
  std::wstring out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) out += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
  return out;
}

// Only spaces and tabs are stripped, from both ends; an empty or all-blank string gives "".
std::wstring Trim(const std::wstring& s) {
  const size_t a = s.find_first_not_of(L" \t");
  if (a == std::wstring::npos) return L"";
  return s.substr(a, s.find_last_not_of(L" \t") - a + 1);
}

// The command line after the program's own name.
std::wstring Arguments() {
  // A quoted program name ends at its closing quote, an unquoted one at the first space; Trim then
  // drops the spaces before the arguments.
  const wchar_t* p = GetCommandLineW();
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ') ++p;
  }
  return Trim(p);
}

}  // namespace

int wmain() {
  std::wstring arguments = Arguments();
  std::wstring command = arguments;
  const std::wstring encoded = L"-EncodedCommand ";
  // Decoding happens only when the arguments start with exactly "-EncodedCommand " and a single
  // space; anything else is run as plain text.
  if (arguments.compare(0, encoded.size(), encoded) == 0) command = DecodeBase64(arguments.substr(encoded.size()));

  std::wstring body = command;
  // This prefix chooses both the output code page and the BOM below. It is cut from the statements
  // but stays in the echoed "received:" line.
  const bool utf8 = command.compare(0, wcslen(kUtf8Prefix), kUtf8Prefix) == 0;
  if (utf8) body = command.substr(wcslen(kUtf8Prefix));
  std::wstring out = L"received: " + command + L"\n";
  int exitCode = 0;
  size_t start = 0;
  // The body is split at every ';', even one inside quotes. Using `<=` lets an empty body still
  // make one pass with an empty statement.
  while (start <= body.size()) {
    const size_t end = body.find(L';', start);
    const std::wstring statement = Trim(body.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (statement.compare(0, 13, L"Write-Output ") == 0) {
      std::wstring text = Trim(statement.substr(13));
      // Only one pair of enclosing single quotes is removed: 'hi' prints hi, while "hi" keeps its
      // double quotes.
      if (text.size() >= 2 && text.front() == L'\'' && text.back() == L'\'') text = text.substr(1, text.size() - 2);
      out += text + L"\n";
    } else if (statement.compare(0, 12, L"Start-Sleep ") == 0) {
      // _wtoi reads the leading digits as seconds; text that is not a number gives 0, so there is
      // no wait.
      Sleep(static_cast<DWORD>(_wtoi(statement.c_str() + 12)) * 1000);
    } else if (statement.compare(0, 5, L"exit ") == 0) {
      // The last exit statement wins, and statements after it still run.
      exitCode = _wtoi(statement.c_str() + 5);
    }
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  const UINT cp = utf8 ? CP_UTF8 : CP_ACP;
  std::string bytes = utf8 ? "\xEF\xBB\xBF" : "";
  // The first call only measures the converted length; the second fills the buffer.
  const int n = WideCharToMultiByte(cp, 0, out.c_str(), static_cast<int>(out.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(cp, 0, out.c_str(), static_cast<int>(out.size()), text.data(), n, nullptr, nullptr);
  bytes += text;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  return exitCode;
}
