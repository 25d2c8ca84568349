// Speaking and listening for SPEAK, RECOSTATE and DICTATE: the voice and the
// queue its speech thread serves (Speaker), the recogniser and the last
// recognised text (Listener). Both reach the system only through the
// factories they are given, so tests run them on doubles.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/speech.h"

namespace orba::builtins {

class BuiltinRegistry;
void RegisterSpeechFunctions(BuiltinRegistry& registry);

namespace sound {

// What the waiting loops need from the engine.
struct SpeechWaits {
  std::function<bool()> stopping;
  std::function<void()> pumpMessages;
  std::function<void(int)> sleepMs;
};

// The voice's flags: return at once, drop what is still being spoken.
inline constexpr int kSpeakAsync = 1, kSpeakPurge = 2;

// The voice mode of the settings as flags: 1 when empty; nothing when it is
// no integer.
std::optional<int> VoiceModeFlags(std::u16string_view voiceMode);

class Speaker {
 public:
  using VoiceFactory = std::function<std::unique_ptr<platform::Voice>(std::u16string_view progId)>;
  // `threadCom` prepares (true) and ends (false) COM on the speech thread.
  Speaker(VoiceFactory makeVoice, std::function<void(bool)> threadCom);
  ~Speaker();

  enum class Result { kDone, kNoVoice };
  // SPEAK: `text` is absent when SPEAK had no argument. `flags` are the
  // voice mode's; kSpeakPurge is added for `interrupt`.
  Result Speak(const std::optional<std::u16string>& text, bool async, bool interrupt, int flags, bool onlySapi,
               const SpeechWaits& waits);
  // The end of the run: the queue emptied, the speech thread ended, the
  // voice released.
  void Reset();

 private:
  bool MakeVoice(bool onlySapi, const SpeechWaits& waits);
  void StartThread();
  void Serve();
  bool Idle();

  VoiceFactory makeVoice_;
  std::function<void(bool)> threadCom_;
  std::shared_ptr<platform::Voice> voice_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::pair<int, std::u16string>> queue_;  // flags, text
  bool busy_ = false;
  bool ending_ = false;
  std::thread thread_;
};

// The grammar file RECOSTATE writes for its words (UTF-8 lines): the words
// left after dropping those that are empty once full-width spaces are
// removed and blanks trimmed.
std::vector<std::u16string> GrammarLines(const std::vector<std::u16string>& words);

class Listener {
 public:
  using RecognizerFactory =
      std::function<std::unique_ptr<platform::Recognizer>(std::function<void(std::u16string)> recognised)>;
  explicit Listener(RecognizerFactory makeRecognizer) : makeRecognizer_(std::move(makeRecognizer)) {}

  enum class Result { kDone, kNoRecognizer };
  // RECOSTATE: recognition stops; with `on` it starts again, as dictation
  // when `words` is absent, else with a grammar of the words (written to
  // `grammarFile` and deleted once loaded; not built when stopping).
  Result SetState(bool on, const std::optional<std::vector<std::u16string>>& words, const std::u16string& grammarFile,
                  const SpeechWaits& waits);
  // DICTATE: with `wait`, clears the text and waits for the next
  // recognition (empty when stopped); else the text recognised since the
  // last call, which is then cleared.
  std::u16string Dictate(bool wait, const SpeechWaits& waits);
  void Reset();

  // What the recogniser calls with a recognised phrase.
  void Recognised(std::u16string text);

 private:
  std::u16string TakeText(bool clear);

  RecognizerFactory makeRecognizer_;
  std::mutex stateLock_;  // held while the recognition state changes
  std::unique_ptr<platform::Recognizer> recognizer_;
  std::mutex textLock_;
  std::u16string text_;
};

}  // namespace sound
}  // namespace orba::builtins
