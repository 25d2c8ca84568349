// The keyboard-hook library "RecObx.dll" of the debugger's run keys, when
// one is installed beside the program: it sees the keys while another
// window has the focus and posts them to the debugger window (message
// 0x8014). Without it (or without one of its entries) the calls are skipped
// and the keys work while the window has the focus. (Its third entry,
// Mukou_DebgK, serves the script's own key presses, which do not call the
// debugger in this build.)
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

 private:
  using StartEntry = void(WINAPI*)(HWND, const int*, int);
  using StopEntry = void(WINAPI*)();
  HMODULE library_ = nullptr;
  StartEntry start_ = nullptr;
  StopEntry stop_ = nullptr;
};

}  // namespace orba::kestrel
