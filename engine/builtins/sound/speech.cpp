/*
 * Runs SPEAK's voice and speech queue and keeps the recogniser behind RECOSTATE and DICTATE.
 * Speaker makes its voice on first use. It then either speaks on the caller's thread while pumping
 * messages, or queues the text for a speech thread (Serve) that it starts when needed. lock_
 * guards the voice, the queue and the flags that both threads share. Listener makes its recogniser
 * in SetState and receives phrases through Recognised, which Dictate reads back through TakeText.
 * Reset on each ends its work for the run.
 */
#include "engine/builtins/sound/speech.h"

#include <chrono>

#include "engine/common/string_helpers.h"
#include "engine/common/text_file.h"
#include "engine/platform/platform.h"

namespace orba::builtins::sound {
namespace {

void PumpAndSleep(const SpeechWaits& waits, int milliseconds) {
  waits.sleepMs(milliseconds);
  for (int i = 0; i < 10; ++i) waits.pumpMessages();
}

// A word as XML text: the markup characters escaped, so that a word cannot
// break the grammar.
std::u16string XmlText(std::u16string_view word) {
  std::u16string text;
  for (char16_t c : word) {
    switch (c) {
      case u'&': text += u"&amp;"; break;
      case u'<': text += u"&lt;"; break;
      case u'>': text += u"&gt;"; break;
      default: text += c;
    }
  }
  return text;
}

}  // namespace

// Blanks are trimmed first, and an empty result gives kSpeakAsync. Only an optional sign followed
// by decimal digits is accepted, so " 3 " gives 3 and "-2" gives -2, while "+", "3a" and "1.5"
// give nothing.
std::optional<int> VoiceModeFlags(std::u16string_view voiceMode) {
  const std::u16string text = TrimBlanks(voiceMode);
  if (text.empty()) return kSpeakAsync;
  size_t i = text[0] == u'-' || text[0] == u'+' ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    value = value * 10 + (text[i] - u'0');
    // The check runs after each digit, so a magnitude above 2147483647 is rejected as soon as it
    // is reached; "2147483648" and "-2147483648" both give nothing.
    if (value > 0x7FFFFFFF) return std::nullopt;
  }
  return static_cast<int>(text[0] == u'-' ? -value : value);
}

// ---- Speaker ---------------------------------------------------------------------

Speaker::Speaker(VoiceFactory makeVoice, std::function<void(bool)> threadCom)
    : makeVoice_(std::move(makeVoice)), threadCom_(std::move(threadCom)) {}

Speaker::~Speaker() { Reset(); }

bool Speaker::MakeVoice(bool onlySapi, const SpeechWaits& waits) {
  struct Attempt {
    const char16_t* progId;
    int times;
  };
  // Speech.SpVoice gets two tries unless onlySapi is set, then SAPI.SpVoice gets three, so there
  // are at most five attempts. Every attempt but the first is preceded by a 30 ms pause and 30
  // message rounds.
  const Attempt attempts[] = {{u"Speech.SpVoice", onlySapi ? 0 : 2}, {u"SAPI.SpVoice", 3}};
  bool first = true;
  for (const Attempt& attempt : attempts) {
    for (int i = 0; i < attempt.times; ++i) {
      if (!first) {
        waits.sleepMs(30);
        for (int j = 0; j < 30; ++j) waits.pumpMessages();
      }
      first = false;
      if (std::unique_ptr<platform::Voice> voice = makeVoice_(attempt.progId)) {
        std::lock_guard lock(lock_);
        voice_ = std::move(voice);
        return true;
      }
    }
  }
  return false;
}

Speaker::Result Speaker::Speak(const std::optional<std::u16string>& text, bool async, bool interrupt, int flags,
                               bool onlySapi, const SpeechWaits& waits) {
  if (interrupt) flags |= kSpeakPurge;
  std::shared_ptr<platform::Voice> voice;
  {
    std::lock_guard lock(lock_);
    voice = voice_;
  }
  if (!voice) {
    if (!MakeVoice(onlySapi, waits)) return Result::kNoVoice;
    std::lock_guard lock(lock_);
    voice = voice_;
  }
  // With no text, SPEAK only empties the queue; whatever the speech thread is already saying goes
  // on.
  if (!text) {
    std::lock_guard lock(lock_);
    queue_.clear();
    return Result::kDone;
  }
  if (async) {
    // Serve waits with a 200 ms timeout that only ending_ cuts short, so the queued text is picked
    // up on its next round.
    StartThread();
    std::lock_guard lock(lock_);
    if (flags & kSpeakPurge) queue_.clear();
    queue_.emplace_back(flags, *text);
    changed_.notify_all();
    return Result::kDone;
  }
  // Synchronous: after what the speech thread still has to say.
  while (!Idle()) {
    if (waits.stopping()) return Result::kDone;
    PumpAndSleep(waits, 40);
  }
  bool ok = voice->Speak(*text, flags);
  // WaitUntilDone answers true once the text is done, false to keep waiting and nothing on
  // failure. A stop leaves ok true, so no retry follows.
  while (ok && !waits.stopping()) {
    PumpAndSleep(waits, 10);
    const std::optional<bool> done = voice->WaitUntilDone(100);
    if (!done) ok = false;
    else if (*done) break;
  }
  // A voice that fails with these flags is given the text once more
  // without any.
  if (!ok && flags != 0) voice->Speak(*text, 0);
  return Result::kDone;
}

// busy_ covers a text that Serve has taken off the queue but is still speaking, so an empty queue
// alone does not mean idle.
bool Speaker::Idle() {
  std::lock_guard lock(lock_);
  return queue_.empty() && !busy_;
}

void Speaker::StartThread() {
  std::lock_guard lock(lock_);
  if (thread_.joinable()) return;
  ending_ = false;
  thread_ = std::thread([this] { Serve(); });
}

void Speaker::Serve() {
  if (threadCom_) threadCom_(true);
  std::unique_lock lock(lock_);
  while (!ending_) {
    if (!queue_.empty()) {
      busy_ = true;
      auto [flags, text] = std::move(queue_.front());
      queue_.pop_front();
      std::shared_ptr<platform::Voice> voice = voice_;
      lock.unlock();
      if (voice) voice->Speak(text, flags);
      lock.lock();
      busy_ = false;
    }
    // The notify_all from Speak does not end this wait early, because the predicate checks only
    // ending_; only Reset's notify does.
    changed_.wait_for(lock, std::chrono::milliseconds(200), [this] { return ending_; });
  }
  lock.unlock();
  if (threadCom_) threadCom_(false);
}

void Speaker::Reset() {
  {
    std::lock_guard lock(lock_);
    queue_.clear();
    ending_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(lock_);
  // The voice is released only after the thread has been joined. ending_ is cleared so that a
  // later Speak can start a new thread.
  voice_.reset();
  ending_ = false;
}

// ---- Listener --------------------------------------------------------------------

std::vector<std::u16string> GrammarLines(const std::vector<std::u16string>& words) {
  std::vector<std::u16string> lines = {u"<GRAMMAR>", u"<RULE NAME=\"request\" TOPLEVEL=\"ACTIVE\">",
                                       u"<L PROPNAME=\"participants\">"};
  for (const std::u16string& word : words) {
    const std::u16string kept = TrimBlanks(ReplaceAll(word, u"\u3000", u""));
    if (!kept.empty()) lines.push_back(u"<P>" + XmlText(kept) + u"</P>");
  }
  lines.insert(lines.end(), {u"</L>", u"</RULE>", u"</GRAMMAR>"});
  return lines;
}

Listener::Result Listener::SetState(bool on, const std::optional<std::vector<std::u16string>>& words,
                                    const std::u16string& grammarFile, const SpeechWaits& waits) {
  std::lock_guard state(stateLock_);
  if (recognizer_) recognizer_->Deactivate();
  if (!on) return Result::kDone;
  if (!recognizer_) {
    recognizer_ = makeRecognizer_([this](std::u16string text) { Recognised(std::move(text)); });
    if (!recognizer_) return Result::kNoRecognizer;
  }
  // Text from before this call is dropped, so Dictate sees only phrases recognised in the new
  // state.
  TakeText(true);
  if (!words) {
    recognizer_->StartDictation();
  } else if (!waits.stopping()) {
    // (WriteTextFile answers true when it failed.)
    if (!WriteTextFile(grammarFile, GrammarLines(*words), kEncodingUtf8)) {
      recognizer_->StartGrammar(grammarFile);
      platform::RemoveFile(grammarFile);
    }
  }
  return Result::kDone;
}

std::u16string Listener::Dictate(bool wait, const SpeechWaits& waits) {
  if (!wait) {
    PumpAndSleep(waits, 10);
    return TakeText(true);
  }
  // Clearing first means only a phrase recognised after this call ends the wait; the phrase found
  // is left in text_, not cleared.
  TakeText(true);
  for (;;) {
    std::u16string text = TakeText(false);
    if (!text.empty()) return text;
    if (waits.stopping()) return {};
    PumpAndSleep(waits, 10);
  }
}

void Listener::Recognised(std::u16string text) {
  std::lock_guard lock(textLock_);
  text_ = std::move(text);
}

std::u16string Listener::TakeText(bool clear) {
  std::lock_guard lock(textLock_);
  std::u16string text = text_;
  if (clear) text_.clear();
  return text;
}

void Listener::Reset() {
  std::lock_guard state(stateLock_);
  if (recognizer_) recognizer_->Deactivate();
  recognizer_.reset();
  TakeText(true);
}

}  // namespace orba::builtins::sound
