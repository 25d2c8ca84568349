// The dialog functions and the engine's own windows (Windows build): MSGBOX,
// INPUT, SLCTBOX, FUKIDASI / BALLOON, POPUPMENU, LOGPRINT and the hot keys of
// SETHOTKEY, with the family that owns their windows. The window-free parts
// (what a box shows, menu trees, result forms, placement) are portable
// files of this folder; the windows live in win32/.
#pragma once

namespace orba::builtins {

class BuiltinRegistry;

namespace dialogs {
// Windows build only.
void RegisterScriptWindowFunctions(BuiltinRegistry& registry);
}  // namespace dialogs

}  // namespace orba::builtins
