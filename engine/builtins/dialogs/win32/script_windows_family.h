// The family that owns the engine's windows in the Windows build: the engine
// window with the print window, the balloons of every script thread, the
// kept pop-up menu, the last places of the boxes and the hot keys. It makes
// the engine window on the main script's thread at the start of every run,
// runs the window work of script threads there (a synchronous hand-off),
// and releases what a run left (hot keys, balloons) at its end.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/dialogs/dialog_placement.h"
#include "engine/builtins/dialogs/win32/balloon_window.h"
#include "engine/builtins/dialogs/win32/boxes.h"
#include "engine/builtins/dialogs/win32/engine_window.h"
#include "engine/builtins/dialogs/win32/main_thread_calls.h"
#include "engine/builtins/dialogs/win32/popup_menu_window.h"
#include "engine/builtins/script_windows.h"

namespace orba::lang {
class TUScript;
}

namespace orba::builtins {
class HotKeys;
class ProgramMessages;
}

namespace orba::builtins::dialogs {

// The kinds of box that remember where they were last closed.
enum class BoxKind { kMessage, kInput, kSelect };

inline constexpr int kScriptThreadCount = 65;  // the main script and 64 workers

class ScriptWindowsFamily : public BuiltinFamily, public ScriptWindows {
 public:
  explicit ScriptWindowsFamily(BuiltinRegistry& registry);
  ~ScriptWindowsFamily() override;

  // ---- BuiltinFamily ----
  void StartOfRun() override;
  void EndOfThread(int threadNumber) override;
  void EndOfRun() override;

  // ---- ScriptWindows ----
  uintptr_t EngineWindow() const override;
  uintptr_t BalloonWindow(int threadNumber) const override;
  void PrintLine(const std::u16string& text) override;
  void SuspendHotKeys(bool suspend, int key) override;
  void SetProgramLink(ProgramLink* link) override { link_ = link; }

  // ---- For the built-ins ----
  BuiltinRegistry& Registry() { return registry_; }
  lang::TUScript& Engine();
  dialogs::EngineWindow& Window() { return window_; }
  HotKeys& Keys() { return *hotKeys_; }
  ProgramMessages& Messages() { return *programMessages_; }
  ProgramLink* Link() const { return link_; }
  // Runs `work` on the main thread for script thread `threadNumber` and
  // waits for it (at once when the caller is the main thread). False when
  // the run stopped before the work could start.
  bool OnMainThread(int threadNumber, const std::function<void()>& work);
  // Whether a window shown for `threadNumber` must close now: the run
  // stops, or CTRLTRD asked that worker to quit.
  bool MustClose(int threadNumber);
  // What a box shown for `threadNumber` needs (main thread).
  BoxContext ContextFor(int threadNumber, BoxKind kind);
  // The default dialog font's height in pixels and name.
  const DialogLook& Look() const { return look_; }
  // The balloon of `threadNumber` (main thread): shown with `request`, or
  // hidden and forgotten.
  void ShowBalloon(int threadNumber, const BalloonRequest& request);
  void HideBalloon(int threadNumber);
  KeptPopupMenu& PopupMenu() { return popupMenu_; }

 private:
  void ApplyRunSettings();

  BuiltinRegistry& registry_;
  dialogs::EngineWindow window_;
  MainThreadCalls calls_;
  std::unique_ptr<HotKeys> hotKeys_;
  std::unique_ptr<ProgramMessages> programMessages_;
  ProgramLink* link_ = nullptr;
  DialogLook look_;
  std::array<std::optional<Placed>, 3> lastPlaces_;
  std::array<std::unique_ptr<dialogs::BalloonWindow>, kScriptThreadCount> balloons_;
  std::array<std::atomic<HWND>, kScriptThreadCount> balloonHandles_{};
  KeptPopupMenu popupMenu_;
};

// Adds the family (and makes it the registry's ScriptWindows) and registers
// MSGBOX, INPUT, SLCTBOX, FUKIDASI, BALLOON, POPUPMENU, LOGPRINT and
// SETHOTKEY.
void RegisterScriptWindowFunctions(BuiltinRegistry& registry);
// The groups, registered by RegisterScriptWindowFunctions.
void RegisterDialogFunctions(BuiltinRegistry& registry, ScriptWindowsFamily& family);
void RegisterHotKeyFunctions(BuiltinRegistry& registry, ScriptWindowsFamily& family);

}  // namespace orba::builtins::dialogs
