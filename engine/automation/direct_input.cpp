#include "engine/automation/direct_input.h"

#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

BOOL CALLBACK CollectChild(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

std::vector<HWND> Descendants(HWND window) {
  std::vector<HWND> children;
  EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

bool IsEditClass(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  std::wstring upper(name);
  for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  return upper.find(L"EDIT") != std::wstring::npos;
}

// Shift, Ctrl or Alt for their left and right variants (160 to 165).
int GenericModifier(int key) {
  if (key >= VK_LSHIFT && key <= VK_RMENU) return VK_SHIFT + (key - VK_LSHIFT) / 2;
  return key;
}

bool HeldByScript(InputState& input, int key) {
  for (const HeldInput& h : input.Held())
    if (h.kind == HeldInput::kKey && h.window == 0 && GenericModifier(h.key) == key) return true;
  return false;
}

}  // namespace

void PumpRounds(AutomationHost& host, int rounds) {
  for (int i = 0; i < rounds; ++i) host.ProcessMessages();
}

WindowHandle SurfaceAtPoint(WindowHandle window, int& x, int& y) {
  POINT screen{x, y};
  ClientToScreen(H(window), &screen);
  const std::vector<HWND> children = Descendants(H(window));
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (!IsWindowVisible(*it)) continue;
    RECT r{};
    GetWindowRect(*it, &r);
    if (!PtInRect(&r, screen)) continue;
    POINT local = screen;
    ScreenToClient(*it, &local);
    x = local.x;
    y = local.y;
    return reinterpret_cast<WindowHandle>(*it);
  }
  return window;
}

WindowHandle FirstEditControl(WindowHandle window) {
  for (HWND child : Descendants(H(window)))
    if (IsEditClass(child)) return reinterpret_cast<WindowHandle>(child);
  return 0;
}

void WaitForUserModifiers(AutomationState& state) {
  AutomationHost& host = state.host();
  InputState& input = state.input();
  auto userHolds = [&] {
    for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU})
      if ((GetAsyncKeyState(key) & 0x8000) && !HeldByScript(input, key)) return true;
    return false;
  };
  // A key that stays down (a stuck key, another program's input) must not
  // hang the script: the wait gives up after five seconds.
  const uint64_t end = host.NowMs() + 5000;
  while (userHolds() && !host.StopRequested() && host.NowMs() < end) {
    PumpRounds(host, 20);
    host.SleepMs(20);
  }
}

void PostWithModifiers(AutomationState& state, WindowHandle target, unsigned message, uintptr_t wParam,
                       intptr_t lParam, bool withAlt, int alsoKey) {
  const DirectModifiers& mods = state.input().direct();
  if (!mods.shift && !mods.ctrl && !(withAlt && mods.alt) && !alsoKey) {
    PostMessageW(H(target), message, wParam, lParam);
    return;
  }
  const DWORD targetThread = GetWindowThreadProcessId(H(target), nullptr);
  const DWORD ownThread = GetCurrentThreadId();
  const bool attached = targetThread != ownThread && AttachThreadInput(ownThread, targetThread, TRUE);
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  BYTE before[256];
  CopyMemory(before, keys, sizeof keys);
  if (mods.shift) keys[VK_SHIFT] = keys[mods.shift & 0xFF] = 0x80;
  if (mods.ctrl) keys[VK_CONTROL] = keys[mods.ctrl & 0xFF] = 0x80;
  if (withAlt && mods.alt) keys[VK_MENU] = keys[mods.alt & 0xFF] = 0x80;
  if (alsoKey > 0 && alsoKey < 256) keys[alsoKey] = 0x80;
  SetKeyboardState(keys);
  PostMessageW(H(target), message, wParam, lParam);
  state.host().SleepMs(4);
  SetKeyboardState(before);
  if (attached) AttachThreadInput(ownThread, targetThread, FALSE);
}

}  // namespace orba::automation
