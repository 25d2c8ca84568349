/*
 * Sets up the Windows script windows: the constructor gives the engine window two message
 * handlers, one that runs calls queued by script threads and one that removes a thread's balloon.
 * StartOfRun makes the window on the calling thread, applies the dialog look and print-window
 * settings from the script's options and the settings file, then starts the run. EndOfRun releases
 * hot keys and, on the window's thread, hides every balloon. Script threads reach window work
 * through OnMainThread, which hands the work to the window's thread through calls_, or does it on
 * the caller's thread while the main thread is itself waiting. ShowBalloon and HideBalloon keep
 * balloons_ and its atomic handle mirror in step; EndOfThread and BalloonWindow read only the
 * mirror.
 */
#include "engine/builtins/dialogs/win32/script_windows_family.h"

#include "engine/builtins/threads/win32/hot_keys.h"
#include "engine/builtins/threads/win32/program_messages.h"
#include "engine/common/ini_file.h"
#include "engine/common/message_language.h"
#include "engine/common/paths.h"
#include "engine/common/pump.h"
#include "engine/common/string_helpers.h"
#include "engine/lang/run/engine.h"
#include "engine/platform/platform.h"

namespace orba::builtins::dialogs {
namespace {

// A script thread's window work waits this way while the main thread is
// inside an HTML form window: twice 25 message rounds and 250 ms.
constexpr int kBusyRounds = 2;
constexpr int kBusyPumps = 25;
constexpr int kBusyWaitMs = 250;

// Keeps what follows the last backslash or slash, e.g. "C:\\a\\b.txt" gives "b.txt"; a path with
// neither comes back whole.
std::u16string FileNameOf(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// "name,size" of a font setting; the size only when above 0.
void ReadFontSetting(const std::u16string& setting, std::u16string& name, int& points) {
  // Parts that are absent or blank leave name and points as they were, so callers fill in defaults
  // first: "Mono , 12" sets both, ",9" only the size, "Mono" only the name.
  const size_t comma = setting.find(u',');
  const std::u16string n = TrimBlanks(setting.substr(0, comma));
  if (!n.empty()) name = n;
  if (comma == std::u16string::npos) return;
  const std::u16string size = TrimBlanks(setting.substr(comma + 1));
  int value = 0;
  // Digits are read up to the first non-digit, so "12pt" gives 12 and "pt" gives 0, which is
  // ignored; reading stops at the first value above 1000, so "12345" gives 1234 and a long number
  // cannot overflow.
  for (char16_t c : size) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
    if (value > 1000) break;
  }
  if (value > 0) points = value;
}

// Points are 1/72 inch, scaled to the screen's vertical DPI with MulDiv's rounding, e.g. 12 points
// at 96 DPI gives 16 pixels.
int PointsToPixels(int points) {
  HDC screen = GetDC(nullptr);
  const int pixels = MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  return pixels;
}

std::u16string SettingsFile() { return SettingsFolder(true) + platform::PathSeparator() + u"ORBA.INI"; }

}  // namespace

ScriptWindowsFamily::ScriptWindowsFamily(BuiltinRegistry& registry)
    : registry_(registry),
      hotKeys_(std::make_unique<HotKeys>(*this)),
      programMessages_(std::make_unique<ProgramMessages>(*this)) {
  // calls_.Run is given this message and the window's handle, and the waiting calls then run here,
  // on the window's thread.
  window_.SetHandler(kMessageRunCalls, [this](WPARAM, LPARAM) {
    calls_.RunWaiting();
    return LRESULT{0};
  });
  // EndOfThread posts this with the thread number in WPARAM, so the balloon is removed on the
  // window's thread.
  window_.SetHandler(kMessageHideBalloon, [this](WPARAM w, LPARAM) {
    HideBalloon(static_cast<int>(w));
    return LRESULT{0};
  });
}

ScriptWindowsFamily::~ScriptWindowsFamily() = default;

// Dereferences without a check; code that may run without an engine tests registry_.Engine()
// first, as MustClose does.
lang::TUScript& ScriptWindowsFamily::Engine() { return *registry_.Engine(); }

void ScriptWindowsFamily::StartOfRun() {
  // A host that gave the engine this library without attaching it (some
  // tests) runs scripts without the engine's windows.
  if (!registry_.Engine()) return;
  window_.MakeOnThisThread();
  ApplyRunSettings();
  window_.StartRun();
}

void ScriptWindowsFamily::ApplyRunSettings() {
  lang::TUScript& engine = Engine();
  const lang::ScriptOptions& options = engine.Options();
  const std::u16string script =
      engine.CompiledProgram().files.empty() ? std::u16string() : FileNameOf(engine.CompiledProgram().files[0].path);
  const std::u16string caption = u"ORBA - " + script;

  // The dialogs: OPTION DLGTITLE, else the program's caption; the font of
  // OPTION DEFAULTFONT, else of the settings, else Tahoma 12 pixels.
  look_ = DialogLook{};
  // look_ is reset each run, so one run's OPTION DLGTITLE or font does not carry into the next.
  look_.caption = options.dialogTitle.empty() ? caption : options.dialogTitle;
  std::u16string fontName;
  int points = 0;
  // The settings file is read first, then each OPTION part overrides on its own: a file value
  // "Mono,9" with OPTION size 14 gives Mono at 14 points.
  ReadFontSetting(IniReadValue(u"SET", u"DefaultFont", SettingsFile()), fontName, points);
  if (!options.defaultFontName.empty()) fontName = options.defaultFontName;
  if (options.defaultFontSize > 0) points = options.defaultFontSize;
  if (!fontName.empty()) look_.fontName = fontName;
  if (points > 0) look_.fontPixels = PointsToPixels(points);

  // The print window: Courier New for English messages, or the "LogFont"
  // setting; at most as many lines as the log keeps.
  window_.SetCaption(caption);
  // The print-window font starts from these defaults at 10 points; LogFont replaces only the parts
  // it gives.
  std::u16string memoFont = MessagesInJapanese() ? u"MS Gothic" : u"Courier New";
  int memoPoints = 10;
  ReadFontSetting(IniReadValue(u"SET", u"LogFont", SettingsFile()), memoFont, memoPoints);
  window_.SetMemoFont(memoFont, memoPoints);
  window_.SetMaxLines(engine.Log().MaxLines());
  if (options.positionSet) window_.PlaceAt(options.positionX, options.positionY);
}

void ScriptWindowsFamily::EndOfThread(int threadNumber) {
  // Thread 0, the main script, and out-of-range numbers are skipped; a worker's balloon is removed
  // only when its handle shows one exists.
  if (threadNumber <= 0 || threadNumber >= kScriptThreadCount) return;
  if (balloonHandles_[static_cast<size_t>(threadNumber)].load())
    PostMessageW(window_.Handle(), kMessageHideBalloon, static_cast<WPARAM>(threadNumber), 0);
}

void ScriptWindowsFamily::EndOfRun() {
  hotKeys_->ReleaseAll();
  // Hot keys are released on every end of run, but balloons are removed only when this is the
  // window's thread.
  if (!window_.OnItsThread()) return;
  for (int n = 0; n < kScriptThreadCount; ++n) HideBalloon(n);
}

uintptr_t ScriptWindowsFamily::EngineWindow() const { return reinterpret_cast<uintptr_t>(window_.Handle()); }

uintptr_t ScriptWindowsFamily::BalloonWindow(int threadNumber) const {
  // Out-of-range numbers and threads without a balloon both give 0.
  if (threadNumber < 0 || threadNumber >= kScriptThreadCount) return 0;
  return reinterpret_cast<uintptr_t>(balloonHandles_[static_cast<size_t>(threadNumber)].load());
}

void ScriptWindowsFamily::PrintLine(const std::u16string& text) { window_.PrintLine(text); }

void ScriptWindowsFamily::SuspendHotKeys(bool suspend, int key) {
  // Hot keys belong to the engine window's thread.
  if (!hotKeys_->AnyInUse()) return;
  if (window_.OnItsThread()) {
    hotKeys_->Suspend(suspend, key);
  } else {
    // The work lambda captures suspend and key by reference, which holds because calls_.Run waits
    // for the hand-off; it is withdrawn if the engine stops first.
    calls_.Run(window_.Handle(), kMessageRunCalls, [&] { hotKeys_->Suspend(suspend, key); },
               [this] { return registry_.Engine() && Engine().Stopped(); });
  }
}

bool ScriptWindowsFamily::MustClose(int threadNumber) {
  return registry_.Engine() && Engine().ThreadMustEnd(threadNumber);
}

bool ScriptWindowsFamily::OnMainThread(int threadNumber, const std::function<void()>& work) {
  // Thread 0 is the main script, so its work runs at once, as does work from the window's own
  // thread.
  if (threadNumber == 0 || window_.OnItsThread()) {
    work();
    return true;
  }
  // No window (StartOfRun returned early without an engine) means the work is not done.
  if (!window_.Handle()) return false;
  // The main thread waits inside an object's method or a page action (an
  // HTML form window's page, say): give it a moment, then do the work here.
  const auto mainWaits = [this] { return registry_.Engine() && Engine().MainThreadWaiting(); };
  // Up to two rounds of pumping and a 250 ms sleep, so up to half a second of sleeping before
  // deciding.
  for (int round = 0; round < kBusyRounds && mainWaits(); ++round) {
    PumpMessages(kBusyPumps);
    platform::SleepMs(kBusyWaitMs);
  }
  // A main thread that is still waiting would not take the queued call, so the work runs on the
  // calling script thread instead.
  if (mainWaits()) {
    work();
    return true;
  }
  // It may start waiting after the work was handed over: the same then.
  switch (calls_.Run(window_.Handle(), kMessageRunCalls, work, [this, threadNumber] { return MustClose(threadNumber); },
                     mainWaits)) {
    case MainThreadCalls::Result::kDone:
      return true;
    case MainThreadCalls::Result::kBusy:
      work();
      return true;
    // The thread had to close before the work started: nothing ran, so the result is false.
    case MainThreadCalls::Result::kWithdrawn:
      break;
  }
  return false;
}

BoxContext ScriptWindowsFamily::ContextFor(int threadNumber, BoxKind kind) {
  BoxContext context;
  context.look = look_;
  context.owner = window_.Handle();
  // lastPlaces_ has one slot per BoxKind, and the box gets a pointer into it, so the next box of
  // that kind starts where this one was closed.
  context.lastPlace = &lastPlaces_[static_cast<size_t>(kind)];
  context.mustClose = [this, threadNumber] { return MustClose(threadNumber); };
  context.japanese = MessagesInJapanese();
  return context;
}

void ScriptWindowsFamily::ShowBalloon(int threadNumber, const BalloonRequest& request) {
  if (threadNumber < 0 || threadNumber >= kScriptThreadCount) return;
  auto& balloon = balloons_[static_cast<size_t>(threadNumber)];
  // Each thread's balloon is made once and then reused; fixBalloon is read only here, so it takes
  // effect for a balloon made after the change.
  if (!balloon) {
    const bool fixed = registry_.Engine() && Engine().Options().fixBalloon;
    balloon = std::make_unique<dialogs::BalloonWindow>(window_.Handle(), fixed);
    balloonHandles_[static_cast<size_t>(threadNumber)] = balloon->Handle();
  }
  balloon->Show(request);
}

void ScriptWindowsFamily::HideBalloon(int threadNumber) {
  if (threadNumber < 0 || threadNumber >= kScriptThreadCount) return;
  // The handle mirror is cleared before the window object is destroyed, so other threads stop
  // finding it first.
  balloonHandles_[static_cast<size_t>(threadNumber)] = nullptr;
  balloons_[static_cast<size_t>(threadNumber)].reset();
}

void RegisterScriptWindowFunctions(BuiltinRegistry& registry) {
  // The registry owns the family; the returned reference is what SetWindows and both function
  // groups keep.
  ScriptWindowsFamily& family = registry.AddFamily(std::make_unique<ScriptWindowsFamily>(registry));
  registry.SetWindows(&family);
  RegisterDialogFunctions(registry, family);
  RegisterHotKeyFunctions(registry, family);
}

}  // namespace orba::builtins::dialogs
