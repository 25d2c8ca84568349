/*
 * Reads and writes text files as lists of lines, detecting the encoding on read and choosing it on
 * write. ReadTextFile decodes with DecodeText, and WriteTextFile encodes with EncodeText, which
 * joins the lines with CRLF. Both return false on success and true on failure, and fill `error`
 * only on failure. Both retry a failed file operation up to kAttempts times, pumping window
 * messages between attempts.
 */
#include "engine/common/text_file.h"

#include <new>

#include "engine/common/message_box.h"
#include "engine/common/pump.h"
#include "engine/common/string_helpers.h"
#include "engine/common/utf.h"

namespace orba {
namespace {

constexpr int kAttempts = 3;

// Between attempts: 100 ms of sleep, then 100 pumping rounds, so windows stay responsive while the
// file operation waits.
void WaitBeforeRetry() {
  platform::SleepMs(100);
  PumpMessages(100);
}

std::u16string DecodeUtf16Le(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2 + 1);
  size_t i = 0;
  // Low byte first: the bytes 0x41 0x00 give u'A'.
  for (; i + 1 < bytes.size(); i += 2)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  if (i < bytes.size()) out.push_back(u'\uFFFD');  // a truncated last unit
  return out;
}

std::string EncodeUtf16Le(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

bool HasHighByte(std::string_view bytes) {
  for (char b : bytes)
    if (static_cast<unsigned char>(b) >= 0x80) return true;
  return false;
}

bool StartsWith(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

bool MentionsOutOfMemory(std::u16string_view text) {
  return UpperCase(text).find(u"OUT OF MEMORY") != std::u16string::npos;
}

}  // namespace

TextLines SplitTextLines(std::u16string_view text) {
  TextLines lines;
  size_t start = 0;
  // CR, LF and CRLF each end one line, and a final line break adds no empty line. So "a\r\n\r\nb"
  // gives {"a", "", "b"}, and an empty text gives no lines.
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::u16string JoinTextLines(const TextLines& lines, bool noFinalLineBreak) {
  size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  std::u16string text;
  text.reserve(size);
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    // Every line gets CRLF, except the last when noFinalLineBreak is set.
    if (!(noFinalLineBreak && i + 1 == lines.size())) text += u"\r\n";
  }
  return text;
}

TextLines DecodeText(std::string_view bytes, int& encoding) {
  TextLines lines;
  if (StartsWith(bytes, "\xFF\xFE")) {
    encoding = kEncodingUtf16Le;
    lines = SplitTextLines(DecodeUtf16Le(bytes.substr(2)));
  } else if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    encoding = kEncodingUtf8Bom;
    lines = SplitTextLines(Utf8ToUtf16(bytes.substr(3)));
  } else if (HasHighByte(bytes) && IsValidUtf8(bytes)) {
    encoding = kEncodingUtf8;
    lines = SplitTextLines(Utf8ToUtf16(bytes));
  } else {
    encoding = kEncodingAnsi;
    lines = SplitTextLines(platform::AnsiToUtf16(bytes));
  }
  return lines;
}

std::string EncodeText(const TextLines& lines, int encoding, bool noFinalLineBreak) {
  const std::u16string text = JoinTextLines(lines, noFinalLineBreak);
  switch (encoding) {
    // Always ANSI, whatever Utf16ToAnsi reports.
    case kEncodingAnsiForced: {
      std::string bytes;
      platform::Utf16ToAnsi(text, bytes);
      return bytes;
    }
    case kEncodingUtf8:
      return Utf16ToUtf8(text);
    case kEncodingUtf8Bom:
      return "\xEF\xBB\xBF" + Utf16ToUtf8(text);
    case kEncodingUtf16Le:
      return "\xFF\xFE" + EncodeUtf16Le(text);
    default: {  // kEncodingAnsi and unknown codes: ANSI when nothing is lost
      std::string bytes;
      // The round trip back to UTF-16 must reproduce the text exactly; otherwise UTF-8 without a
      // mark is written so that no character is lost.
      if (platform::Utf16ToAnsi(text, bytes) && platform::AnsiToUtf16(bytes) == text) return bytes;
      return Utf16ToUtf8(text);
    }
  }
}

bool ReadTextFile(std::u16string_view path, TextLines& lines, int& encoding, platform::FileError* error) {
  lines.clear();
  // The outputs are reset first, so a failed read leaves no lines and the ANSI code.
  encoding = kEncodingAnsi;
  platform::FileError failure;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    // Reset on each attempt, so `error` reports the last attempt's failure.
    failure = {};
    try {
      std::string bytes;
      if (platform::ReadWholeFile(path, bytes, &failure)) {
        lines = DecodeText(bytes, encoding);
        return false;
      }
    } catch (const std::bad_alloc&) {
      // A failed allocation becomes an ordinary failure whose text the out-of-memory check below
      // catches.
      lines.clear();
      failure.notFound = false;
      failure.text = u"Out of memory";
    }
    if (failure.notFound) break;  // a missing file will not appear by waiting
    if (MentionsOutOfMemory(failure.text)) {
      MessageBoxText(nullptr, u"File: Out Of Memory", kMbOk | kMbIconError);
      break;
    }
    // There is no wait after the final attempt.
    if (attempt < kAttempts) WaitBeforeRetry();
  }
  if (error) *error = failure;
  return true;
}

bool WriteTextFile(std::u16string_view path, const TextLines& lines, int encoding, bool exclusive,
                   bool noFinalLineBreak, HeldFile* heldFile, platform::FileError* error) {
  platform::FileError failure;
  std::string bytes;
  try {
    // Encoded once, before the loop, so every retry writes the same bytes.
    bytes = EncodeText(lines, encoding, noFinalLineBreak);
  } catch (const std::bad_alloc&) {
    failure.text = u"Out of memory";
    if (error) *error = failure;
    return true;
  }
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    failure = {};
    // With a held file the bytes go through it and `failure` keeps its default notFound of false,
    // so a failed Rewrite is always retried.
    const bool written = heldFile ? heldFile->Rewrite(bytes)
                                  : platform::ReplaceWholeFile(path, bytes, exclusive, &failure);
    if (written) {
      if (heldFile) heldFile->Close();
      // A few pumping rounds after a successful write keep the windows responsive.
      PumpMessages(10);
      return false;
    }
    if (failure.notFound) break;  // no such folder: waiting will not make one
    if (attempt < kAttempts) WaitBeforeRetry();
  }
  if (error) *error = failure;
  return true;
}

}  // namespace orba
