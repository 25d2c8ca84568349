// GETSTR and SENDSTR: a control's text read with the get-text messages,
// written with the set-text message or typed as posted characters; status
// bar parts read part by part; the clipboard for ID 0.
#include "engine/automation/controls/control_texts.h"

#include <windows.h>

#include <cstdlib>

#include "engine/automation/accessibility_paths.h"
#include "engine/automation/controls/clipboard.h"
#include "engine/automation/controls/control_collection.h"
#include "engine/automation/controls/control_input.h"
#include "engine/automation/controls/control_link.h"
#include "engine/automation/controls/control_readers.h"
#include "engine/automation/foreground.h"
#include "engine/automation/window_search.h"
#include "engine/automation/window_text.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }
WindowHandle Handle(HWND w) { return reinterpret_cast<WindowHandle>(w); }

constexpr int kSetTextTimeoutMs = 1000;

// The control of `window` that has the keyboard focus, the window first
// made the foreground window; 0 when the focus is elsewhere.
WindowHandle FocusedControl(AutomationState& state, WindowHandle window) {
  // The window is forced to the foreground first, and then its thread's GUI info names the focused
  // window. A failed query or no focus gives 0.
  ForceForeground(state, window, false);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(H(window), nullptr), &info) || !info.hwndFocus) return 0;
  // A focus held by another window of the same thread does not count; only the window itself or
  // one of its descendants does.
  if (info.hwndFocus != H(window) && !IsChild(H(window), info.hwndFocus)) return 0;
  return Handle(info.hwndFocus);
}

void CursorInside(AutomationState& state, WindowHandle control, const Rect& r) {
  MoveCursorToClientPoint(state, control, r.left + 4, r.top + 4);
}

// Parts are counted from 1 across every status bar, in collection order. With bars of 3 and 2
// parts, n = 4 skips parts 1 to 3 and returns the trimmed first part of the second bar. Fewer than
// n parts gives nothing.
std::optional<std::u16string> StatusText(AutomationState& state, WindowHandle window, int64_t n, bool withDisabled,
                                         bool mouse) {
  int64_t part = 0;
  for (const ControlEntry& bar : CollectControls(state, window, kinds::kStatusBars, withDisabled)) {
    for (const StatusPart& p : StatusBarParts(bar.handle)) {
      if (++part < n) continue;
      if (mouse) CursorInside(state, bar.handle, p.rect);
      return Trim(p.text);
    }
  }
  return std::nullopt;
}

AccessibleRequest Accessible(int threadNumber, WindowHandle window, int64_t kind, int64_t n) {
  return AccessibleRequest{threadNumber, window, {}, kind, 1, n};
}

// The accessibility kinds of GETSTR's STR_ACC_* and SENDSTR's acc values.
constexpr int64_t kAccEditKind = 0x20000, kAccStaticKind = 0x40000, kAccEveryKind = 0x200000, kAccBackground = 0x200;

// A negative n counts as 0, and STR_ACC_STATIC turns 0 into 1. When n is still 0, the window is
// brought forward. STR_ACC_CELL falls to the every-kind value.
std::optional<std::u16string> AccText(AutomationState& state, int threadNumber, WindowHandle window, int64_t n,
                                      int64_t kind) {
  if (n < 0) n = 0;
  if (kind == kStrAccStatic && n == 0) n = 1;
  if (n == 0) ForceForeground(state, window, false);
  const int64_t accKind = kind == kStrAccEdit ? kAccEditKind : kind == kStrAccStatic ? kAccStaticKind : kAccEveryKind;
  return state.accessibility().AccReadText(state, Accessible(threadNumber, window, accKind, n));
}

// Each 年, 月 and 日 becomes a slash, so a final 日 leaves a trailing slash; other characters are
// kept.
std::u16string DateTimeText(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c == u'年' || c == u'月' || c == u'日') c = u'/';
  return out;
}

// Each character posted as a character message (a line break CR LF as one
// CR), with a pause after every tenth.
void TypeText(AutomationHost& host, WindowHandle control, std::u16string_view text) {
  PumpFor(host, 20, 1);
  int posted = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // For CR LF the index skips the LF, so only the CR is posted; a lone CR or LF is posted as it
    // is.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    PostMessageW(H(control), WM_CHAR, c, 1);
    if (++posted % 10 == 0) PumpFor(host, 10, 1);
  }
}

}  // namespace

// ID 0 reads the clipboard. Other IDs resolve to a window, and an unknown one gives nothing.
std::optional<std::u16string> GetStr(AutomationState& state, int threadNumber, int64_t id, int64_t n, int64_t kind,
                                     bool mouse) {
  BeginControlOperation();
  AutomationHost& host = state.host();
  if (id == 0) {
    PumpFor(host, 2);
    return ReadClipboardText(host);
  }
  PumpFor(host, 8);
  const WindowHandle window = state.ids().ResolveWindow(id);
  if (!window) return std::nullopt;
  if (NeedsUiAutomation(window)) {
    std::optional<std::u16string> text =
        state.accessibility().UiaReadText(state, Accessible(threadNumber, window, kind, n));
    // The UI Automation answer stands unless it is empty for STR_STATIC with n = 1; only that case
    // falls through to the message path below.
    if (text || kind != kStrStatic || n != 1) return text;
  }
  if (n == 0 && kind == kStrStatic) return OwnWindowTitle(state, threadNumber, window);
  // A negative n also counts disabled controls and is then used by its absolute value, so n = -2
  // is the second control with disabled ones counted.
  const bool withDisabled = n < 0;
  n = std::llabs(n);
  if (kind == kStrStatus) {
    // Here n = 0 reads the first status part. When no part is found, UI Automation is asked
    // instead.
    if (std::optional<std::u16string> text = StatusText(state, window, n < 1 ? 1 : n, withDisabled, mouse)) return text;
    return state.accessibility().UiaReadText(state, Accessible(threadNumber, window, kind, n));
  }
  if (kind == kStrAccEdit || kind == kStrAccStatic || kind == kStrAccCell)
    return AccText(state, threadNumber, window, n, kind);

  WindowHandle control = 0;
  // With n = 0 the focused control is read. Otherwise STR_STATIC counts static controls and every
  // other kind counts edit controls; no control found falls back to UI Automation.
  if (n < 1) {
    control = FocusedControl(state, window);
  } else {
    const uint32_t mask = kind == kStrStatic ? kinds::kStatics : kinds::kEdits;
    control = NthControl(CollectControls(state, window, mask, withDisabled), n);
  }
  if (!control) return state.accessibility().UiaReadText(state, Accessible(threadNumber, window, kind, n));
  std::u16string text = ControlText(control);
  if (mouse) CursorInside(state, control, Rect{});
  return text;
}

// ID 0 writes the clipboard, and an unknown window ID does nothing.
void SendStr(AutomationState& state, int threadNumber, int64_t id, std::u16string_view text, int64_t n, int64_t mode,
             int64_t acc) {
  BeginControlOperation();
  AutomationHost& host = state.host();
  if (id == 0) {
    WriteClipboardText(host, text);
    return;
  }
  const WindowHandle window = state.ids().ResolveWindow(id);
  if (!window) return;
  AccessibilityPaths& paths = state.accessibility();
  if (NeedsUiAutomation(window) && acc == 0) {
    paths.UiaWriteText(state, Accessible(threadNumber, window, kStrEdit, n), text, mode);
    return;
  }
  if (acc != 0) {
    // acc 2 adds the background bit, acc 5 uses every kind, and any other value uses the edit
    // kind. Mode 0 is passed on as 1 and any other mode as 2.
    const int64_t kind = acc == 2 ? kAccEditKind | kAccBackground : acc == 5 ? kAccEveryKind : kAccEditKind;
    if (n < 0) n = 0;
    if (n == 0) ForceForeground(state, window, false);
    paths.AccWriteText(state, Accessible(threadNumber, window, kind, n), text, mode != 0 ? 2 : 1);
    return;
  }

  PumpFor(host, 4, 1);
  WaitResponsive(state, window);
  // When the window is minimised or hidden, the current foreground window is remembered. It is
  // brought back once the control is found, because FocusedControl forces the window forward.
  const WindowHandle formerForeground =
      IsIconic(H(window)) || !IsWindowVisible(H(window)) ? Handle(GetForegroundWindow()) : 0;
  const bool withDisabled = n < 0;
  n = std::llabs(n);
  const WindowHandle control =
      n == 0 ? FocusedControl(state, window) : NthControl(CollectControls(state, window, kinds::kEdits, withDisabled), n);
  if (formerForeground && formerForeground != window) ForceForeground(state, formerForeground, true);
  if (!control) {
    if (n == 0) ForceForeground(state, window, false);
    paths.UiaWriteText(state, Accessible(threadNumber, window, kStrEdit, n), text, mode);
    return;
  }

  std::u16string written(text);
  // A date-time picker has its 年, 月 and 日 marks turned into slashes, gets a click posted at client
  // point 6,6, and is always typed into.
  if (RealClassOf(control).find(u"DATETIMEPICK") != std::u16string::npos) {
    written = DateTimeText(text);
    PostClick(control, 6, 6, 0);
    mode = 2;
  }
  // Modes other than 0 and 1 type the text, and so does mode 0 on the focused control (n = 0).
  // Otherwise WM_SETTEXT sets the whole text, with mode 0 putting the control's current text in
  // front of the new one.
  if (mode != 0 && mode != 1) {
    TypeText(host, control, written);
  } else if (mode == 0 && n == 0) {
    TypeText(host, control, written);
  } else {
    if (mode == 0) written = ControlText(control) + written;
    ControlLink(control, kSetTextTimeoutMs).Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(written.c_str()));
  }
  PostMessageW(H(control), EM_SETMODIFY, TRUE, 0);
  // In the foreground the control is focused; otherwise a button down and a button up are posted
  // to it at a fixed client point.
  if (GetForegroundWindow() == H(window)) {
    FocusControl(state, window, control, 0);
  } else {
    PostMessageW(H(control), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(29999, 29999));
    PostMessageW(H(control), WM_LBUTTONUP, 0, MAKELPARAM(29999, 29999));
  }
  PumpFor(host, mode == 0 ? 6 : 4);
}

}  // namespace orba::automation
