// The byte-text functions: LENGTHB, COPYB, POSB, ASCB, CHRB and ISUNICODE.
// They measure and cut the text in the system's ANSI code page; COPYB and
// CHRB give byte texts (VAR_ASTR) and set the frame's byte-text flag, so
// that "+" joins two of them even when both look like numbers.
#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/text/text_common.h"
#include "engine/builtins/text/text_functions.h"
#include "engine/builtins/text/text_search.h"
#include "engine/lang/data/frame.h"
#include "engine/platform/platform.h"

namespace orba::builtins::text {

namespace {

using lang::Value;

void LengthB(BuiltinCall& call) {
  call.result = CountValue(static_cast<int64_t>(ToAnsiBytes(call.args.Text(0)).size()));
}

// COPYB(x, start [, length]): bytes, a start below 1 counting as 1.
void CopyB(BuiltinCall& call) {
  const std::string bytes = ToAnsiBytes(call.args.Text(0));
  const int64_t start = std::max<int64_t>(IntegerArgument(call.args, 1), 1);
  std::string_view cut;
  if (static_cast<uint64_t>(start - 1) < bytes.size()) {
    cut = std::string_view(bytes).substr(static_cast<size_t>(start - 1));
    if (call.args.Given(2)) {
      const int64_t length = IntegerArgument(call.args, 2);
      cut = length <= 0 ? std::string_view() : cut.substr(0, static_cast<size_t>(std::min<uint64_t>(length, cut.size())));
    }
  }
  call.result = ByteTextValue(cut);
  call.context.frame.byteTextFlag = true;
}

// POSB(searched-for, x [, n]): as POS, in bytes.
void PosB(BuiltinCall& call) {
  const Folding folding{.ignoreCase = SearchFolding(call).ignoreCase, .yenIsBackslash = false};
  const std::string needle = ToAnsiBytes(Fold(call.args.Text(0), folding));
  const std::string haystack = ToAnsiBytes(Fold(call.args.Text(1), folding));
  call.result = CountValue(FindByteOccurrence(needle, haystack, IntegerArgument(call.args, 2)));
}

void AscB(BuiltinCall& call) {
  const std::string bytes = ToAnsiBytes(call.args.Text(0));
  call.result = CountValue(bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]));
}

void ChrB(BuiltinCall& call) {
  const char byte = static_cast<char>(static_cast<uint64_t>(IntegerArgument(call.args, 0)) & 0xFF);
  call.result = ByteTextValue(std::string_view(&byte, 1));
  call.context.frame.byteTextFlag = true;
}

// ISUNICODE(text): TRUE when the text does not survive the ANSI code page.
void IsUnicode(BuiltinCall& call) {
  const std::u16string& text = call.args.Text(0);
  std::string bytes;
  const bool exact = platform::Utf16ToAnsi(text, bytes);
  call.result = Value::Boolean(!exact || platform::AnsiToUtf16(bytes) != text);
}

}  // namespace

void RegisterByteTextFunctions(BuiltinRegistry& registry) {
  registry.Register(BuiltinCode(u"LENGTHB"), LengthB);
  registry.Register(BuiltinCode(u"COPYB"), CopyB);
  registry.Register(BuiltinCode(u"POSB"), PosB);
  registry.Register(BuiltinCode(u"ASCB"), AscB);
  registry.Register(BuiltinCode(u"CHRB"), ChrB);
  registry.Register(BuiltinCode(u"ISUNICODE"), IsUnicode);
}

}  // namespace orba::builtins::text
