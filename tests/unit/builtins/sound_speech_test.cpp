// SOUND's choice of file, and speaking and listening on doubles of the
// voice and the recogniser (the test machines have no speech engine): the
// order in which voices are tried, the queue of the speech thread, the
// grammar file and the recognised text.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/builtins/sound/sound_name.h"
#include "engine/builtins/sound/speech.h"
#include "engine/common/text_file.h"
#include "engine/common/utf.h"
#include "engine/platform/platform.h"

namespace orba::builtins::sound {
namespace {

// The existence test knows only upper-case paths, so every path SoundFiles checks arrives
// upper-cased, and the system folder C:\Win becomes C:\WIN. EventSounds keeps only scheme entries
// whose expanded file exists, so Missing and the empty Silent are dropped. A .Default event keeps
// its bare name, while another application's event is named App\Event.
TEST(SoundName, FilesOfTheNameTheSystemFolderTheMediaFolderAndTheEventSounds) {
  const std::set<std::u16string> existing = {u"C:\\SOUNDS\\A.WAV", u"C:\\WIN\\MEDIA\\DING.WAV",
                                             u"C:\\WIN\\MEDIA\\CHORD.WAV", u"D:\\APP\\MAIL.WAV"};
  const SoundFiles files{[&](const std::u16string& path) { return existing.count(path) > 0; }, u"C:\\Win"};
  const std::vector<platform::SchemeSound> scheme = {
      {u".Default", u"SystemAsterisk", u"%SystemRoot%\\media\\chord.wav"},
      {u"Mailer", u"NewMail", u"d:\\app\\mail.wav"},
      {u".Default", u"Missing", u"c:\\nowhere.wav"},
      {u".Default", u"Silent", u""},
  };
  const std::vector<EventSound> events = EventSounds(scheme, files);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, u"SystemAsterisk");
  EXPECT_EQ(events[0].file, u"C:\\WIN\\MEDIA\\CHORD.WAV");
  EXPECT_EQ(events[1].name, u"Mailer\\NewMail");

  // Names are trimmed, matched without case, and have %systemroot% expanded. A bare file name is
  // looked up in the media folder of the system folder, and an event name gives its file. A name
  // found nowhere comes back upper-cased.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u" c:\\sounds\\a.wav ", u"C:\\SOUNDS\\A.WAV"},
      {u"%systemroot%\\media\\ding.wav", u"C:\\WIN\\MEDIA\\DING.WAV"},
      {u"ding.wav", u"C:\\WIN\\MEDIA\\DING.WAV"},
      {u"systemasterisk", u"C:\\WIN\\MEDIA\\CHORD.WAV"},
      {u"MAILER\\newmail", u"D:\\APP\\MAIL.WAV"},
      {u"NewMail", u"NEWMAIL"},  // another application's event needs its name
      {u"unknown.wav", u"UNKNOWN.WAV"},
  };
  for (const auto& [name, file] : cases) EXPECT_EQ(SoundFileFor(name, events, files), file) << Utf16ToUtf8(name);

  // One pair of surrounding quotes is removed only when the text starts and ends with a quote and
  // is longer than a single quote.
  EXPECT_EQ(UnquotedSoundName(u"\"c:\\my sounds\\a.wav\""), u"c:\\my sounds\\a.wav");
  EXPECT_EQ(UnquotedSoundName(u"\""), u"\"");
  EXPECT_EQ(UnquotedSoundName(u"\"a"), u"\"a");
}

// Empty text gives kSpeakAsync. Otherwise the trimmed text must be a whole number, with a sign
// allowed, and "1.5", "x" or a lone "-" give no flags.
TEST(VoiceMode, EmptyIsReturnAtOnceAndOnlyIntegersAreFlags) {
  EXPECT_EQ(VoiceModeFlags(u""), kSpeakAsync);
  EXPECT_EQ(VoiceModeFlags(u" 0 "), 0);
  EXPECT_EQ(VoiceModeFlags(u"-3"), -3);
  EXPECT_EQ(VoiceModeFlags(u"x"), std::nullopt);
  EXPECT_EQ(VoiceModeFlags(u"1.5"), std::nullopt);
  EXPECT_EQ(VoiceModeFlags(u"-"), std::nullopt);
}

// A voice that records what it was asked to say. The text "hold" keeps the
// speech thread inside Speak until Release(), so that later texts wait in
// the queue.
class RecordingVoice : public platform::Voice {
 public:
  struct Said {
    std::u16string text;
    int flags;
  };

  // Records and notifies under the lock. For "hold", the wait releases the lock, so Release and
  // AwaitSaid can still take it while the speech thread stays inside Speak.
  bool Speak(std::u16string_view text, int flags) override {
    std::unique_lock lock(lock_);
    said_.push_back({std::u16string(text), flags});
    changed_.notify_all();
    if (text == u"hold") changed_.wait(lock, [this] { return released_; });
    return !failSpeak_;
  }
  // The timeout is ignored; failWait_ makes the wait report failure as an empty result.
  std::optional<bool> WaitUntilDone(int) override {
    if (failWait_) return std::nullopt;
    return true;
  }

  void Release() {
    std::lock_guard lock(lock_);
    released_ = true;
    changed_.notify_all();
  }
  // Waits until `count` texts have been said.
  void AwaitSaid(size_t count) {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [&] { return said_.size() >= count; });
  }
  // Returns a copy taken under the lock, since the speech thread may still be appending.
  std::vector<Said> Spoken() {
    std::lock_guard lock(lock_);
    return said_;
  }

  bool failSpeak_ = false, failWait_ = false;

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Said> said_;
  bool released_ = false;
};

// In these waits no stop is ever requested, message processing does nothing, and each pause sleeps
// 1 ms.
SpeechWaits NoWaits() {
  return {[] { return false; }, [] {}, [](int) { platform::SleepMs(1); }};
}

// The factory records each ProgID it is asked for and keeps a raw pointer to the voice it makes,
// so tests can inspect the voice that the Speaker owns.
struct SpeakerFixture {
  RecordingVoice* voice = nullptr;
  std::vector<std::u16string> tried;
  Speaker speaker{[this](std::u16string_view progId) -> std::unique_ptr<platform::Voice> {
                    tried.emplace_back(progId);
                    auto made = std::make_unique<RecordingVoice>();
                    voice = made.get();
                    return made;
                  },
                  nullptr};
};

// Speak takes the text, whether to queue it, whether to interrupt, the flags, whether to try only
// the SAPI name, and the waits. With no voice available, the old name is tried twice and the SAPI
// name three times before kNoVoice is returned.
TEST(Speaker, VoicesAreTriedTwiceByTheOldNameThenThreeTimesAndTheirAbsenceReported) {
  std::vector<std::u16string> tried;
  Speaker none([&](std::u16string_view progId) {
    tried.emplace_back(progId);
    return std::unique_ptr<platform::Voice>();
  }, nullptr);
  EXPECT_EQ(none.Speak(u"hello", false, false, 1, false, NoWaits()), Speaker::Result::kNoVoice);
  EXPECT_EQ(tried, (std::vector<std::u16string>{u"Speech.SpVoice", u"Speech.SpVoice", u"SAPI.SpVoice", u"SAPI.SpVoice",
                                                u"SAPI.SpVoice"}));
  tried.clear();
  EXPECT_EQ(none.Speak(u"hello", false, false, 1, true, NoWaits()), Speaker::Result::kNoVoice);
  EXPECT_EQ(tried.size(), 3u);  // ONLYSAPI: only the SAPI name

  SpeakerFixture f;
  EXPECT_EQ(f.speaker.Speak(u"one", false, false, 1, false, NoWaits()), Speaker::Result::kDone);
  EXPECT_EQ(f.speaker.Speak(u"two", false, true, 1, false, NoWaits()), Speaker::Result::kDone);
  EXPECT_EQ(f.tried.size(), 1u);  // made once, kept for the run
  const auto said = f.voice->Spoken();
  ASSERT_EQ(said.size(), 2u);
  // Flags pass through unchanged, and the interrupt of the second call adds kSpeakPurge to them.
  EXPECT_EQ(said[0].flags, 1);
  EXPECT_EQ(said[1].flags, 1 | kSpeakPurge);
}

TEST(Speaker, QueuedTextsComeFirstAnInterruptDropsThemAndNoArgumentEmptiesTheQueue) {
  SpeakerFixture f;
  // "hold" keeps the speech thread busy; "two" and "three" wait behind it.
  f.speaker.Speak(u"hold", true, false, 1, false, NoWaits());
  f.voice->AwaitSaid(1);
  f.speaker.Speak(u"two", true, false, 1, false, NoWaits());
  f.speaker.Speak(u"three", true, false, 1, false, NoWaits());
  // "hold" is already with the voice, so the interrupt removes only texts still waiting in the
  // queue.
  f.speaker.Speak(u"four", true, true, 1, false, NoWaits());  // drops two and three
  f.speaker.Speak(u"five", true, false, 1, false, NoWaits());
  f.speaker.Speak(std::nullopt, false, false, 1, false, NoWaits());  // drops four and five
  f.speaker.Speak(u"six", true, false, 1, false, NoWaits());
  f.voice->Release();
  // A synchronous text waits until the queue has been spoken.
  f.speaker.Speak(u"seven", false, false, 0, false, NoWaits());
  std::vector<std::u16string> texts;
  for (const auto& said : f.voice->Spoken()) texts.push_back(said.text);
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"hold", u"six", u"seven"}));
}

// When the voice's wait fails or Speak returns false, the text is spoken once more with flags 0. A
// text already sent with flags 0 gets no second try. failSpeak_ stays set for "again", so its
// flags 2 are followed by a retry with 0.
TEST(Speaker, AFailingVoiceIsGivenTheTextOnceMoreWithoutFlags) {
  SpeakerFixture f;
  f.speaker.Speak(u"x", false, false, 0, false, NoWaits());
  f.voice->failWait_ = true;
  f.speaker.Speak(u"wait fails", false, false, 1, false, NoWaits());
  f.voice->failWait_ = false;
  f.voice->failSpeak_ = true;
  f.speaker.Speak(u"speak fails", false, false, 0, false, NoWaits());  // flags 0: no second try
  f.speaker.Speak(u"again", false, false, 2, false, NoWaits());
  std::vector<std::pair<std::u16string, int>> said;
  for (const auto& entry : f.voice->Spoken()) said.emplace_back(entry.text, entry.flags);
  EXPECT_EQ(said, (std::vector<std::pair<std::u16string, int>>{
                      {u"x", 0}, {u"wait fails", 1}, {u"wait fails", 0}, {u"speak fails", 0}, {u"again", 2},
                      {u"again", 0}}));
}

// Each word is trimmed of spaces and ideographic spaces (U+3000), and blank words are dropped. <
// and & are escaped, and the phrases sit between fixed opening and closing grammar lines.
TEST(Grammar, WordsAsPhrasesWithoutEmptyOnesAndWithTheirMarkupEscaped) {
  EXPECT_EQ(GrammarLines({u"yes", u" \u3000 ", u"", u"\u3000no\u3000", u"a<b&c"}),
            (std::vector<std::u16string>{u"<GRAMMAR>", u"<RULE NAME=\"request\" TOPLEVEL=\"ACTIVE\">",
                                         u"<L PROPNAME=\"participants\">", u"<P>yes</P>", u"<P>no</P>",
                                         u"<P>a&lt;b&amp;c</P>", u"</L>", u"</RULE>", u"</GRAMMAR>"}));
}

// A recogniser that records what it was told and reads the grammar file
// while it still exists.
class RecordingRecognizer : public platform::Recognizer {
 public:
  explicit RecordingRecognizer(std::vector<std::u16string>& log) : log_(log) {}
  void Deactivate() override { log_.push_back(u"off"); }
  bool StartDictation() override {
    log_.push_back(u"dictation");
    return true;
  }
  // Reads the file during the call, since the Listener deletes it once loaded. lines[3] is the
  // first phrase line that GrammarLines writes.
  bool StartGrammar(std::u16string_view file) override {
    TextLines lines;
    int encoding = 0;
    ReadTextFile(file, lines, encoding);
    log_.push_back(u"grammar " + (lines.size() > 3 ? lines[3] : u"?"));
    return true;
  }

 private:
  std::vector<std::u16string>& log_;
};

// The factory receives the callback through which the Listener wants recognised text; the test
// keeps it to play the recogniser. The log shows the order: dictation starts, switching to a
// grammar first deactivates, the grammar is loaded, and turning off deactivates.
TEST(Listener, DictationAGrammarOfWordsAndTheRecognisedText) {
  std::vector<std::u16string> log;
  std::function<void(std::u16string)> recognised;
  Listener listener([&](std::function<void(std::u16string)> callback) -> std::unique_ptr<platform::Recognizer> {
    recognised = std::move(callback);
    return std::make_unique<RecordingRecognizer>(log);
  });
  const std::u16string file = platform::TempFolder() + platform::PathSeparator() + u"orba_recostate_test.xml";
  EXPECT_EQ(listener.SetState(true, std::nullopt, file, NoWaits()), Listener::Result::kDone);
  EXPECT_EQ(listener.SetState(true, std::vector<std::u16string>{u"yes", u"no"}, file, NoWaits()),
            Listener::Result::kDone);
  EXPECT_FALSE(platform::FileExists(file));  // deleted once loaded
  EXPECT_EQ(listener.SetState(false, std::nullopt, file, NoWaits()), Listener::Result::kDone);
  EXPECT_EQ(log, (std::vector<std::u16string>{u"dictation", u"off", u"grammar <P>yes</P>", u"off"}));

  // Dictate without waiting hands over the pending text once, and empty text when there is none.
  EXPECT_EQ(listener.Dictate(false, NoWaits()), u"");
  recognised(u"yes");
  EXPECT_EQ(listener.Dictate(false, NoWaits()), u"yes");
  EXPECT_EQ(listener.Dictate(false, NoWaits()), u"");  // taken
  // Waiting: what was recognised before is dropped; the next phrase arrives
  // while the wait processes messages.
  recognised(u"old");
  // On the 25th message round the callback delivers "no", which the waiting Dictate returns
  // instead of the older "old".
  int rounds = 0;
  const SpeechWaits waits{[] { return false; }, [&] { if (++rounds == 25) recognised(u"no"); }, [](int) {}};
  EXPECT_EQ(listener.Dictate(true, waits), u"no");
  // A stop ends the wait with nothing.
  EXPECT_EQ(listener.Dictate(true, {[] { return true; }, [] {}, [](int) {}}), u"");
}

// Turning on without a recogniser reports kNoRecognizer, while turning off still succeeds. With a
// stop already requested, switching to a grammar never reaches the recogniser, so the log stays
// empty.
TEST(Listener, WithoutARecognizerTheFailureIsReportedAndAStopBuildsNoGrammar) {
  Listener none([](std::function<void(std::u16string)>) { return std::unique_ptr<platform::Recognizer>(); });
  EXPECT_EQ(none.SetState(true, std::nullopt, u"x", NoWaits()), Listener::Result::kNoRecognizer);
  EXPECT_EQ(none.SetState(false, std::nullopt, u"x", NoWaits()), Listener::Result::kDone);

  std::vector<std::u16string> log;
  Listener listener([&](std::function<void(std::u16string)>) -> std::unique_ptr<platform::Recognizer> {
    return std::make_unique<RecordingRecognizer>(log);
  });
  listener.SetState(true, std::vector<std::u16string>{u"yes"}, u"unused.xml", {[] { return true; }, [] {}, [](int) {}});
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace orba::builtins::sound
