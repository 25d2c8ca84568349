// No speech here.
#include "engine/platform/speech.h"

namespace orba::platform {

// No voice or recognizer is created and COM never starts, so callers get null or false.
std::unique_ptr<Voice> CreateVoice(std::u16string_view) { return nullptr; }
std::unique_ptr<Recognizer> CreateRecognizer(std::function<void(std::u16string)>) { return nullptr; }
bool StartThreadCom() { return false; }
void EndThreadCom() {}

}  // namespace orba::platform
