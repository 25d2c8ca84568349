// No sound here: beeps are silent and no file can be played.
#include "engine/platform/sound.h"

namespace orba::platform {
namespace {

class NoSoundPlayer final : public SoundPlayer {
 public:
  bool Open(std::u16string_view, int) override { return false; }
  bool Play() override { return false; }
  bool Stopped() override { return true; }
  void Close() override {}
};

}  // namespace

void Beep(int, int) {}
void DefaultMessageBeep() {}
std::vector<SchemeSound> ReadSchemeSounds() { return {}; }
std::unique_ptr<SoundPlayer> NewSoundPlayer() { return std::make_unique<NoSoundPlayer>(); }

}  // namespace orba::platform
