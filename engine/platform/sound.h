// Sound output: beeps, the default message beep, the event sounds of the
// user's sound scheme, and a player for sound files (wave, MIDI and what
// else the system's media control interface plays). SOUND reaches the
// system only through here; POSIX has no sound (every player fails).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orba::platform {

// A tone of `frequency` Hz for `milliseconds` (returns when it has ended).
void Beep(int frequency, int milliseconds);
// The system's default sound for a message.
void DefaultMessageBeep();

// One event of the current user's sound scheme: the application's key
// (".DEFAULT" for the system's own events), the event's key, and the file
// its current sound names (environment variables expanded; "" when none).
struct SchemeSound {
  std::u16string application, event, file;
};
std::vector<SchemeSound> ReadSchemeSounds();

// A player of one file at a time.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Opens `file`, on wave output device `device` when it is > 0. False
  // when the file cannot be opened or the device not chosen (closed then).
  virtual bool Open(std::u16string_view file, int device) = 0;
  // Starts playing the opened file (returns at once).
  virtual bool Play() = 0;
  // Whether nothing is playing (also when nothing is open).
  virtual bool Stopped() = 0;
  // Stops and closes (nothing when nothing is open).
  virtual void Close() = 0;
};
std::unique_ptr<SoundPlayer> NewSoundPlayer();

}  // namespace orba::platform
