// What SOUND plays for a name, as pure functions: the name without its
// enclosing quotes, the event sounds of the user's scheme by the names
// scripts give them, and the file a name stands for.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/sound.h"

namespace orba::builtins::sound {

// Where SOUND looks for files.
struct SoundFiles {
  std::function<bool(const std::u16string&)> exists;
  std::u16string windowsFolder;  // as the system gives it
};

// An event sound: ".DEFAULT"'s events by their own name, those of other
// applications as "<application>\<event>".
struct EventSound {
  std::u16string name, file;
};

// `name` without one pair of enclosing double quotes.
std::u16string UnquotedSoundName(std::u16string_view name);
// The file `name` stands for without the event sounds: the name (trimmed,
// upper-cased) when it exists, else with "%SYSTEMROOT%" replaced by the
// Windows folder, else in the Windows folder's MEDIA folder; "" when none
// of these exists.
std::u16string ExistingSoundFile(std::u16string_view name, const SoundFiles& files);
// The event sounds whose files exist.
std::vector<EventSound> EventSounds(const std::vector<platform::SchemeSound>& scheme, const SoundFiles& files);
// The file to play: an existing file as above, else the file of the event
// sound of that name (case ignored), else the upper-cased name itself.
std::u16string SoundFileFor(std::u16string_view name, const std::vector<EventSound>& events, const SoundFiles& files);

}  // namespace orba::builtins::sound
