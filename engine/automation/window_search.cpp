/*
 * Enumerates top-level or child windows through a system callback, turns each window that passes
 * the filter into a Candidate, and hands the list to the selection functions. A Collection carries
 * the state, the thread number, the system's own windows (looked up once per collection) and the
 * kept list through the callback's parameter. A requested stop makes the callback end the
 * enumeration early. Further helpers climb to a top-level window, read titles without blocking on
 * the main thread's balloons, and probe whether a window answers messages.
 */
#include "engine/automation/window_search.h"

#include <windows.h>

#include <algorithm>
#include <array>

#include "engine/automation/window_text.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }
WindowHandle Handle(HWND w) { return reinterpret_cast<WindowHandle>(w); }

bool RectEmpty(HWND window) {
  RECT r{};
  if (!GetWindowRect(window, &r)) return true;
  return r.left == r.right || r.top == r.bottom;
}

// The system's own windows, asked once per search.
struct OwnWindows {
  std::vector<WindowHandle> handles;
  explicit OwnWindows(AutomationHost& host) {
    handles = {host.EngineWindow(), host.DebuggerWindow(), host.ApplicationWindow(), host.StopWindow(),
               host.MainBalloonWindow()};
    // There is one balloon per thread slot beyond the main one; null handles are dropped so only
    // existing windows are compared.
    for (int slot = 0; slot < kThreadNumbers - 1; ++slot) handles.push_back(host.ThreadBalloonWindow(slot));
    handles.erase(std::remove(handles.begin(), handles.end(), WindowHandle{0}), handles.end());
  }
  bool Contains(WindowHandle w) const { return std::find(handles.begin(), handles.end(), w) != handles.end(); }
};

struct Collection {
  AutomationState& state;
  int threadNumber;
  OwnWindows own;
  std::vector<Candidate> kept;
};

bool OneOf(const std::u16string& text, std::initializer_list<std::u16string_view> names) {
  return std::find(names.begin(), names.end(), text) != names.end();
}

// The candidate filter: false drops the window from every search.
bool Qualifies(Collection& c, HWND window, Candidate& out) {
  WindowHandle handle = Handle(window);
  // Own windows are rejected first, before any text is read from them.
  if (c.own.Contains(handle)) return false;
  std::u16string cls = UpperTrim(ClassNameOf(handle));
  if (OneOf(cls, {u"IME", u"CSPTHREADTASK WINDOW", u"CSPNOTIFY NOTIFY WINDOW"})) return false;
  std::u16string title = UpperTrim(OwnWindowTitle(c.state, c.threadNumber, handle));
  bool visible = IsWindowVisible(window) != FALSE;
  bool rectEmpty = RectEmpty(window);
  // Untitled windows face stricter tests: an invisible child, a shadow or note class, or an empty
  // rectangle drops them.
  if (title.empty()) {
    if (!visible && GetParent(window)) return false;
    if (OneOf(cls, {u"SYSSHADOW", u"MS_WINNOTE"})) return false;
    if (rectEmpty) return false;
  }
  // Invisible windows are dropped when disabled, when owned but childless, or when they match a
  // known housekeeping title and class pair.
  if (!visible) {
    if (!IsWindowEnabled(window)) return false;
    if (GetWindow(window, GW_OWNER) && !GetWindow(window, GW_CHILD)) return false;
    if (title == u"DDE SERVER WINDOW" && cls == u"OLEDDEWNDCLASS") return false;
    if (title.empty() && cls == u"WORKERW") return false;
    if (title == u"GDI+ WINDOW" && cls == u"GDI+ HOOK WINDOW CLASS") return false;
    if (title == u"MSP PNP NOTIFICATION WINDOW") return false;
  }
  if (OneOf(cls, {u"THINTWINDOW", u"TOOLTIPS_CLASS32"})) return false;
  if (title == u"ORBA ABOUT" && cls == u"TFVER") return false;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  // out is filled only when the window is kept, and it stores the trimmed upper-case title and
  // class.
  out = Candidate{handle, std::move(title), std::move(cls), visible, rectEmpty, processId};
  return true;
}

BOOL CALLBACK CollectOne(HWND window, LPARAM param) {
  auto& c = *reinterpret_cast<Collection*>(param);
  // Returning FALSE ends the enumeration; the windows kept so far stay in the collection.
  if (c.state.host().StopRequested()) return FALSE;
  Candidate candidate;
  if (Qualifies(c, window, candidate)) c.kept.push_back(std::move(candidate));
  return TRUE;
}

}  // namespace

bool IsBalloonWindow(AutomationHost& host, WindowHandle window) {
  if (!window) return false;
  if (window == host.MainBalloonWindow()) return true;
  for (int slot = 0; slot < kThreadNumbers - 1; ++slot)
    if (window == host.ThreadBalloonWindow(slot)) return true;
  return false;
}

std::vector<Candidate> CollectWindows(AutomationState& state, int threadNumber, WindowHandle parent) {
  Collection c{state, threadNumber, OwnWindows(state.host()), {}};
  // The stop check comes after the own-window list is built, and a stop at this point returns an
  // empty list.
  if (state.host().StopRequested()) return {};
  if (parent) EnumChildWindows(H(parent), CollectOne, reinterpret_cast<LPARAM>(&c));
  else EnumWindows(CollectOne, reinterpret_cast<LPARAM>(&c));
  return std::move(c.kept);
}

WindowHandle FindTopWindow(AutomationState& state, int threadNumber, std::u16string_view title,
                           std::u16string_view classPrefix) {
  std::vector<Candidate> candidates = CollectWindows(state, threadNumber, 0);
  // The foreground window is read once and passed to the selection together with the candidates.
  return SelectTopWindow(candidates, Handle(GetForegroundWindow()), title, classPrefix);
}

WindowHandle FindProcessWindow(AutomationState& state, int threadNumber, uint32_t processId) {
  return SelectProcessWindow(CollectWindows(state, threadNumber, 0), processId);
}

WindowHandle FindChildWindow(AutomationState& state, int threadNumber, WindowHandle parent,
                             std::u16string_view childTitle) {
  if (!parent) return 0;
  std::vector<Candidate> candidates = CollectWindows(state, threadNumber, parent);
  return SelectChildWindow(candidates, Handle(GetForegroundWindow()), childTitle);
}

WindowHandle TopLevelOf(AutomationState& state, WindowHandle window, bool stopAtMdiChild) {
  // Climbs parents for at most 100 steps. It stops at an MDI child when asked, at a window the
  // visible-top cache holds at the current time, or below a parent that is missing or has an empty
  // rectangle.
  for (int step = 0; step < 100 && window; ++step) {
    if (stopAtMdiChild && (GetWindowLongPtrW(H(window), GWL_EXSTYLE) & WS_EX_MDICHILD)) break;
    if (state.visibleTops().Contains(window, state.host().NowMs())) break;
    HWND parent = GetParent(H(window));
    if (!parent || RectEmpty(parent)) break;
    window = Handle(parent);
  }
  return window;
}

std::u16string OwnWindowTitle(AutomationState& state, int threadNumber, WindowHandle window) {
  std::u16string kept;
  // A title the host keeps for the window wins over the system's text.
  if (state.host().KeptTitle(window, kept)) return kept;
  if (IsMainThread(threadNumber)) return WindowTextOf(window, 300);
  if (IsBalloonWindow(state.host(), window)) return {};
  // IsWindow is checked first, so a closed handle gives an empty title.
  return IsWindow(H(window)) ? WindowTextOf(window, 300) : std::u16string();
}

bool WindowAnswers(WindowHandle window, int timeoutMs) {
  DWORD_PTR answer = 0;
  return window && SendMessageTimeoutW(H(window), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, static_cast<UINT>(timeoutMs),
                                       &answer) != 0;
}

bool WaitResponsive(AutomationState& state, WindowHandle window) {
  AutomationHost& host = state.host();
  host.ProcessMessages();
  // The engine's and debugger's windows, closed windows and balloons are never probed and give
  // false.
  if (!window || window == host.EngineWindow() || window == host.DebuggerWindow() || !IsWindow(H(window)) ||
      IsBalloonWindow(host, window))
    return false;
  DWORD_PTR answer = 0;
  // Pending host messages are pumped before and after this wait of up to 8000 ms; a zero return,
  // whether from no answer or a failure, makes the result true.
  bool silent = SendMessageTimeoutW(H(window), WM_NULL, 0, 0, SMTO_NORMAL, 8000, &answer) == 0;
  host.ProcessMessages();
  return silent;
}

}  // namespace orba::automation
