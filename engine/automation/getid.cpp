/*
 * Answers GETID. Special titles name a known window directly; any other title is searched under
 * the wait policy, with an optional child search below the top-level window found. A found window
 * is given time to show itself and answer. Each result is registered for an ID and stored as the
 * thread's last GETID result.
 */
#include "engine/automation/getid.h"

#include <windows.h>

#include "engine/automation/getid_wait.h"
#include "engine/automation/title_match.h"
#include "engine/automation/window_search.h"
#include "engine/automation/window_text.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }
// Returns 0 for a null handle or one that no longer names a window, so stale host handles are
// never returned.
WindowHandle Existing(WindowHandle w) { return w && IsWindow(H(w)) ? w : 0; }

WindowHandle UnderCursor() {
  POINT p{};
  if (!GetCursorPos(&p)) return 0;
  return reinterpret_cast<WindowHandle>(WindowFromPoint(p));
}

// Tries the caller's own balloon first (script thread N uses slot N-1), then the main one, then
// the first existing slot; 0 when none exists.
WindowHandle BalloonFor(AutomationHost& host, int threadNumber) {
  if (IsMainThread(threadNumber)) {
    if (WindowHandle w = Existing(host.MainBalloonWindow())) return w;
  } else if (WindowHandle w = Existing(host.ThreadBalloonWindow(threadNumber - 1))) {
    return w;
  }
  if (WindowHandle w = Existing(host.MainBalloonWindow())) return w;
  for (int slot = 0; slot < kThreadNumbers - 1; ++slot)
    if (WindowHandle w = Existing(host.ThreadBalloonWindow(slot))) return w;
  return 0;
}

void Pause(AutomationHost& host, int ms, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    host.SleepMs(ms);
    host.ProcessMessages();
  }
}

// After a window was found: give a window that just appeared the time to
// show itself and to answer, so the script's next step finds it ready.
void LetWindowSettle(AutomationState& state, WindowHandle window, int64_t waitMs, int attempts) {
  AutomationHost& host = state.host();
  if (waitMs < 0) Pause(host, 20, 1);
  // A window that appeared only after failed attempts gets up to 41 rounds of 20 ms, about 0.8 s,
  // to become visible.
  if (attempts > 0 && !IsWindowVisible(H(window))) {
    for (int round = 0; round < 41 && !IsWindowVisible(H(window)); ++round) Pause(host, 20, 1);
  }
  // A window found after failed attempts, or a recent action, also waits for the window to
  // respond.
  if (attempts > 0 || state.actionHappened()) {
    Pause(host, 20, 1);
    WaitResponsive(state, window);
  }
  // A wait of 0 to 10 ms keeps the end short: two message rounds without sleeping.
  if (waitMs < 0 || waitMs > 10) {
    host.SleepMs(2);
    for (int i = 0; i < 4; ++i) host.ProcessMessages();
  } else {
    host.ProcessMessages();
    host.ProcessMessages();
  }
}

}  // namespace

bool SpecialTitleWindow(AutomationState& state, int threadNumber, std::u16string_view upperTitle,
                        WindowHandle& window) {
  AutomationHost& host = state.host();
  window = 0;
  // Only titles with this prefix are checked. An unknown "__GET_" title returns false and is then
  // searched as an ordinary title.
  if (!upperTitle.starts_with(u"__GET_")) return false;
  if (upperTitle == u"__GET_ACTIVE_WIN__") window = reinterpret_cast<WindowHandle>(GetForegroundWindow());
  else if (upperTitle == u"__GET_FROMPOINT_WIN__") window = TopLevelOf(state, UnderCursor(), false);
  else if (upperTitle == u"__GET_FROMPOINT_OBJ__") window = UnderCursor();
  else if (upperTitle == u"__GET_LOGPRINT_WIN__") window = Existing(host.EngineWindow());
  else if (upperTitle == u"__GET_STOPFORM_WIN__") window = Existing(host.StopWindow());
  else if (upperTitle == u"__GET_THISORBA_WIN__") window = Existing(host.DebuggerWindow());
  else if (upperTitle == u"__GET_FUKIDASI_WIN__") window = BalloonFor(host, threadNumber);
  else if (upperTitle == u"__GET_FORM_WIN__") window = Existing(host.FormWindow(1));
  else if (upperTitle == u"__GET_FORM_WIN2__") window = Existing(host.FormWindow(2));
  else if (upperTitle == u"__GET_SCHEDULE_WIN__") window = 0;  // no schedule window in this system
  else return false;
  return true;
}

int64_t GetId(AutomationState& state, int threadNumber, std::u16string_view title, std::u16string_view classPrefix,
              double waitSeconds, std::u16string_view childTitle) {
  AutomationHost& host = state.host();
  // The single U+0000 stands for NULL and is replaced by kNoTitle; any other text is upper-cased,
  // as are the class prefix and child title.
  std::u16string searchTitle = title == std::u16string_view(u"\0", 1) ? std::u16string(kNoTitle) : Upper(title);
  std::u16string searchClass = Upper(classPrefix);
  std::u16string searchChild = Upper(childTitle);
  const int64_t waitMs = WaitSecondsToMs(waitSeconds);
  int64_t& lastResult = state.thread(threadNumber).lastGetIdResult;

  WindowHandle special = 0;
  if (SpecialTitleWindow(state, threadNumber, searchTitle, special))
    return lastResult = state.ids().RegisterWindow(special);

  // An empty title first waits two rounds of 10 ms with message processing.
  if (searchTitle.empty()) Pause(host, 10, 2);
  WaitPolicy policy = ChooseWaitPolicy(state, threadNumber, waitMs, searchTitle);
  int attempts = 0;
  WindowHandle found = SearchUnderPolicy(
      state, threadNumber, policy,
      [&]() -> WindowHandle {
        WindowHandle top = FindTopWindow(state, threadNumber, searchTitle, searchClass);
        // The child is searched only below a top-level window that was found. If that search
        // yields 0, the attempt fails and the policy repeats both searches.
        if (top && !searchChild.empty()) return FindChildWindow(state, threadNumber, top, searchChild);
        return top;
      },
      attempts);
  if (found) LetWindowSettle(state, found, waitMs, attempts);
  return lastResult = state.ids().RegisterWindow(found);
}

}  // namespace orba::automation
