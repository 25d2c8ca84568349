// The keyboard-hook library "RecObx.dll" of the debugger's run keys, when
// one is installed beside the program: it sees the keys while another
// window has the focus and posts them to the debugger window (message
// 0x8014). Without it (or without one of its entries) the calls are skipped
// and the keys work while the window has the focus. Its third entry,
// Mukou_DebgK, makes it stand aside while the script presses keys itself,
// so that a script typing F5 into another program does not drive the
// debugger.
#pragma once

#include <windows.h>

#include <array>

namespace orba::kestrel {

class DebugKeyHook {
 public:
  DebugKeyHook();
  ~DebugKeyHook();
  DebugKeyHook(const DebugKeyHook&) = delete;
  DebugKeyHook& operator=(const DebugKeyHook&) = delete;

  bool Loaded() const { return library_ != nullptr; }
  // A run starts: the library watches `keys` (Stop, Run, Pause, Step In,
  // Step Over; they must stay in place until Stop) for `window`.
  // True when the library's Start entry was called.
  bool Start(HWND window, const std::array<int, 5>& keys);
  void Stop();
  // Whether the library can stand aside (it has Mukou_DebgK).
  bool CanSuspend() const { return suspend_ != nullptr; }
  // The script presses a run key itself: the library stands aside
  // (suspend) and watches again afterwards (resume). True when called.
  bool Suspend(bool suspend);

 private:
  using StartEntry = void(WINAPI*)(HWND, const int*, int);
  using StopEntry = void(WINAPI*)();
  using SuspendEntry = void(WINAPI*)(int);  // 1 stand aside, 0 watch again
  HMODULE library_ = nullptr;
  StartEntry start_ = nullptr;
  StopEntry stop_ = nullptr;
  SuspendEntry suspend_ = nullptr;
};

}  // namespace orba::kestrel
