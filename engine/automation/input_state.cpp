/*
 * Implements the locked parts of InputState. The held list and the button notes share listLock_.
 * ResetForRun also takes the recursive input lock for the direct-mode and touch fields, then
 * listLock_, the same order ReleaseHeldInput uses.
 */
#include "engine/automation/input_state.h"

#include <algorithm>

namespace orba::automation {
namespace {

// Maps VK_LBUTTON, VK_RBUTTON and VK_MBUTTON (1, 2 and 4) to the slots of notes_; any other key
// gives -1 and is ignored by both callers.
int NoteIndex(int virtualKey) {
  switch (virtualKey) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    default: return -1;
  }
}

}  // namespace

void InputState::AddHeld(const HeldInput& entry) {
  std::lock_guard<std::mutex> guard(listLock_);
  // Duplicates are dropped, so a key pressed twice is listed, and released, only once.
  if (std::find(held_.begin(), held_.end(), entry) == held_.end()) held_.push_back(entry);
}

void InputState::RemoveHeld(const HeldInput& entry) {
  std::lock_guard<std::mutex> guard(listLock_);
  // Removes every equal entry; removing an entry that is not listed does nothing.
  held_.erase(std::remove(held_.begin(), held_.end(), entry), held_.end());
}

std::vector<HeldInput> InputState::Held() const {
  std::lock_guard<std::mutex> guard(listLock_);
  return held_;
}

std::vector<HeldInput> InputState::TakeHeld() {
  std::lock_guard<std::mutex> guard(listLock_);
  std::vector<HeldInput> taken;
  // Swapping hands back the whole list under the lock and leaves held_ empty in one step.
  taken.swap(held_);
  return taken;
}

void InputState::NoteButton(int virtualKey) {
  std::lock_guard<std::mutex> guard(listLock_);
  if (int i = NoteIndex(virtualKey); i >= 0) notes_[i] = true;
}

bool InputState::TakeButtonNote(int virtualKey) {
  std::lock_guard<std::mutex> guard(listLock_);
  int i = NoteIndex(virtualKey);
  if (i < 0 || !notes_[i]) return false;
  notes_[i] = false;
  return true;
}

void InputState::ResetForRun() {
  // The input lock is taken before listLock_, the same order ReleaseHeldInput follows, so the two
  // never wait on each other.
  std::lock_guard<std::recursive_mutex> input(inputLock_);
  direct_ = DirectModifiers{};
  lastClickWindow = 0;
  lastClickX = lastClickY = 0;
  touch_ = TouchGesture{};
  std::lock_guard<std::mutex> guard(listLock_);
  // held_ is deliberately left alone here; the release at the end of a run empties it.
  std::fill(std::begin(notes_), std::end(notes_), false);
}

}  // namespace orba::automation
