/*
 * Turns script key codes into keyboard input, either injected as real input through SendInput or
 * posted as window messages to a direct-mode window. Kbd waits, checks the code and action, takes
 * the direct target from the thread's mouse origin and presses the key under the input lock. It
 * then records keys left down as held, so GETKEYSTATE and the end-of-run release can see them.
 * Codes of 256 and above, other than the right-Enter code, become Unicode characters. In direct
 * mode Shift, Ctrl and Alt are never posted; they are stored in the shared direct modifiers, which
 * later posted messages carry.
 */
#include "engine/automation/keyboard_input.h"

#include <windows.h>

#include <vector>

#include "engine/automation/direct_input.h"
#include "engine/automation/input_wait.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

constexpr ULONG_PTR kOurInput = 1;
// The highest Unicode code point; PressKey and Kbd drop any code above it.
constexpr int64_t kLastCodePoint = 0x10FFFF;

// The navigation keys and keypad divide share their scan codes with keypad keys, so they must go
// out with the extended flag to be told apart.
bool IsExtendedKey(int key) {
  switch (key) {
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_DIVIDE:
      return true;
    default:
      return false;
  }
}

// VK_SHIFT, VK_CONTROL and VK_MENU are consecutive codes, so this range holds exactly the three
// generic modifiers.
bool IsModifier(int key) { return key >= VK_SHIFT && key <= VK_MENU; }

// Every keyboard event built here carries kOurInput in dwExtraInfo.
INPUT KeyInput(WORD virtualKey, WORD scan, DWORD flags) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = virtualKey;
  in.ki.wScan = scan;
  in.ki.dwFlags = flags;
  in.ki.dwExtraInfo = kOurInput;
  return in;
}

// The UTF-16 units of a code point as Unicode key events.
void AddUnicode(std::vector<INPUT>& out, int64_t codePoint, bool up) {
  const DWORD flags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
  if (codePoint <= 0xFFFF) {
    out.push_back(KeyInput(0, static_cast<WORD>(codePoint), flags));
    return;
  }
  // Example: U+1F600 gives v = 0xF600, a high half of 0xD800 + 0x3D = 0xD83D and a low half of
  // 0xDC00 + 0x200 = 0xDE00.
  const int64_t v = codePoint - 0x10000;
  out.push_back(KeyInput(0, static_cast<WORD>(0xD800 + (v >> 10)), flags));
  out.push_back(KeyInput(0, static_cast<WORD>(0xDC00 + (v & 0x3FF)), flags));
}

void SendRealKey(int64_t key, bool up) {
  std::vector<INPUT> events;
  // kVkRightReturn lies above 255 but is a key, not a character, so it takes the virtual-key path.
  if (key >= 256 && key != kVkRightReturn) {
    AddUnicode(events, key, up);
  } else {
    const KeyStroke k = KeyStrokeOf(static_cast<int>(key));
    events.push_back(KeyInput(static_cast<WORD>(k.virtualKey), static_cast<WORD>(k.scanCode),
                              (k.extended ? KEYEVENTF_EXTENDEDKEY : 0) | (up ? KEYEVENTF_KEYUP : 0)));
  }
  // All events of one press go in a single SendInput call, so the two halves of a surrogate pair
  // are inserted together.
  SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT));
}

// The debug key is suspended around every action, and hot keys for the code only around a press.
// They resume in the reverse order. A click sends the down and then the up.
void PressReal(AutomationState& state, int64_t key, InputAction action) {
  AutomationHost& host = state.host();
  const int code = static_cast<int>(key);
  host.SuspendDebugKey(true, code);
  const bool goesDown = action == kActionClick || action == kActionDown;
  if (goesDown) host.SuspendHotKeys(true, code);
  if (goesDown) SendRealKey(key, false);
  if (action == kActionClick || action == kActionUp) SendRealKey(key, true);
  if (goesDown) host.SuspendHotKeys(false, code);
  host.SuspendDebugKey(false, code);
}

// The control that gets direct-mode keys of `window`.
WindowHandle KeyTarget(AutomationState& state, WindowHandle window) {
  InputState& input = state.input();
  // After a direct-mode left click in this window (PostMouse records it), keys go to the surface
  // at that click point. The point is copied because SurfaceAtPoint takes it by reference, and the
  // stored click point must stay as it was.
  if (window == input.lastClickWindow) {
    int x = input.lastClickX, y = input.lastClickY;
    return SurfaceAtPoint(window, x, y);
  }
  if (WindowHandle edit = FirstEditControl(window)) return edit;
  return window;
}

void PressDirect(AutomationState& state, int64_t key, InputAction action, WindowHandle window) {
  DirectModifiers& mods = state.input().direct();
  const bool down = action == kActionClick || action == kActionDown;
  const bool up = action == kActionClick || action == kActionUp;
  const int code = static_cast<int>(key);
  // VK_LSHIFT to VK_RMENU come in left/right pairs, so halving the distance finds the generic key.
  // Example: VK_RCONTROL is VK_LSHIFT + 3, and 3 / 2 = 1 gives VK_SHIFT + 1 = VK_CONTROL.
  const int generic = code >= VK_LSHIFT && code <= VK_RMENU ? VK_SHIFT + (code - VK_LSHIFT) / 2 : code;
  if (IsModifier(generic)) {
    // The slot keeps the exact code pressed, such as VK_RSHIFT, or 0. A click sets it and clears
    // it at once, so nothing stays held.
    int& slot = generic == VK_SHIFT ? mods.shift : generic == VK_CONTROL ? mods.ctrl : mods.alt;
    if (down) slot = code;
    if (up) slot = 0;
    return;
  }
  const WindowHandle target = KeyTarget(state, window);
  if (key >= 256 && key != kVkRightReturn) {
    // A character beyond the keys arrives as typed text (beyond the first
    // plane as its two UTF-16 halves).
    if (!down) return;
    if (key <= 0xFFFF) {
      PostMessageW(H(target), WM_CHAR, static_cast<WPARAM>(key), 1);
    } else {
      const int64_t v = key - 0x10000;
      PostMessageW(H(target), WM_CHAR, static_cast<WPARAM>(0xD800 + (v >> 10)), 1);
      PostMessageW(H(target), WM_CHAR, static_cast<WPARAM>(0xDC00 + (v & 0x3FF)), 1);
    }
    return;
  }
  const KeyStroke k = KeyStrokeOf(code);
  // The repeat count 1 goes in the low word, the scan code from bit 16 and the extended flag in
  // bit 24. Example: scan 0x1C without the flag gives 0x001C0001.
  const intptr_t lParam = (static_cast<intptr_t>(k.scanCode) << 16) + 1 + (k.extended ? 0x1000000 : 0);
  if (down) {
    WaitForUserModifiers(state);
    PostWithModifiers(state, target, WM_KEYDOWN, static_cast<WPARAM>(k.virtualKey), lParam, true);
  }
  if (up) {
    // Only a click pumps the host between its down and up messages; a lone release goes out at
    // once.
    if (down) PumpRounds(state.host(), 40);
    // Adding 0xC0000000 sets bit 30 (the key was down) and bit 31 (it is being released), as a
    // key-up lParam carries. Those bits are clear in lParam, so the sum cannot carry.
    PostMessageW(H(target), WM_KEYUP, static_cast<WPARAM>(k.virtualKey),
                 static_cast<LPARAM>(static_cast<uint32_t>(lParam + 0xC0000000u)));
  }
}

}  // namespace

KeyStroke KeyStrokeOf(int key) {
  KeyStroke k;
  // kVkRightReturn is not a system virtual key, so its scan code is taken from VK_RETURN.
  k.scanCode = key == kVkRightReturn ? MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC)
                                     : MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
  switch (key) {
    case VK_RSHIFT: k.virtualKey = VK_SHIFT; k.extended = true; break;
    case VK_RCONTROL: k.virtualKey = VK_CONTROL; k.extended = true; break;
    case VK_RMENU: k.virtualKey = VK_MENU; k.extended = true; break;
    case kVkRightReturn: k.virtualKey = VK_RETURN; k.extended = true; break;
    default: k.virtualKey = key; k.extended = IsExtendedKey(key); break;
  }
  return k;
}

int64_t KeyOfCharacter(char16_t character) {
  const SHORT scan = VkKeyScanW(static_cast<WCHAR>(character));
  // VkKeyScanW puts the virtual key in the low byte and the shift state in the high byte, or
  // returns -1. Only the low byte is kept, so for example 0x0141 gives 0x41.
  return scan == -1 ? 0 : (scan & 0xFF);
}

void PressKey(AutomationState& state, int64_t key, InputAction action, WindowHandle target, bool direct) {
  // These are the same checks as in Kbd, for callers that press keys without going through it.
  if (key < 1 || key > kLastCodePoint) return;
  if (action != kActionClick && action != kActionDown && action != kActionUp) return;
  if (direct) {
    // A direct-mode key for a window that no longer exists is dropped, not sent as real input.
    if (IsWindow(H(target))) PressDirect(state, key, action, target);
    return;
  }
  PressReal(state, key, action);
}

bool InDirectMode(AutomationState& state, int threadNumber) {
  const ThreadRecord& record = state.thread(threadNumber);
  return record.mouseOriginMode == 2 && record.mouseOriginWindow != 0;
}

WindowHandle DirectTarget(AutomationState& state, int threadNumber) {
  const ThreadRecord& record = state.thread(threadNumber);
  if (!InDirectMode(state, threadNumber)) return 0;
  const WindowHandle window = static_cast<WindowHandle>(record.mouseOriginWindow);
  return IsWindow(H(window)) ? window : 0;
}

void Kbd(AutomationState& state, int threadNumber, int64_t key, int64_t action, int64_t waitMs) {
  // The wait happens before any check, so even an invalid key still waits.
  FullWait(state, waitMs, 2);
  if (key < 1 || key > kLastCodePoint) return;
  if (action != kActionClick && action != kActionDown && action != kActionUp) return;
  const InputAction act = static_cast<InputAction>(action);
  const WindowHandle direct = DirectTarget(state, threadNumber);
  // Keys meant for a direct-mode window that has closed go nowhere.
  if (!direct && InDirectMode(state, threadNumber)) return;
  InputState& input = state.input();
  // The press and the change to the held list happen under one lock, so another thread's input
  // cannot fall between them.
  std::lock_guard<std::recursive_mutex> guard(input.inputLock());
  PressKey(state, key, act, direct, direct != 0);
  // GETKEYSTATE counts only held entries whose window is 0, so keys held in direct mode never show
  // as down there.
  const HeldInput entry{HeldInput::kKey, static_cast<int>(key), direct};
  if (act == kActionDown) input.AddHeld(entry);
  // A click is never added, because PressKey has already released it.
  if (act == kActionUp) input.RemoveHeld(entry);
  // On the main thread, releasing or clicking either Enter marks that an action happened.
  if (IsMainThread(threadNumber) && act != kActionDown && (key == VK_RETURN || key == kVkRightReturn))
    state.setActionHappened(true);
}

}  // namespace orba::automation
