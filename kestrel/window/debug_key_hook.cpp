#include "kestrel/window/debug_key_hook.h"

#include <string>

#include "engine/common/startup.h"

namespace orba::kestrel {

DebugKeyHook::DebugKeyHook() {
  // From the program's folder only: the current folder is the script's.
  const std::u16string path = ProgramFolder() + u"RecObx.dll";
  library_ = LoadLibraryW(reinterpret_cast<const wchar_t*>(path.c_str()));
  if (!library_) return;
  start_ = reinterpret_cast<StartEntry>(reinterpret_cast<void*>(GetProcAddress(library_, "Start_DebgK")));
  stop_ = reinterpret_cast<StopEntry>(reinterpret_cast<void*>(GetProcAddress(library_, "Stop_DebgK")));
  suspend_ = reinterpret_cast<SuspendEntry>(reinterpret_cast<void*>(GetProcAddress(library_, "Mukou_DebgK")));
}

DebugKeyHook::~DebugKeyHook() {
  if (library_) FreeLibrary(library_);
}

bool DebugKeyHook::Start(HWND window, const std::array<int, 5>& keys) {
  if (!start_) return false;
  // The index of the last key, as the library expects it.
  start_(window, keys.data(), static_cast<int>(keys.size()) - 1);
  return true;
}

void DebugKeyHook::Stop() {
  if (stop_) stop_();
}

bool DebugKeyHook::Suspend(bool suspend) {
  if (!suspend_) return false;
  suspend_(suspend ? 1 : 0);
  return true;
}

}  // namespace orba::kestrel
