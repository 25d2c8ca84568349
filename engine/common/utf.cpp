#include "engine/common/utf.h"

namespace orba {
namespace {

// Decodes one UTF-8 sequence at bytes[i]; returns the code point or -1 when
// the sequence is malformed. `length` receives how many bytes it took (at
// least 1, so a caller always advances).
long DecodeOne(std::string_view bytes, size_t i, size_t& length) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  length = 1;
  if (b0 < 0x80) return b0;
  int extra;
  long cp;
  long min;
  if (b0 >= 0xC2 && b0 <= 0xDF) { extra = 1; cp = b0 & 0x1F; min = 0x80; }
  else if (b0 >= 0xE0 && b0 <= 0xEF) { extra = 2; cp = b0 & 0x0F; min = 0x800; }
  else if (b0 >= 0xF0 && b0 <= 0xF4) { extra = 3; cp = b0 & 0x07; min = 0x10000; }
  else return -1;
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= bytes.size()) { length = static_cast<size_t>(k); return -1; }  // truncated
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if ((b & 0xC0) != 0x80) { length = static_cast<size_t>(k); return -1; }
    cp = (cp << 6) | (b & 0x3F);
  }
  length = static_cast<size_t>(extra + 1);
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  return cp;
}

}  // namespace

// Both conversions write into a buffer sized for the worst case and cut it
// to length at the end: files and logs are read and written whole, mostly
// ASCII, and a check of capacity per character would cost more than the
// conversion itself.
std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out(utf8.size(), u'\0');  // never more units than bytes
  char16_t* to = out.data();
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    if (b0 < 0x80) {
      *to++ = b0;
      ++i;
      continue;
    }
    size_t length;
    const long cp = DecodeOne(utf8, i, length);
    i += length;
    if (cp < 0) {
      *to++ = u'\uFFFD';
    } else if (cp < 0x10000) {
      *to++ = static_cast<char16_t>(cp);
    } else {  // four bytes give two units
      const long v = cp - 0x10000;
      *to++ = static_cast<char16_t>(0xD800 + (v >> 10));
      *to++ = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out(utf16.size() * 3, '\0');  // a unit gives at most three bytes (a pair four)
  char* to = out.data();
  for (size_t i = 0; i < utf16.size(); ++i) {
    unsigned long cp = utf16[i];
    if (cp < 0x80) {
      *to++ = static_cast<char>(cp);
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x800) {
      *to++ = static_cast<char>(0xC0 | (cp >> 6));
      *to++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *to++ = static_cast<char>(0xE0 | (cp >> 12));
      *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *to++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *to++ = static_cast<char>(0xF0 | (cp >> 18));
      *to++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *to++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t length;
    if (DecodeOne(bytes, i, length) < 0) return false;
    i += length;
  }
  return true;
}

}  // namespace orba
