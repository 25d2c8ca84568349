/*
 * Maps the debugger's variable type codes to display text and converts value text to and from what
 * the variable change dialog edits. VarTypeName and TypeLabel name a type code for grid hints and
 * for the dialog's label. EscapeControlCharacters prepares a value's text for the edit box.
 * InterpretEditedValue turns the edited text back into a lang::Value, asking the caller through
 * TypeQuestion when a word could be either a keyword or a string.
 */
#include "kestrel/debugger/variable_edit.h"

#include "engine/common/message_language.h"
#include "engine/common/string_helpers.h"
#include "engine/lang/data/number_text.h"

namespace orba::kestrel {
namespace {

std::u16string Decimal(long long value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// These are the codes whose values stay numbers when the user types digits: 2 to 5 and 16 to 20.
bool IsNumericType(int code) { return (code >= 2 && code <= 5) || (code >= 16 && code <= 20); }

// "<#n>" for n = 0 to 31 back into the character.
std::u16string UnescapeControlCharacters(std::u16string text) {
  // The closing ">" keeps "<#1>" from matching inside "<#10>", so the replacement order does not
  // matter.
  for (int n = 0; n < 32; ++n) text = ReplaceAll(text, u"<#" + Decimal(n) + u">", std::u16string(1, char16_t(n)));
  return text;
}

}  // namespace

std::u16string VarTypeName(int typeCode) {
  std::u16string name;
  // Only the low 12 bits pick the name; bit 0x2000 marks an array and 0x4000 a by-reference value,
  // so 0x200C reads "Array of Variant". An unknown base code gives "" whatever the flags, and the
  // array flag wins when both are set.
  switch (typeCode & 0xFFF) {
    case 0: name = u"Empty"; break;
    case 1: name = u"Null"; break;
    case 2: name = u"Smallint"; break;
    case 3: name = u"Integer"; break;
    case 4: name = u"Single"; break;
    case 5: name = u"Double"; break;
    case 6: name = u"Currency"; break;
    case 7: name = u"Date"; break;
    case 8: name = u"OleStr"; break;
    case 9: name = u"Dispatch"; break;
    case 10: name = u"Error"; break;
    case 11: name = u"Boolean"; break;
    case 12: name = u"Variant"; break;
    case 13: name = u"Unknown"; break;
    case 16: name = u"Char"; break;
    case 17: name = u"Byte"; break;
    case 18: name = u"Word"; break;
    case 19: name = u"LongWord"; break;
    case 20: name = u"Int64"; break;
    case 72: name = u"StrArg"; break;
    case 256: name = u"AnsiString"; break;
    case 257: name = u"Any"; break;
    case 258: name = u"UString"; break;
    default: return u"";
  }
  if (typeCode & 0x2000) return u"Array of " + name;
  if (typeCode & 0x4000) return u"ByRef of " + name;
  return name;
}

std::u16string TypeLabel(int typeCode, std::u16string_view valueText) {
  // Unlike VarTypeName, this switches on the whole code, so any code carrying the array or
  // by-reference flag gets an empty label.
  switch (typeCode) {
    case 0: return u"EMPTY";
    case 1: return u"NULL";
    case 2: case 3: case 4: case 5: case 18: case 19: case 20: return Msg(u"数値", u"NUMERICAL");
    case 6: return Msg(u"通貨型", u"CURRENCY type");
    case 7: return Msg(u"日付型", u"DATE type");
    case 8: case 72: case 256: case 258: return Msg(u"文字型", u"STRING type");
    case 9: {
      std::optional<double> pointer = lang::ParseNumberText(valueText);
      // Only a non-zero whole number counts as a pointer: "12345" gives POINTER, while "0", "1.5"
      // or text that does not parse give NOTHING.
      return pointer && *pointer != 0 && *pointer == static_cast<double>(static_cast<long long>(*pointer))
                 ? Msg(u"ポインター", u"POINTER")
                 : u"NOTHING";
    }
    case 10: return Msg(u"ERROR型", u"ERROR type");
    case 11: return Msg(u"BOOLEAN型", u"BOOLEAN type");
    case 12: return Msg(u"バリアント型", u"VARIANT type");
    case 16: return Msg(u"バイト型(符号付)", u"Signed BYTE type");
    case 17: return Msg(u"バイト型(符号なし)", u"Unsigned BYTE type");
    default: return u"";
  }
}

EscapedText EscapeControlCharacters(std::u16string_view value) {
  EscapedText out;
  out.text.reserve(value.size());
  for (char16_t c : value) {
    // Each code below 32 becomes its decimal escape, so a tab becomes "<#9>" and CR LF becomes
    // "<#13><#10>".
    if (c < 32) {
      out.text += u"<#" + Decimal(c) + u">";
      out.replaced = true;
    } else {
      out.text += c;
    }
  }
  return out;
}

lang::Value InterpretEditedValue(std::u16string_view typed, int oldTypeCode, bool controlCharactersEscaped,
                                 const TypeQuestion& ask) {
  const std::u16string text(typed);
  // The numeric test comes first, so typed digits never reach the keyword questions; typed into a
  // string variable, "12" stays the string "12".
  if (lang::IsNumericText(text, false, false)) {
    if (IsNumericType(oldTypeCode)) return lang::Value::Number(lang::TextToNumber(text));
    return lang::Value::String(text);
  }
  // Only exact, case-sensitive matches count, so "null" falls through and becomes plain text.
  if (text == u"NULL" || text == u"EMPTY" || text == u"NOTHING") {
    // The three lines are the question's title, the text choice and the typed choice, in the order
    // TypeQuestion expects; a false answer keeps the word as a string.
    const bool typedChoice =
        ask({Msg(u"型指定", u"Type specification"), Msg(u"文字型", u"STRING type"), text + Msg(u"型", u" type")});
    if (!typedChoice) return lang::Value::String(text);
    if (text == u"NULL") return lang::Value::Null();
    if (text == u"EMPTY") return lang::Value::Empty();
    return lang::Value::Nothing();
  }
  if (text == u"TRUE" || text == u"FALSE") {
    const bool typedChoice =
        ask({Msg(u"型指定", u"Type specification"), Msg(u"文字型", u"STRING type"), Msg(u"Boolean型", u"Boolean type")});
    return typedChoice ? lang::Value::Boolean(text == u"TRUE") : lang::Value::String(text);
  }
  std::u16string value = text;
  if (value.find(u"<#") != std::u16string::npos) {
    // "<#CR>" and "<#TAB>" are always expanded, and "<#CR>" gives the two characters CR LF.
    // Numeric "<#n>" escapes are undone only when the dialog escaped the original value, so "<#5>"
    // typed into an unescaped value stays literal.
    value = ReplaceAll(ReplaceAll(value, u"<#CR>", u"\r\n"), u"<#TAB>", u"\t");
    if (controlCharactersEscaped && value.find(u"<#") != std::u16string::npos)
      value = UnescapeControlCharacters(std::move(value));
  }
  return lang::Value::String(std::move(value));
}

}  // namespace orba::kestrel
