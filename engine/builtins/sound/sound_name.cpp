/*
 * Resolves SOUND's name to a file: ExistingSoundFile tries the name, then the name with
 * %SYSTEMROOT% expanded, then the Windows MEDIA folder, all upper-cased. EventSounds keeps only
 * scheme entries that pass that test, and SoundFileFor falls back to their names.
 */
#include "engine/builtins/sound/sound_name.h"

#include "engine/common/string_helpers.h"

namespace orba::builtins::sound {

std::u16string UnquotedSoundName(std::u16string_view name) {
  // size > 1 leaves a lone quote as it is; two quotes alone become empty.
  if (name.size() > 1 && name.front() == u'"' && name.back() == u'"') name = name.substr(1, name.size() - 2);
  return std::u16string(name);
}

std::u16string ExistingSoundFile(std::u16string_view name, const SoundFiles& files) {
  const std::u16string upper = UpperCase(TrimBlanks(name));
  if (upper.empty()) return {};
  if (files.exists(upper)) return upper;
  if (files.windowsFolder.empty()) return {};
  const std::u16string windows = UpperCase(files.windowsFolder);
  const std::u16string expanded = ReplaceAll(upper, u"%SYSTEMROOT%", windows);
  // Only tried when the replacement changed the path.
  if (expanded != upper && files.exists(expanded)) return expanded;
  const std::u16string media = windows + u"\\MEDIA\\" + upper;
  if (files.exists(media)) return media;
  return {};
}

std::vector<EventSound> EventSounds(const std::vector<platform::SchemeSound>& scheme, const SoundFiles& files) {
  std::vector<EventSound> sounds;
  for (const platform::SchemeSound& entry : scheme) {
    const std::u16string file = ExistingSoundFile(entry.file, files);
    if (file.empty()) continue;
    // Case is ignored; application App with event Ding becomes App\Ding.
    const bool system = EqualsIgnoreCase(entry.application, u".DEFAULT");
    sounds.push_back({system ? entry.event : entry.application + u"\\" + entry.event, file});
  }
  return sounds;
}

std::u16string SoundFileFor(std::u16string_view name, const std::vector<EventSound>& events, const SoundFiles& files) {
  std::u16string file = ExistingSoundFile(name, files);
  if (!file.empty()) return file;
  const std::u16string trimmed = TrimBlanks(name);
  for (const EventSound& event : events)
    if (EqualsIgnoreCase(event.name, trimmed)) return event.file;
  // When no file is found, the upper-cased name is still returned and handed to the player.
  return UpperCase(trimmed);
}

}  // namespace orba::builtins::sound
