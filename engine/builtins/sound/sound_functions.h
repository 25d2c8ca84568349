// SOUND (files, event sounds of the user's scheme, the double beep) and
// the speech built-ins SPEAK, RECOSTATE and DICTATE (speech.h).
#pragma once

namespace orba::builtins {

class BuiltinRegistry;
void RegisterSoundFunctions(BuiltinRegistry& registry);

}  // namespace orba::builtins
