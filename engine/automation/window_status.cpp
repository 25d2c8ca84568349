/*
 * Answers STATUS queries by resolving the ID to a handle once and reading the requested property.
 * Helpers supply the client area, the owning process, its image path, its bitness and the Java
 * bridge's answer. A missing window falls through the null checks to FALSE, 0, empty text or -1.
 */
#include "engine/automation/window_status.h"

#include <windows.h>
#include <psapi.h>

#include <vector>

#include "engine/automation/java_bridge.h"
#include "engine/automation/monitors.h"
#include "engine/automation/window_geometry.h"
#include "engine/automation/window_search.h"
#include "engine/automation/window_text.h"

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }

struct ClientArea {
  int x = 0, y = 0, width = 0, height = 0;
};

ClientArea ClientOf(HWND window) {
  ClientArea area;
  POINT origin{0, 0};
  RECT client{};
  // Any failure gives an all-zero area; the origin is the client's top-left corner in screen
  // coordinates.
  if (!window || !ClientToScreen(window, &origin) || !GetClientRect(window, &client)) return area;
  return {origin.x, origin.y, client.right - client.left, client.bottom - client.top};
}

uint32_t ProcessOf(HWND window) {
  DWORD pid = 0;
  // The result is 0 for a null window, because pid keeps its initial value.
  if (window) GetWindowThreadProcessId(window, &pid);
  return pid;
}

// A process is 64-bit on a 64-bit system unless it runs under the 32-bit
// emulation layer. This program is itself 64-bit, so the system is too.
bool Is64BitProcess(uint32_t processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  // A process that cannot be opened counts as not 64-bit.
  if (!process) return false;
  BOOL emulated = FALSE;
  bool ok = IsWow64Process(process, &emulated);
  CloseHandle(process);
  return ok && !emulated;
}

ItemValue JavaItem(WindowHandle window) {
  switch (AskJavaBridge(window)) {
    case JavaWindowAnswer::BridgeMissing: return ItemValue::Text(kJavaBridgeMissing);
    case JavaWindowAnswer::JavaWithoutContext: return ItemValue::Text(kJavaContextMissing);
    case JavaWindowAnswer::Java: return ItemValue::Bool(true);
    case JavaWindowAnswer::NotJava: return ItemValue::Bool(false);
  }
  // Reached only for a value outside the four answers.
  return ItemValue::Bool(false);
}

}  // namespace

std::u16string ProcessImagePath(uint32_t processId) {
  if (!processId) return {};
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  std::u16string path;
  if (process) {
    // 32768 wide characters cover the longest extended-length path; size goes in as the buffer
    // length and comes back as the number of characters written.
    std::vector<wchar_t> buffer(32768);
    DWORD size = static_cast<DWORD>(buffer.size());
    if (QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) path.assign(buffer.data(), buffer.data() + size);
    CloseHandle(process);
  }
  if (!path.empty()) return path;
  // Older systems: the file of the process's first module.
  process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (!process) return {};
  wchar_t name[1025] = {};
  DWORD n = GetModuleFileNameExW(process, nullptr, name, 1025);
  CloseHandle(process);
  // The null module selects the process's main executable; n is the count copied, so a failure
  // gives an empty text.
  return std::u16string(name, name + n);
}

ItemValue Status(AutomationState& state, int threadNumber, int64_t id, int64_t item) {
  // refuseForeground is false, so ID 0 reads the foreground window.
  const WindowHandle window = state.ids().WindowOfId(id, false);
  HWND w = H(window);
  switch (item) {
    case ST_X: return ItemValue::Number(VisibleRect(window).left);
    case ST_Y: return ItemValue::Number(VisibleRect(window).top);
    case ST_WIDTH: return ItemValue::Number(VisibleRect(window).width());
    case ST_HEIGHT: return ItemValue::Number(VisibleRect(window).height());
    case ST_CLX: return ItemValue::Number(ClientOf(w).x);
    case ST_CLY: return ItemValue::Number(ClientOf(w).y);
    case ST_CLWIDTH: return ItemValue::Number(ClientOf(w).width);
    case ST_CLHEIGHT: return ItemValue::Number(ClientOf(w).height);
    case ST_TITLE: return ItemValue::Text(window ? Trim(OwnWindowTitle(state, threadNumber, window)) : u"");
    case ST_ICON: return ItemValue::Bool(window && IsIconic(w));
    case ST_MAXIMIZED: return ItemValue::Bool(window && IsZoomed(w));
    case ST_VISIBLE: return ItemValue::Bool(window && IsWindowVisible(w));
    case ST_ACTIVE: return ItemValue::Bool(window && GetForegroundWindow() == w);
    case ST_CLASS: return ItemValue::Text(Trim(ClassNameOf(window)));
    case ST_BUSY: {
      if (!window) return ItemValue::Bool(false);
      DWORD_PTR answer = 0;
      // Busy means the window gave no answer to the null message within 88 ms.
      return ItemValue::Bool(SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_NORMAL, 88, &answer) == 0);
    }
    case ST_PARENT:
      // The parent is registered so the script gets an ID for it; a missing window, or one with no
      // parent, registers null and gives -1.
      return ItemValue::Number(state.ids().RegisterWindow(window ? reinterpret_cast<WindowHandle>(GetParent(w)) : 0));
    case ST_PATH: return ItemValue::Text(window ? ProcessImagePath(ProcessOf(w)) : u"");
    case ST_PROCESS: return ItemValue::Number(ProcessOf(w));
    case ST_WIN64: return ItemValue::Bool(window && Is64BitProcess(ProcessOf(w)));
    case ST_MONITOR: return ItemValue::Number(MonitorNumberOfWindow(window));
    // True exactly when the ID currently names an existing window.
    case ST_ISID: return ItemValue::Bool(window != 0);
    case ST_JAVA: return JavaItem(window);
    default: return ItemValue::Bool(false);
  }
}

}  // namespace orba::automation
