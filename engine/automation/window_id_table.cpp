/*
 * Gives window handles small script IDs under one mutex. RegisterWindow appends each new handle to
 * the vector and records it in the map, so a handle's vector position and its ID always agree.
 * WindowOfId reads a handle back by ID, and ResolveWindow tries a number as an ID before it tries
 * it as a raw handle.
 */
#include "engine/automation/window_id_table.h"

#include <windows.h>

namespace orba::automation {
namespace {

HWND H(WindowHandle w) { return reinterpret_cast<HWND>(w); }
bool IsWindowHandle(WindowHandle w) { return w != 0 && IsWindow(H(w)); }

}  // namespace

int64_t WindowIdTable::RegisterWindow(WindowHandle window) {
  if (window == 0) return -1;
  std::lock_guard<std::mutex> guard(lock_);
  auto found = idOfHandle_.find(window);
  if (found != idOfHandle_.end()) return found->second;
  handles_.push_back(window);
  // The ID is the vector size after the append, so the first handle gets 1 and ID 0 stays free for
  // the foreground window.
  int64_t id = static_cast<int64_t>(handles_.size());
  idOfHandle_.emplace(window, id);
  return id;
}

WindowHandle WindowIdTable::WindowOfId(int64_t id, bool refuseForeground) const {
  if (id < 0) return 0;
  if (id == 0) return refuseForeground ? 0 : reinterpret_cast<WindowHandle>(GetForegroundWindow());
  std::lock_guard<std::mutex> guard(lock_);
  if (id > static_cast<int64_t>(handles_.size())) return 0;
  WindowHandle window = handles_[static_cast<size_t>(id - 1)];
  // A window that has closed keeps its ID but yields null here.
  return IsWindowHandle(window) ? window : 0;
}

WindowHandle WindowIdTable::ResolveWindow(int64_t number) const {
  if (number == -1) return 0;
  if (number <= Size()) {
    if (WindowHandle byId = WindowOfId(number, false)) return byId;
  }
  // Example: with 5 IDs stored, the number 3 is first read as ID 3; if that window is gone, 3 is
  // tried as a raw handle and kept only if it is a window.
  WindowHandle asHandle = static_cast<WindowHandle>(number);
  return IsWindowHandle(asHandle) ? asHandle : 0;
}

int64_t WindowIdTable::Size() const {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<int64_t>(handles_.size());
}

void WindowIdTable::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  handles_.clear();
  idOfHandle_.clear();
}

}  // namespace orba::automation
