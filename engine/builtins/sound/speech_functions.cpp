// SPEAK, RECOSTATE and DICTATE on the engine: the voice mode of the
// settings, COM on the calling thread, the failure messages, and the end of
// the run (queue, speech thread, voice and recogniser released).
#include <memory>

#include "engine/builtins/builtin_errors.h"
#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/sound/speech.h"
#include "engine/common/ini_file.h"
#include "engine/common/message_language.h"
#include "engine/common/paths.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/run/expression_eval.h"
#include "engine/platform/platform.h"
#ifdef _WIN32
#include "engine/com/win32/com_thread.h"
#endif

namespace orba::builtins {
namespace {

using lang::Value;

// Owns one Speaker and one Listener for the registry's lifetime; the three builtins and EndOfRun
// all work on them.
class SpeechFamily final : public BuiltinFamily {
 public:
  SpeechFamily()
      : speaker_(platform::CreateVoice,
                 [](bool start) {
                   if (start) platform::StartThreadCom();
                   else platform::EndThreadCom();
                 }),
        listener_(platform::CreateRecognizer) {}

  // The speaker goes first: its queue is cleared and its thread joined before the voice is
  // released. The listener then drops its recogniser.
  void EndOfRun() override {
    speaker_.Reset();
    listener_.Reset();
  }

  void Speak(BuiltinCall& call) {
    // The voice mode of the settings file, read once.
    if (!voiceModeRead_) {
      // EndOfRun does not clear voiceModeRead_, so the setting read by the first SPEAK holds for
      // later runs too.
      voiceMode_ = IniReadValue(u"SET", u"VoiceMode", SettingsFolder(true) + platform::PathSeparator() + u"ORBA.INI");
      voiceModeRead_ = true;
    }
    const std::optional<int> flags = sound::VoiceModeFlags(voiceMode_);
    // An invalid voice mode fails every SPEAK, before COM is prepared or a voice is made.
    if (!flags)
      throw BuiltinException(Msg(u"'" + voiceMode_ + u"' は整数ではありません",
                                 u"'" + voiceMode_ + u"' is not a valid integer value"));
    PrepareCom(call);
    std::optional<std::u16string> text;
    // Argument 0 is the text, argument 1 asks for async speech and argument 2 for interruption.
    // With no arguments the text stays absent, and Speak only empties the queue.
    if (call.args.Count() > 0) text = call.args.Text(0);
    const sound::Speaker::Result result =
        speaker_.Speak(text, call.args.Integer(1) != 0, call.args.Integer(2) != 0, *flags,
                       call.engine.Options().onlySapi, Waits(call));
    if (result == sound::Speaker::Result::kNoVoice) call.Error(Msg(u"SAPIが存在しません", u"It doesn't have SAPI"));
  }

  void RecoState(BuiltinCall& call) {
    PrepareCom(call);
    std::optional<std::vector<std::u16string>> words;
    // With only the on/off argument, words stays absent and recognition starts as dictation.
    if (call.args.Count() >= 2) {
      // The words come as written; each is evaluated and taken as text.
      words.emplace();
      for (int i = 1; i < call.args.Count(); ++i) {
        const lang::EvalOutcome word = lang::EvaluateExpression(call.args.Text(i), call.context);
        if (word.failed) {
          // A failing word ends RECOSTATE before the recognition state is touched.
          call.failed = true;
          return;
        }
        words->push_back(lang::ValueToText(word.value));
      }
    }
    // The grammar file has a fixed name in the temporary folder; SetState deletes it after
    // loading.
    const std::u16string grammarFile = platform::TempFolder() + platform::PathSeparator() + u"RECOSTATE_TMP.xml";
    if (listener_.SetState(call.args.Integer(0) != 0, words, grammarFile, Waits(call)) ==
        sound::Listener::Result::kNoRecognizer)
      call.Error(Msg(u"SAPIが存在しないか or 初期化エラー", u"It doesn't have SAPI"));
  }

  void Dictate(BuiltinCall& call) {
    // DICTATE with no argument waits for a phrase; with a zero first argument it returns at once.
    const bool wait = call.args.Count() == 0 || call.args.Integer(0) != 0;
    call.result = Value::String(listener_.Dictate(wait, Waits(call)));
  }

 private:
  static void PrepareCom(BuiltinCall& call) {
#ifdef _WIN32
    // Thread number 0 is the main script and any other number a worker, and each gets the matching
    // COM apartment.
    com::PrepareComThread(call.args.ThreadNumber() == 0 ? com::Apartment::kMainScript : com::Apartment::kWorker);
#endif
  }

  static sound::SpeechWaits Waits(BuiltinCall& call) {
    lang::TUScript& engine = call.engine;
    // The stopping check refers to the engine, so the returned waits are valid only during the
    // call.
    return {[&engine] { return engine.IsStopping(); }, [] { platform::ProcessPendingMessages(); },
            [](int milliseconds) { platform::SleepMs(milliseconds); }};
  }

  sound::Speaker speaker_;
  sound::Listener listener_;
  bool voiceModeRead_ = false;
  std::u16string voiceMode_;
};

}  // namespace

void RegisterSpeechFunctions(BuiltinRegistry& registry) {
  // The registered lambdas hold the reference that AddFamily returns, so they rely on the registry
  // keeping the family.
  SpeechFamily& family = registry.AddFamily(std::make_unique<SpeechFamily>());
  registry.Register(BuiltinCode(u"SPEAK"), [&family](BuiltinCall& call) { family.Speak(call); });
  registry.Register(BuiltinCode(u"RECOSTATE"), [&family](BuiltinCall& call) { family.RecoState(call); });
  registry.Register(BuiltinCode(u"DICTATE"), [&family](BuiltinCall& call) { family.Dictate(call); });
}

}  // namespace orba::builtins
