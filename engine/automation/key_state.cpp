#include "engine/automation/key_state.h"

#include <windows.h>

#include <vector>

#include "engine/automation/keyboard_input.h"

namespace orba::automation {
namespace {

// Whether the input method of the foreground window is open, asked through
// its default input-method window (imm32 is loaded only for this).
bool InputMethodOpen() {
  using DefaultImeWindowFn = HWND(WINAPI*)(HWND);
  static const DefaultImeWindowFn defaultImeWindow = [] {
    HMODULE imm = LoadLibraryW(L"imm32.dll");
    return imm ? reinterpret_cast<DefaultImeWindowFn>(reinterpret_cast<void*>(GetProcAddress(imm, "ImmGetDefaultIMEWnd")))
               : nullptr;
  }();
  HWND foreground = GetForegroundWindow();
  if (!defaultImeWindow || !foreground) return false;
  HWND ime = defaultImeWindow(foreground);
  if (!ime) return false;
  constexpr WPARAM kGetOpenStatus = 5;  // IMC_GETOPENSTATUS
  DWORD_PTR open = 0;
  if (!SendMessageTimeoutW(ime, WM_IME_CONTROL, kGetOpenStatus, 0, SMTO_ABORTIFHUNG, 1000, &open)) return false;
  return open != 0;
}

// What a cursor looks like: hot spot, size and the bits of its mask and
// colour bitmaps. Where cursor handles are not shared between processes
// (Wine), a standard cursor shown by another program is known by this.
std::vector<uint8_t> Fingerprint(HCURSOR cursor) {
  std::vector<uint8_t> out;
  ICONINFO info{};
  if (!cursor || !GetIconInfo(cursor, &info)) return out;
  auto append = [&](const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
  };
  append(&info.xHotspot, sizeof info.xHotspot);
  append(&info.yHotspot, sizeof info.yHotspot);
  for (HBITMAP bitmap : {info.hbmMask, info.hbmColor}) {
    if (!bitmap) continue;
    BITMAP b{};
    GetObjectW(bitmap, sizeof b, &b);
    append(&b.bmWidth, sizeof b.bmWidth);
    append(&b.bmHeight, sizeof b.bmHeight);
    std::vector<uint8_t> bits(static_cast<size_t>(b.bmWidthBytes) * static_cast<size_t>(b.bmHeight));
    if (!bits.empty()) bits.resize(static_cast<size_t>(GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data())));
    append(bits.data(), bits.size());
    DeleteObject(bitmap);
  }
  return out;
}

bool Toggled(int virtualKey) { return (GetKeyState(virtualKey) & 1) != 0; }

}  // namespace

bool GetKeyStateOf(AutomationState& state, int64_t key) {
  switch (key) {
    case kToggleNumLock: return Toggled(VK_NUMLOCK);
    case kToggleCapsLock: return Toggled(VK_CAPITAL);
    case kToggleScrollLock: return Toggled(VK_SCROLL);
    case kToggleKanaLock: return Toggled(VK_KANA);
    case kToggleIme: return InputMethodOpen();
    default: break;
  }
  InputState& input = state.input();
  if (key == kVkRightReturn) key = VK_RETURN;
  if (key < 1 || key > 255) return false;
  int code = static_cast<int>(key);
  if (input.buttonsSwapped() && (code == VK_LBUTTON || code == VK_RBUTTON))
    code = code == VK_LBUTTON ? VK_RBUTTON : VK_LBUTTON;
  const SHORT async = GetAsyncKeyState(code);
  bool pressed = (async & 0x8001) != 0;
  if (code > 7 && (async & 0x8000) && !(GetKeyState(code) & 0x8000)) {
    // Physically down but up for this thread: the thread's copy is stale.
    BYTE keys[256] = {};
    if (GetKeyboardState(keys)) {
      keys[code] = 0;
      SetKeyboardState(keys);
    }
  }
  // A key or button this engine pressed and has not released is down, even
  // before the system's copy of the key state has caught up.
  for (const HeldInput& held : input.Held()) {
    if (held.window != 0) continue;
    const int heldKey = held.kind == HeldInput::kKey          ? held.key
                        : held.kind == HeldInput::kLeftButton ? VK_LBUTTON
                        : held.kind == HeldInput::kRightButton ? VK_RBUTTON
                                                               : VK_MBUTTON;
    if (heldKey == static_cast<int>(key) || (key == VK_RETURN && heldKey == kVkRightReturn)) pressed = true;
  }
  if (code == VK_LBUTTON || code == VK_RBUTTON || code == VK_MBUTTON) {
    // The note is taken in any case, so a press counts once.
    if (input.TakeButtonNote(static_cast<int>(key))) pressed = true;
  }
  return pressed;
}

void NoteButtonPresses(AutomationState& state) {
  InputState& input = state.input();
  for (int button : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON}) {
    if (!(GetAsyncKeyState(button) & 0x8001)) continue;
    // Noted under the script's name of the button, as GETKEYSTATE asks.
    int scriptKey = button;
    if (input.buttonsSwapped() && button != VK_MBUTTON) scriptKey = button == VK_LBUTTON ? VK_RBUTTON : VK_LBUTTON;
    input.NoteButton(scriptKey);
  }
}

int64_t MouseCursorNumber() {
  static const LPCWSTR kCursors[] = {IDC_APPSTARTING, IDC_ARROW,   IDC_CROSS,    IDC_HAND,     IDC_HELP,   IDC_IBEAM,
                                     IDC_ICON,        IDC_NO,      IDC_SIZE,     IDC_SIZEALL,  IDC_SIZENESW,
                                     IDC_SIZENS,      IDC_SIZENWSE, IDC_SIZEWE,  IDC_UPARROW,  IDC_WAIT};
  HCURSOR shown = nullptr;
  POINT at{};
  GetCursorPos(&at);
  // The cursor belongs to the thread of the window under the mouse: read it
  // with that thread's input attached.
  if (HWND under = WindowFromPoint(at)) {
    const DWORD thread = GetWindowThreadProcessId(under, nullptr);
    const DWORD own = GetCurrentThreadId();
    if (thread == own) {
      shown = GetCursor();
    } else if (AttachThreadInput(own, thread, TRUE)) {
      shown = GetCursor();
      AttachThreadInput(own, thread, FALSE);
    }
  }
  if (!shown) {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    if (GetCursorInfo(&info)) shown = info.hCursor;
  }
  if (!shown) return 0;
  for (size_t i = 0; i < std::size(kCursors); ++i)
    if (shown == LoadCursorW(nullptr, kCursors[i])) return static_cast<int64_t>(i) + 1;
  const std::vector<uint8_t> looks = Fingerprint(shown);
  if (!looks.empty())
    for (size_t i = 0; i < std::size(kCursors); ++i)
      if (looks == Fingerprint(LoadCursorW(nullptr, kCursors[i]))) return static_cast<int64_t>(i) + 1;
  return -static_cast<int64_t>(reinterpret_cast<uintptr_t>(shown));
}

}  // namespace orba::automation
