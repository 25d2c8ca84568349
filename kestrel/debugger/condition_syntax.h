// A breakpoint's condition checked when it is typed: the language's own
// parser finds where the text is malformed, and the message says what is
// wrong and where, so the breakpoint is never set with a broken condition.
#pragma once

#include <string>
#include <string_view>

namespace orba::kestrel {

// Empty when `condition` parses (an unknown function is found only when
// the run gets there); otherwise the message, in the message language.
std::u16string ConditionSyntaxMessage(std::u16string_view condition);

}  // namespace orba::kestrel
