// The system's speech: voices that read texts aloud and a recogniser that
// turns what the microphone hears into text (free dictation, or a grammar
// that knows only given words). On Windows these are the speech API's
// automation objects; POSIX has none (every creation fails).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orba::platform {

class Voice {
 public:
  virtual ~Voice() = default;
  // Speaks `text` with the speech API's flags (1: return at once, 2: drop
  // what is still being spoken). False when the call fails. May be called
  // from another thread than the one that made the voice, once COM is
  // ready there.
  virtual bool Speak(std::u16string_view text, int flags) = 0;
  // Whether the voice has finished, after waiting at most `milliseconds`;
  // nothing when the call fails.
  virtual std::optional<bool> WaitUntilDone(int milliseconds) = 0;
};
// A voice of the automation class `progId` ("SAPI.SpVoice"); null when it
// cannot be made. COM must be ready on the calling thread.
std::unique_ptr<Voice> CreateVoice(std::u16string_view progId);

class Recognizer {
 public:
  virtual ~Recognizer() = default;
  // Every grammar rule and dictation inactive.
  virtual void Deactivate() = 0;
  virtual bool StartDictation() = 0;
  // Loads the grammar file (XML) as a dynamic grammar and activates its
  // top-level rules.
  virtual bool StartGrammar(std::u16string_view file) = 0;
};
// The in-process recogniser listening to the default audio input;
// `recognised` gets the text of each recognised phrase (on the thread that
// made the recogniser, while it processes messages). Null when the speech
// API or its recogniser is missing.
std::unique_ptr<Recognizer> CreateRecognizer(std::function<void(std::u16string)> recognised);

// Prepares COM on a thread of its own (apartment-threaded; the default
// model where that is refused) and undoes it.
bool StartThreadCom();
void EndThreadCom();

}  // namespace orba::platform
