// The engine-wide state of the keyboard and mouse functions: which buttons
// and keys a script pressed and has not released yet (released at the end
// of the run), the modifier and button state of the "direct" mode that
// talks to one window by posted messages, button presses noticed for
// GETKEYSTATE, the touch contacts of a gesture, and the input lock that
// keeps the down and up events of one BTN or KBD together.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/automation/window_handle.h"

namespace orba::automation {

// BTN's buttons and the actions of BTN and KBD (the script constants).
enum MouseButton : int64_t { kButtonLeft = 0, kButtonRight = 1, kButtonMiddle = 2, kButtonWheel = 5, kButtonTouch = 7 };
enum InputAction : int64_t { kActionClick = 0, kActionDown = 1, kActionUp = 2 };

// The keypad Enter: a code outside the system's range that is sent as
// Enter with the extended-key flag.
inline constexpr int kVkRightReturn = 901;

// One button or key that went down and has not come up; `window` is the
// target of direct mode, 0 for real input.
struct HeldInput {
  enum Kind { kLeftButton, kRightButton, kMiddleButton, kKey };
  Kind kind = kKey;
  int key = 0;  // the key code for kKey
  WindowHandle window = 0;
  bool operator==(const HeldInput&) const = default;
};

// Shift, Ctrl and Alt held by KBD in direct mode (their key codes, 0 when
// up) and the buttons held by BTN in direct mode.
struct DirectModifiers {
  int shift = 0, ctrl = 0, alt = 0;
  bool left = false, right = false, middle = false;
  // The modifier flags of a posted mouse message.
  unsigned MouseFlags() const {
    return (shift ? 0x4u : 0) | (ctrl ? 0x8u : 0) | (left ? 0x1u : 0) | (right ? 0x2u : 0) | (middle ? 0x10u : 0);
  }
};

// A finger of a touch gesture.
struct TouchContact {
  int downX = 0, downY = 0, upX = 0, upY = 0;
};

struct TouchGesture {
  TouchContact contacts[2];
  int downs = 0;  // contacts that went down
  int ups = 0;    // of those, how many came up
  int injectedDowns = 0;  // of those, how many have been injected as down
};

class InputState {
 public:
  // Held for one BTN or KBD (recursive: the end-of-run release and nested
  // helpers may take it again on the same thread).
  std::recursive_mutex& inputLock() { return inputLock_; }

  // ---- Held buttons and keys (each entry at most once) ----
  void AddHeld(const HeldInput& entry);
  void RemoveHeld(const HeldInput& entry);
  std::vector<HeldInput> Held() const;
  // Empties the list and returns what it held, in the order pressed.
  std::vector<HeldInput> TakeHeld();

  // ---- Direct mode (guarded by the input lock of the caller) ----
  DirectModifiers& direct() { return direct_; }
  WindowHandle lastClickWindow = 0;  // the last left press in direct mode
  int lastClickX = 0, lastClickY = 0;

  // ---- Button notes for GETKEYSTATE (VK_LBUTTON 1, VK_RBUTTON 2, VK_MBUTTON 4) ----
  void NoteButton(int virtualKey);
  // True when the button was noted since the last call; the note is cleared.
  bool TakeButtonNote(int virtualKey);

  // Read from the system at the start of a run.
  bool buttonsSwapped() const { return buttonsSwapped_; }
  void setButtonsSwapped(bool on) { buttonsSwapped_ = on; }

  // ---- Touch (guarded by the input lock) ----
  TouchGesture& touch() { return touch_; }
  bool touchInitialised = false;
  bool touchAvailable = false;

  // Start of a run: notes, direct state, touch gesture forgotten. The held
  // list is emptied by the release at the end of a run, not here.
  void ResetForRun();

 private:
  std::recursive_mutex inputLock_;
  mutable std::mutex listLock_;
  std::vector<HeldInput> held_;
  DirectModifiers direct_;
  bool notes_[3] = {false, false, false};
  bool buttonsSwapped_ = false;
  TouchGesture touch_;
};

}  // namespace orba::automation
