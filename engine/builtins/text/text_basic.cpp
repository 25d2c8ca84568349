// COPY, LENGTHS, CHKNUM, VAL, FORMAT, TRIM, CHR, ASC and STRCONV.
#include <cmath>

#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/text/text_common.h"
#include "engine/builtins/text/text_convert.h"
#include "engine/builtins/text/text_format.h"
#include "engine/builtins/text/text_functions.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/data/number_text.h"
#include "engine/lang/data/text_compare.h"

namespace orba::builtins::text {

namespace {

using lang::Value;

// COPY(text, start [, length]): characters, a start below 1 counting as 1.
void Copy(BuiltinCall& call) {
  const std::u16string& source = call.args.Text(0);
  // A start of 0 or below is raised to 1, so COPY("abc", -5) starts at the first character.
  const int64_t start = std::max<int64_t>(IntegerArgument(call.args, 1), 1);
  // The start is counted in characters, so a surrogate pair is one step. A start past the end
  // gives begin == source.size() and so an empty result.
  const size_t begin = UnitOffsetOfCharacter(source, static_cast<uint64_t>(start - 1));
  size_t end = source.size();
  if (call.args.Given(2)) {
    const int64_t length = IntegerArgument(call.args, 2);
    // The length is counted in characters from begin. For "abcd" with start 2 and length 2, begin
    // is 1 and end is 1 + 2 = 3, giving "bc". A length of 0 or less gives the empty text.
    end = length <= 0 ? begin
                      : begin + UnitOffsetOfCharacter(std::u16string_view(source).substr(begin),
                                                      static_cast<uint64_t>(length));
  }
  call.result = Value::String(source.substr(begin, end - begin));
}

// The count is in UTF-16 units, not characters, so a surrogate pair adds 2.
void LengthS(BuiltinCall& call) { call.result = CountValue(static_cast<int64_t>(call.args.Text(0).size())); }

void ChkNum(BuiltinCall& call) {
  call.result = Value::Boolean(lang::IsNumericText(call.args.Text(0), true, true));
}

// VAL(text [, default [, names]]).
void Val(BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  // The text is trimmed with the extended blank set, its commas are removed and it is upper-cased
  // before the numeric test, so "1,234" is tested as "1234".
  std::u16string text = TrimExtended(args.Text(0));
  std::erase(text, u',');
  text = UpperCase(text);
  if (lang::IsNumericText(text, false, false)) {
    call.result = Value::Number(lang::TextToNumber(text));
    return;
  }
  double number = lang::kNotNumericName;
  // Names are looked up only when a third argument is given and is positive. Since the text is
  // already upper case, "true" and "false" also give 1 and 0 before the engine's lookup is tried.
  if (args.Given(2) && IntegerArgument(args, 2) > 0) {
    if (text == u"TRUE") number = 1;
    else if (text == u"FALSE") number = 0;
    else number = call.engine.LookupNumericName(text);
  }
  if (number == lang::kNotNumericName) {
    if (const std::optional<double> converted = lang::ToDouble(args.ValueAt(0))) {
      number = *converted;
    } else {
      // The second argument is returned as given when exactly two arguments came, or when three or
      // more came and the second's text is non-empty; otherwise the result is -999999.
      const bool useDefault = args.Count() == 2 || (args.Count() >= 3 && !args.Text(1).empty());
      call.result = useDefault ? args.ValueAt(1) : Value::Number(-999999);
      return;
    }
  }
  call.result = Value::Number(number);
}

bool IsFloatingOrInteger(const Value& value) {
  const uint16_t type = value.Type();
  return value.IsIntegerKind() || type == lang::vt::kR8 || type == lang::vt::kR4 || type == lang::vt::kCurrency;
}

// FORMAT(x, width [, decimals]).
void Format(BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  const Value& value = args.ValueAt(0);
  FormatRequest request;
  request.argumentCount = args.Count();
  // A value counts as a number here only when it is not a string and the frame reads it as a
  // number.
  request.isNumber = !value.IsString() && args.IsNumber(0);
  request.number = args.Number(0);
  // A number whose text form has an exponent without a sign (1E20) is
  // still a number, not a text to repeat.
  if (!request.isNumber && IsFloatingOrInteger(value)) {
    request.isNumber = true;
    request.number = lang::ToDouble(value).value_or(0);
  }
  request.text = args.Text(0);
  request.width = IntegerArgument(args, 1);
  request.decimals = IntegerArgument(args, 2);
  // When FormatForScript gives no text, the call reports a range error and sets no result.
  std::optional<std::u16string> text = FormatForScript(request);
  if (!text) {
    ReportRangeError(call);
    return;
  }
  call.result = Value::String(std::move(*text));
}

void Trim(BuiltinCall& call) {
  // The extended blank set is used only when a second argument is given and it is nonzero.
  const bool extended = call.args.Given(1) && call.args.Number(1) != 0;
  call.result = Value::String(extended ? TrimExtended(call.args.Text(0)) : TrimPlain(call.args.Text(0)));
}

// CHR(code): one unit below 65536, else the surrogate pair. Codes that
// are no 32-bit unsigned number are a range error; codes past the last
// code point (U+10FFFF) give the empty text.
void Chr(BuiltinCall& call) {
  const double code = std::trunc(call.args.Number(0));
  // The negated test also rejects NaN. A code of -0.5 truncates to -0.0, which passes and becomes
  // point 0.
  if (!(code >= 0 && code < 4294967296.0)) {
    ReportRangeError(call);
    return;
  }
  const auto point = static_cast<uint32_t>(code);
  std::u16string out;
  if (point < 0x10000) {
    out.push_back(static_cast<char16_t>(point));
  } else if (point <= 0x10FFFF) {
    // For code 0x1F600, point - 0x10000 is 0xF600. That gives the high unit 0xD800 + 0x3D = 0xD83D
    // and the low unit 0xDC00 + 0x200 = 0xDE00. Points above 0x10FFFF add no unit.
    out.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
  }
  call.result = Value::String(std::move(out));
}

// ASC(text): the first code point; the empty text is a range error.
void Asc(BuiltinCall& call) {
  const std::u16string& text = call.args.Text(0);
  if (text.empty()) {
    ReportRangeError(call);
    return;
  }
  int64_t code = text[0];
  // Only a well-formed pair is combined: 0xD83D 0xDE00 gives 0x1F600. A lone surrogate, or a high
  // surrogate at the end, gives its own unit value.
  if (IsHighSurrogate(text[0]) && text.size() > 1 && IsLowSurrogate(text[1]))
    code = 0x10000 + ((int64_t{text[0]} - 0xD800) << 10) + (int64_t{text[1]} - 0xDC00);
  call.result = CountValue(code);
}

// STRCONV(text, flags): the text unchanged when the flags are no valid
// mapping request.
void StrConv(BuiltinCall& call) {
  const std::u16string& text = call.args.Text(0);
  const int64_t flags = IntegerArgument(call.args, 1);
  std::optional<std::u16string> mapped;
  // Flags outside 1 to 0xFFFFFFFF skip MapString. MapString itself gives no text for flags it
  // rejects, and in both cases the input text is returned unchanged.
  if (flags > 0 && flags <= 0xFFFFFFFF) mapped = MapString(text, static_cast<unsigned>(flags));
  call.result = Value::String(mapped ? std::move(*mapped) : text);
}

}  // namespace

void RegisterBasicTextFunctions(BuiltinRegistry& registry) {
  // Each script name, as its BuiltinCode, is bound to its handler above.
  registry.Register(BuiltinCode(u"COPY"), Copy);
  registry.Register(BuiltinCode(u"LENGTHS"), LengthS);
  registry.Register(BuiltinCode(u"CHKNUM"), ChkNum);
  registry.Register(BuiltinCode(u"VAL"), Val);
  registry.Register(BuiltinCode(u"FORMAT"), Format);
  registry.Register(BuiltinCode(u"TRIM"), Trim);
  registry.Register(BuiltinCode(u"CHR"), Chr);
  registry.Register(BuiltinCode(u"ASC"), Asc);
  registry.Register(BuiltinCode(u"STRCONV"), StrConv);
}

}  // namespace orba::builtins::text
