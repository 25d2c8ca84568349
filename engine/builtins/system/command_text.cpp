/*
 * Builds the command lines of DOSCMD and POWERSHELL and turns the bytes their programs write back
 * into text. DosCommandLine builds on DosCommandText, and DosOutputText decodes cmd's output.
 * PowerShellArguments encodes the command through Base64, and PowerShellOutputText decodes its
 * output. Both PowerShell functions use the UTF-8 prefix, and both output decoders use NulAsBlank.
 */
#include "engine/builtins/system/command_text.h"

#include <vector>

#include "engine/common/string_helpers.h"
#include "engine/common/utf.h"
#include "engine/platform/platform.h"
#include "engine/platform/process.h"

namespace orba::builtins::system {
namespace {

void NulAsBlank(std::u16string& text) {
  for (char16_t& c : text)
    if (c == u'\0') c = u' ';
}

}  // namespace

std::u16string DosCommandText(std::u16string_view command) {
  std::u16string joined;
  // Example: "  dir CR LF CR LF echo (a) " gives the line dir, an empty line that is dropped, and
  // echo (a). They join as dir & echo (a), which holds a blank and so is quoted.
  std::u16string_view rest = TrimBlanksView(command);
  while (!rest.empty()) {
    const size_t end = rest.find_first_of(u"\r\n");
    const std::u16string_view line = TrimBlanksView(rest.substr(0, end));
    if (!line.empty()) {
      if (!joined.empty()) joined += u" & ";
      joined += line;
    }
    if (end == std::u16string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  const bool quotedAlready = joined.size() >= 2 && joined[0] == u'"' && joined[1] == u'"';
  if (!quotedAlready && joined.find_first_of(u" (") != std::u16string::npos) joined = u"\"" + joined + u"\"";
  return joined;
}

std::u16string DosCommandLine(std::u16string_view cmdPath, std::u16string_view command, int option) {
  return u"\"" + std::u16string(cmdPath) + ((option & kDosUnicode) ? u"\" /U/C " : u"\" /C ") +
         DosCommandText(command);
}

std::u16string DosOutputText(std::string_view bytes, bool unicode, int codePage) {
  std::u16string text;
  if (unicode) {
    // Bytes are read as little-endian pairs; an odd last byte is dropped.
    text.resize(bytes.size() / 2);
    for (size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  } else {
    text = platform::CodePageToUtf16(bytes, codePage);
  }
  NulAsBlank(text);
  return text;
}

std::u16string Base64(std::string_view bytes) {
  static const char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::u16string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t block = 0;
    for (size_t k = 0; k < 3; ++k)
      block = (block << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (size_t k = 0; k < 4; ++k)
      out += k <= n ? kAlphabet[(block >> (18 - 6 * k)) & 63] : u'=';
  }
  return out;
}

std::u16string PowerShellArguments(std::u16string_view command, int option, bool capturing) {
  std::u16string text(command);
  // The prefix is added only when output is captured, and it is added to a command sent as written
  // too.
  if ((option & kPowerShellUtf8) && capturing) text = std::u16string(kPowerShellUtf8Prefix) + text;
  if (option & kPowerShellAsWritten) return text;
  std::string utf16le;
  utf16le.reserve(text.size() * 2);
  for (const char16_t c : text) {
    // The low byte goes first, giving UTF-16LE for -EncodedCommand.
    utf16le.push_back(static_cast<char>(c & 0xFF));
    utf16le.push_back(static_cast<char>(c >> 8));
  }
  return u"-EncodedCommand " + Base64(utf16le);
}

std::u16string PowerShellOutputText(std::string_view bytes, int option) {
  std::u16string text = IsValidUtf8(bytes) ? Utf8ToUtf16(bytes) : platform::AnsiToUtf16(bytes);
  NulAsBlank(text);
  if (option & kPowerShellUtf8) text = ReplaceAll(text, kPowerShellUtf8Prefix, u"");
  std::u16string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Example: a LF b CR LF becomes a CR LF b CR LF; an LF that already follows a CR is kept as it
    // is.
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) lines += u'\r';
    lines += text[i];
  }
  if (!lines.empty() && lines[0] == 0xFEFF) lines.erase(0, 1);
  return lines;
}

}  // namespace orba::builtins::system
