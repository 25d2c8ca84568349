// The names whose values the engine supplies rather than the script: the
// constants, the live numeric names (mouse position, screen size) and the
// text names (folders, the script's name, the window marker texts).
#pragma once

#include <string>
#include <string_view>

namespace orba::lang {
class TUScript;
}

namespace orba::builtins {

// A constant's value (any letter case), G_MOUSE_X / G_MOUSE_Y (read anew on
// every call) and G_SCREEN_W / G_SCREEN_H / G_SCREEN_C; for any other name
// lang::kNotNumericName. Where the build has no screen (Linux) the mouse
// and screen names are 0.
double LookupNumericSpecial(std::u16string_view name);

// GET_ names and EMPTYPARAM; "" for every other name (and for a GET_ name
// that is none of the list, or a folder the system does not have, such as
// the Windows folder on Linux). The folders are read on every call.
// `engine` gives GET_ORBA_NAME (the main script's file name); may be null.
std::u16string LookupTextSpecial(std::u16string_view name, const lang::TUScript* engine);

}  // namespace orba::builtins
