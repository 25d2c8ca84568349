#include "engine/platform/power.h"

#include <windows.h>

namespace orba::platform {
namespace {

class WindowsPowerControl final : public PowerControl {
 public:
  bool EnableShutdownPrivilege() override {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool ok = LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid) &&
              AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
              GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    return ok;
  }

  bool SetSuspendState(bool hibernate, bool force) override {
    // powrprof.dll is loaded only when a script asks for sleep.
    using Function = BOOLEAN(WINAPI*)(BOOLEAN, BOOLEAN, BOOLEAN);
    HMODULE library = LoadLibraryW(L"powrprof.dll");
    if (!library) return false;
    auto function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, "SetSuspendState")));
    const bool ok = function && function(hibernate ? TRUE : FALSE, force ? TRUE : FALSE, FALSE);
    FreeLibrary(library);
    return ok;
  }

  void BroadcastSystemCommand(unsigned command, intptr_t parameter) override {
    // Posted: a busy window gets it once it is free instead of being passed
    // over, and no window holds the script up.
    PostMessageW(HWND_BROADCAST, WM_SYSCOMMAND, command, parameter);
  }

  void RequireDisplay() override { SetThreadExecutionState(ES_DISPLAY_REQUIRED); }

  bool EndSession(unsigned flags) override {
    return ExitWindowsEx(flags, SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_FLAG_PLANNED) != FALSE;
  }
};

}  // namespace

PowerControl& SystemPowerControl() {
  static WindowsPowerControl control;
  return control;
}

}  // namespace orba::platform
