// ENCODE(x, code) and DECODE(x, code), by the CODE_ constants: ANSI byte
// texts, URL encoding, UTF-8, HTML entities and byte arrays.
#include <cmath>

#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/text/text_common.h"
#include "engine/builtins/text/text_encode.h"
#include "engine/builtins/text/text_functions.h"
#include "engine/common/utf.h"
#include "engine/lang/data/value.h"
#include "engine/platform/platform.h"

namespace orba::builtins::text {

namespace {

using lang::Value;

// The values of the CODE_ constants as a script passes them; any other number returns the text
// unchanged in both Encode and Decode.
enum Code : int64_t {
  kCodeAnsi = 1,
  kCodeUrl = 2,
  kCodeUtf8 = 3,
  kCodeHtml = 4,
  kCodeByteArray = 5,
  kCodeByteArrayW = 6,
};

// A byte array (VAR_ARRAY + VAR_BYTE, index 0 first); NULL for no bytes.
Value ByteArray(std::string_view bytes) {
  // No bytes give NULL rather than an empty array; Decode turns NULL back into an empty text.
  if (bytes.empty()) return Value::Null();
  Value array = Value::Array({lang::ArrayBound{0, static_cast<int64_t>(bytes.size())}}, lang::vt::kUI1);
  std::vector<Value>& elements = array.MutableArrayElements();
  for (size_t i = 0; i < bytes.size(); ++i)
    elements[i] = Value::Integer(lang::vt::kUI1, static_cast<unsigned char>(bytes[i]));
  return array;
}

// The bytes of an array value: each element's number, low 8 bits (a byte
// array's elements are bytes already). No value for anything but an array.
std::optional<std::string> ArrayBytes(const Value& value) {
  if (!value.IsArray()) return std::nullopt;
  std::string bytes;
  bytes.reserve(value.ArrayElementCount());
  for (const Value& element : value.ArrayElements()) {
    const std::optional<double> number = lang::ToDouble(element);
    // NaN, infinities, non-numbers and values beyond the 64-bit range count as 0. Other values are
    // truncated toward zero, so 300.7 gives 300, stored as 44 (300 & 0xFF), and -1 gives 0xFF
    // through the unsigned cast.
    const int64_t whole = number && std::isfinite(*number) && std::fabs(*number) < 9.2e18 ? static_cast<int64_t>(*number) : 0;
    bytes.push_back(static_cast<char>(static_cast<uint64_t>(whole) & 0xFF));
  }
  return bytes;
}

std::string Utf16LeBytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    // Low byte first: u'A' (0x0041) gives 0x41 then 0x00.
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

std::u16string FromUtf16LeBytes(std::string_view bytes) {
  // An odd byte count drops the last byte, since only whole pairs make units.
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return text;
}

void Encode(BuiltinCall& call) {
  const std::u16string& text = call.args.Text(0);
  switch (IntegerArgument(call.args, 1)) {
    case kCodeAnsi: call.result = ByteTextValue(ToAnsiBytes(text)); return;
    // URL encoding escapes the ANSI bytes of the text, not its UTF-16 units.
    case kCodeUrl: call.result = ByteTextValue(UrlEncodeBytes(ToAnsiBytes(text))); return;
    case kCodeUtf8: call.result = ByteTextValue(Utf16ToUtf8(text)); return;
    case kCodeHtml: call.result = Value::String(HtmlEncode(text)); return;
    case kCodeByteArray: call.result = ByteArray(ToAnsiBytes(text)); return;
    case kCodeByteArrayW: call.result = ByteArray(Utf16LeBytes(text)); return;
    default: call.result = Value::String(text); return;
  }
}

void Decode(BuiltinCall& call) {
  const std::u16string& text = call.args.Text(0);
  // The raw value is read as well as the text because the byte-array codes need the array itself.
  const Value& value = call.args.ValueAt(0);
  const int64_t code = IntegerArgument(call.args, 1);
  switch (code) {
    case kCodeUrl: {
      std::u16string error;
      std::optional<std::string> bytes = UrlDecodeBytes(ToAnsiBytes(text), error);
      if (!bytes) {
        // A malformed URL escape raises an exception with UrlDecodeBytes's message and leaves the
        // result unset.
        ReportException(call, error);
        return;
      }
      call.result = ByteTextValue(*bytes);
      return;
    }
    case kCodeUtf8: call.result = Value::String(Utf8ToUtf16(ToAnsiBytes(text))); return;
    case kCodeHtml: call.result = Value::String(HtmlDecode(text)); return;
    case kCodeByteArray:
    case kCodeByteArrayW: {
      // Empty or NULL, which is what ByteArray gives for no bytes, decodes to an empty text.
      if (value.IsEmpty() || value.IsNull()) {
        call.result = Value::String(std::u16string());
        return;
      }
      const std::optional<std::string> bytes = ArrayBytes(value);
      if (!bytes) break;  // no array: the text unchanged
      // CODE_BYTEARRAY takes the bytes as an ANSI byte text; the wide form pairs them as UTF-16LE
      // units.
      call.result = code == kCodeByteArray ? ByteTextValue(*bytes) : Value::String(FromUtf16LeBytes(*bytes));
      return;
    }
    default: break;
  }
  // Reached for unknown codes, for the ANSI code, and for a byte-array code given something other
  // than an array.
  call.result = Value::String(text);
}

}  // namespace

void RegisterEncodeFunctions(BuiltinRegistry& registry) {
  registry.Register(BuiltinCode(u"ENCODE"), Encode);
  registry.Register(BuiltinCode(u"DECODE"), Decode);
}

}  // namespace orba::builtins::text
