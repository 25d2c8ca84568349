/*
 * Drives the mouse for MMV, BTN and MOUSEORG. Script coordinates are shifted by the thread's mouse
 * origin, checked against the virtual desktop and sent as absolute SendInput events. In direct
 * mode (MOUSEORG mode 2) they are instead posted as messages to the surface under the point,
 * carrying the shared direct modifier and button state. Btn takes the input lock, swaps left and
 * right for real input when the system buttons are swapped, and records held buttons. It also
 * notes presses for GETKEYSTATE and passes touch to Touch.
 */
#include "engine/automation/mouse_input.h"

#include <windows.h>

#include <algorithm>

#include "engine/automation/direct_input.h"
#include "engine/automation/input_wait.h"
#include "engine/automation/keyboard_input.h"
#include "engine/automation/touch_input.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

constexpr ULONG_PTR kOurInput = 1;

// Any button other than left or right maps to middle; callers check the button first.
unsigned DownEventOf(int64_t button) {
  return button == kButtonLeft ? kLeftDownEvent : button == kButtonRight ? kRightDownEvent : kMiddleDownEvent;
}
unsigned UpEventOf(int64_t button) {
  return button == kButtonLeft ? kLeftUpEvent : button == kButtonRight ? kRightUpEvent : kMiddleUpEvent;
}
HeldInput::Kind HeldKindOf(int64_t button) {
  return button == kButtonLeft ? HeldInput::kLeftButton
         : button == kButtonRight ? HeldInput::kRightButton
                                  : HeldInput::kMiddleButton;
}
// These are the values of VK_LBUTTON, VK_RBUTTON and VK_MBUTTON.
int VirtualKeyOf(int64_t button) { return button == kButtonLeft ? 1 : button == kButtonRight ? 2 : 4; }

// The event carries its screen point as an absolute position on the
// virtual desktop (normalised so that it maps back to the same pixel): an
// event without a position happens wherever the system last saw the
// pointer, which may lag behind a cursor that was just set.
void SendRealMouse(unsigned flags, POINT at, int wheel) {
  const Rect desk = DesktopRect();
  auto normalise = [](int64_t offset, int64_t size) {
    // This rounds up, so the absolute value maps back to the same pixel. Example: offset 1 on a
    // 1920-wide desktop is 34.13 and becomes 35. A desktop of size 0 gives 0.
    return size > 0 ? static_cast<LONG>((offset * 65536 + size - 1) / size) : 0;
  };
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = normalise(at.x - desk.left, desk.width());
  in.mi.dy = normalise(at.y - desk.top, desk.height());
  // A negative notch count wraps into the DWORD, which the system reads back as a signed wheel
  // amount.
  in.mi.mouseData = static_cast<DWORD>(wheel * WHEEL_DELTA);
  // MOVE with an absolute position is always added, so every event also places the pointer on the
  // point.
  in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  in.mi.time = 0;
  in.mi.dwExtraInfo = kOurInput;
  SendInput(1, &in, sizeof in);
}

LPARAM PackPoint(int x, int y) {
  // Each coordinate is cut to 16 bits in two's complement, so x = -1 becomes 0xFFFF in the low
  // word.
  return static_cast<LPARAM>(static_cast<uint32_t>((static_cast<uint16_t>(y) << 16) | static_cast<uint16_t>(x)));
}

void PostMouse(AutomationState& state, unsigned flags, int x, int y, WindowHandle target, int wheel) {
  AutomationHost& host = state.host();
  InputState& input = state.input();
  // A direct-mode left press records the window and the point; KeyTarget then sends later
  // direct-mode keys to the surface there.
  if (flags & kLeftDownEvent) {
    input.lastClickWindow = target;
    input.lastClickX = x;
    input.lastClickY = y;
  }
  int cx = x, cy = y;
  // cx and cy are copies because SurfaceAtPoint takes them by reference and they are used for the
  // control it returns; the recorded click point keeps the original values.
  const WindowHandle control = SurfaceAtPoint(target, cx, cy);
  const unsigned mods = input.direct().MouseFlags();
  // The pointer arrives by three moves before any button message: one pixel past the point, one
  // pixel before it (never below 0) and then on the point itself.
  PostMessageW(H(control), WM_MOUSEMOVE, mods, PackPoint(cx + 1, cy + 1));
  PostMessageW(H(control), WM_MOUSEMOVE, mods, PackPoint(std::max(cx - 1, 0), std::max(cy - 1, 0)));
  PostMessageW(H(control), WM_MOUSEMOVE, mods, PackPoint(cx, cy));
  WaitForUserModifiers(state);

  struct Mapping {
    unsigned flag, message;
  };
  static constexpr Mapping kMessages[] = {
      {kLeftDownEvent, WM_LBUTTONDOWN}, {kRightDownEvent, WM_RBUTTONDOWN}, {kMiddleDownEvent, WM_MBUTTONDOWN},
      {kLeftUpEvent, WM_LBUTTONUP},     {kRightUpEvent, WM_RBUTTONUP},     {kMiddleUpEvent, WM_MBUTTONUP},
  };
  // The button's own flag is in the modifier flags of its down message and
  // no longer in those of its up message, as with real input.
  DirectModifiers& direct = input.direct();
  for (const Mapping& m : kMessages) {
    if (!(flags & m.flag)) continue;
    if (m.flag == kLeftDownEvent) direct.left = true;
    if (m.flag == kRightDownEvent) direct.right = true;
    if (m.flag == kMiddleDownEvent) direct.middle = true;
    if (m.flag == kLeftUpEvent) direct.left = false;
    if (m.flag == kRightUpEvent) direct.right = false;
    if (m.flag == kMiddleUpEvent) direct.middle = false;
    PostWithModifiers(state, control, m.message, direct.MouseFlags(), PackPoint(cx, cy), false);
  }
  if (flags & kWheelEvent) {
    // The wheel message carries screen coordinates.
    POINT screen{cx, cy};
    ClientToScreen(H(control), &screen);
    // The high word holds the wheel amount as 16 bits and the low word the modifier flags from
    // before any button change.
    const uintptr_t wParam = (static_cast<uintptr_t>(static_cast<uint16_t>(wheel * WHEEL_DELTA)) << 16) | mods;
    PostWithModifiers(state, control, WM_MOUSEWHEEL, wParam, PackPoint(screen.x, screen.y), false);
  }
  // After everything is posted, the host is pumped for 20 rounds.
  PumpRounds(host, 20);
}

// A script coordinate plus the origin offset, without overflowing: any
// coordinate that far off the desktop stays far off.
int64_t Shifted(int64_t coordinate, int offset) {
  // 2^40 is far beyond any desktop, so adding an int offset cannot overflow, and the result stays
  // off the desktop for the caller's clamp or range check.
  constexpr int64_t kFar = int64_t{1} << 40;
  return std::clamp<int64_t>(coordinate, -kFar, kFar) + offset;
}

}  // namespace

// The virtual screen starts at negative coordinates when a monitor lies left of or above the
// primary; right and bottom are exclusive.
Rect DesktopRect() {
  Rect r;
  r.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  r.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  r.right = r.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  r.bottom = r.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  return r;
}

// The offset is recomputed on each call and stored in the record. When the origin window is
// missing, gone or minimised, the last stored offset is kept. With no origin window at all it
// resets to 0. Mode 2 stores a window handle and other modes an id resolved through ids(). Modes
// above 0 use the client origin, and mode 0 uses the top-left corner of the visible frame.
Offset OriginOffset(AutomationState& state, int threadNumber) {
  ThreadRecord& record = state.thread(threadNumber);
  if (record.mouseOriginWindow == 0) {
    record.mouseOriginOffsetX = record.mouseOriginOffsetY = 0;
  } else {
    const WindowHandle window = record.mouseOriginMode == 2 ? static_cast<WindowHandle>(record.mouseOriginWindow)
                                                            : state.ids().WindowOfId(record.mouseOriginWindow);
    if (window && IsWindow(H(window)) && !IsIconic(H(window))) {
      if (record.mouseOriginMode > 0) {
        POINT origin{0, 0};
        ClientToScreen(H(window), &origin);
        record.mouseOriginOffsetX = origin.x;
        record.mouseOriginOffsetY = origin.y;
      } else {
        const Rect frame = VisibleRect(window);
        record.mouseOriginOffsetX = frame.left;
        record.mouseOriginOffsetY = frame.top;
      }
    }
  }
  return {record.mouseOriginOffsetX, record.mouseOriginOffsetY};
}

void MouseOrg(AutomationState& state, int threadNumber, int64_t id, int64_t mode, int64_t option) {
  // An id of -1 leaves the origin as it was.
  if (id == -1) return;
  ThreadRecord& record = state.thread(threadNumber);
  record.mouseOriginWindow = id;
  record.mouseOriginMode = mode;
  record.mouseOriginOption = option;
  // Entering direct mode clears the remembered modifiers and buttons under the input lock. It
  // stores the resolved handle in place of the id, which is why OriginOffset and DirectTarget use
  // it as a handle.
  if (mode == 2) {
    InputState& input = state.input();
    std::lock_guard<std::recursive_mutex> guard(input.inputLock());
    input.direct() = DirectModifiers{};
    record.mouseOriginWindow = static_cast<int64_t>(state.ids().ResolveWindow(id));
  }
}

// Direct input for a window that no longer exists is dropped.
void MouseEvent(AutomationState& state, unsigned flags, int x, int y, WindowHandle target, bool direct, int wheel) {
  if (direct) {
    if (IsWindow(H(target))) PostMouse(state, flags, x, y, target, wheel);
    return;
  }
  SendRealMouse(flags, POINT{x, y}, wheel);
}

void Mmv(AutomationState& state, int threadNumber, int64_t x, int64_t y, int64_t waitMs) {
  InputWait(state, threadNumber, waitMs, 0);
  // In direct mode the point goes to the window as client coordinates, neither shifted nor
  // clamped, and the real cursor does not move.
  if (const WindowHandle direct = DirectTarget(state, threadNumber)) {
    PostMessageW(H(direct), WM_MOUSEMOVE, state.input().direct().MouseFlags(),
                 PackPoint(static_cast<int>(x), static_cast<int>(y)));
    return;
  }
  const Offset offset = OriginOffset(state, threadNumber);
  const Rect desk = DesktopRect();
  // MMV pulls a point off the desktop to its nearest edge, whereas Btn refuses such a point.
  const int64_t sx = std::clamp<int64_t>(Shifted(x, offset.x), desk.left, desk.right - 1);
  const int64_t sy = std::clamp<int64_t>(Shifted(y, offset.y), desk.top, desk.bottom - 1);
  SetCursorPos(static_cast<int>(sx), static_cast<int>(sy));
}

BtnResult Btn(AutomationState& state, int threadNumber, const BtnArgs& args) {
  const int64_t button = args.button;
  const bool touch = button == kButtonTouch;
  // Every call waits first except a touch release.
  if (!touch || args.action != kActionUp) InputWait(state, threadNumber, args.waitMs, 1);
  const bool known = button == kButtonLeft || button == kButtonRight || button == kButtonMiddle ||
                     button == kButtonWheel || touch;
  if (!known) return BtnResult::kNothing;
  // For the wheel, the action is the notch count, so any value passes; other buttons need click,
  // down or up.
  if (button != kButtonWheel && args.action != kActionClick && args.action != kActionDown &&
      args.action != kActionUp)
    return BtnResult::kNothing;

  const WindowHandle direct = DirectTarget(state, threadNumber);
  if (!direct && InDirectMode(state, threadNumber)) return BtnResult::kNothing;  // its window has closed
  if (direct && touch) return BtnResult::kNothing;

  const bool atPoint = args.x.has_value() && args.y.has_value();
  // Direct mode without a point clicks at client coordinates 0, 0.
  int x = 0, y = 0;
  if (direct) {
    if (atPoint) {
      // Direct coordinates are clamped to the 16-bit range because PackPoint keeps only 16 bits of
      // each.
      x = static_cast<int>(std::clamp<int64_t>(*args.x, INT16_MIN, INT16_MAX));
      y = static_cast<int>(std::clamp<int64_t>(*args.y, INT16_MIN, INT16_MAX));
    }
  } else if (atPoint) {
    const Offset offset = OriginOffset(state, threadNumber);
    const Rect desk = DesktopRect();
    int64_t sx = Shifted(*args.x, offset.x), sy = Shifted(*args.y, offset.y);
    // A point exactly on the exclusive right or bottom edge is pulled in by one pixel, so x = 1920
    // on a 1920-wide desktop clicks at 1919; anything further out does nothing.
    if (sx == desk.right) sx = desk.right - 1;
    if (sy == desk.bottom) sy = desk.bottom - 1;
    if (sx < desk.left || sx >= desk.right || sy < desk.top || sy >= desk.bottom) return BtnResult::kNothing;
    x = static_cast<int>(sx);
    y = static_cast<int>(sy);
    // A touch goes to the point without moving the cursor.
    if (!touch) SetCursorPos(x, y);
  } else {
    POINT cursor{};
    GetCursorPos(&cursor);
    x = cursor.x;
    y = cursor.y;
  }

  InputState& input = state.input();
  std::lock_guard<std::recursive_mutex> guard(input.inputLock());
  if (touch) return Touch(state, threadNumber, args.action, x, y, args.waitMs);

  int64_t which = button;
  // Only real input is swapped; posted messages name the script's button as it is.
  if (!direct && input.buttonsSwapped() && (which == kButtonLeft || which == kButtonRight))
    which = which == kButtonLeft ? kButtonRight : kButtonLeft;
  if (which == kButtonWheel) {
    // 273 × 120 = 32760 fits a signed 16-bit word, whereas 274 × 120 = 32880 would not.
    const int notches = static_cast<int>(std::clamp<int64_t>(args.action, -273, 273));  // fits 16 bits
    MouseEvent(state, kWheelEvent, x, y, direct, direct != 0, notches);
    return BtnResult::kDone;
  }
  // The held entry uses the swapped button, while NoteButton uses the script's own button, which
  // is the name GETKEYSTATE asks under.
  const HeldInput entry{HeldKindOf(which), 0, direct};
  if (args.action == kActionClick || args.action == kActionDown) {
    MouseEvent(state, DownEventOf(which), x, y, direct, direct != 0);
    input.AddHeld(entry);
    input.NoteButton(VirtualKeyOf(button));
  }
  // A click holds the button for 20 ms between its down and up events.
  if (args.action == kActionClick) state.host().SleepMs(20);
  if (args.action == kActionClick || args.action == kActionUp) {
    MouseEvent(state, UpEventOf(which), x, y, direct, direct != 0);
    input.RemoveHeld(entry);
    // On the main thread, releasing or clicking the left button marks that an action happened; the
    // right button clears the mark.
    if (IsMainThread(threadNumber) && button == kButtonLeft) state.setActionHappened(true);
    if (IsMainThread(threadNumber) && button == kButtonRight) state.setActionHappened(false);
  }
  return BtnResult::kDone;
}

}  // namespace orba::automation
