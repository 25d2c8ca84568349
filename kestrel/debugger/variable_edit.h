// How the variable grids name a value's type, and how the variable change
// dialog turns the text the user typed back into a value: numbers stay
// numbers where they were, NULL / EMPTY / NOTHING and TRUE / FALSE are
// asked about, and control characters travel as "<#n>" escapes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lang/data/value.h"

namespace orba::kestrel {

// The hint's type name of a grid row's type code ("Double", "OleStr",
// "Array of Variant", ...); "" for codes without a name.
std::u16string VarTypeName(int typeCode);

// The dialog's type label ("NUMERICAL", "STRING type", ... in the message
// language). A dispatch value reads "POINTER" when its text is a non-zero
// number, else "NOTHING".
std::u16string TypeLabel(int typeCode, std::u16string_view valueText);

// The value text as the dialog's edit box shows it: every character with a
// code below 32 written as "<#code>". `replaced` tells whether any was.
struct EscapedText {
  std::u16string text;
  bool replaced = false;
};
EscapedText EscapeControlCharacters(std::u16string_view value);

// Asked when the typed word may mean a type or a text: the lines of the
// question (its title, the text choice, the typed choice). True chooses
// the type (the second button).
using TypeQuestion = std::function<bool(const std::vector<std::u16string>& lines)>;

// The new value for the text typed in the dialog: a number stays a number
// when the old type code was a numeric one (2 to 5, 16 to 20) and becomes
// a text otherwise; "NULL", "EMPTY", "NOTHING" (upper case) and "TRUE",
// "FALSE" become those values when the user says so; any other text is a
// string, with "<#CR>", "<#TAB>" and (when the dialog escaped characters)
// "<#n>" turned back into characters.
lang::Value InterpretEditedValue(std::u16string_view typed, int oldTypeCode, bool controlCharactersEscaped,
                                 const TypeQuestion& ask);

}  // namespace orba::kestrel
