#include "engine/builtins/sound/sound_functions.h"

#include <memory>
#include <mutex>

#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/sound/sound_name.h"
#include "engine/builtins/sound/speech.h"
#include "engine/common/string_helpers.h"
#include "engine/lang/run/engine.h"
#include "engine/platform/platform.h"
#include "engine/platform/sound.h"

namespace orba::builtins {
namespace {

// One player per engine, shared by the main script and its threads (a new
// file replaces what plays; an empty name stops it), and the event sounds,
// read from the registry once.
class SoundFamily final : public BuiltinFamily {
 public:
  void Sound(BuiltinCall& call) {
    const std::u16string name = TrimBlanks(sound::UnquotedSoundName(call.args.Text(0)));
    const bool wait = call.args.Integer(1) != 0;
    if (EqualsIgnoreCase(name, u"BEEP")) {
      platform::Beep(800, 200);
      platform::Beep(800, 200);
      // A thread that waits gives the beeps time to be heard.
      if (wait && call.args.ThreadNumber() != 0) platform::SleepMs(500);
      return;
    }
    std::unique_lock lock(lock_);
    if (!player_) player_ = platform::NewSoundPlayer();
    if (name.empty()) {
      player_->Close();
      return;
    }
    const sound::SoundFiles files{[](const std::u16string& path) { return platform::FileExists(path); },
                                  platform::WindowsFolder()};
    if (!eventsRead_) {
      events_ = sound::EventSounds(platform::ReadSchemeSounds(), files);
      eventsRead_ = true;
    }
    const std::u16string file = sound::SoundFileFor(name, events_, files);
    const int device = static_cast<int>(call.args.Integer(2));
    if (!player_->Open(file, device) || !player_->Play()) {
      player_->Close();
      platform::DefaultMessageBeep();
      return;
    }
    if (!wait) return;
    // Until the sound has ended (or another call took the player over, or
    // the script is stopped); the lock is free between the checks so that
    // another thread's SOUND("") can stop it.
    lock.unlock();
    for (;;) {
      {
        std::lock_guard again(lock_);
        if (player_->Stopped()) {
          player_->Close();
          return;
        }
      }
      if (call.engine.IsStopping()) return;
      platform::SleepMs(40);
      for (int i = 0; i < 10; ++i) platform::ProcessPendingMessages();
    }
  }

 private:
  std::mutex lock_;
  std::unique_ptr<platform::SoundPlayer> player_;
  bool eventsRead_ = false;
  std::vector<sound::EventSound> events_;
};

}  // namespace

void RegisterSoundFunctions(BuiltinRegistry& registry) {
  SoundFamily& family = registry.AddFamily(std::make_unique<SoundFamily>());
  registry.Register(BuiltinCode(u"SOUND"), [&family](BuiltinCall& call) { family.Sound(call); });
  RegisterSpeechFunctions(registry);
}

}  // namespace orba::builtins
