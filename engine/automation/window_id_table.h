// Window IDs: small integers that stand for window handles in scripts. The
// handle at table index i has ID i + 1; IDs are never reused or removed
// while a run lasts. ID 0 is not stored: it means the foreground window,
// looked up when used. One lock guards the table, held only for a lookup or
// an append, so every script thread shares it.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/automation/window_handle.h"

namespace orba::automation {

class WindowIdTable {
 public:
  // -1 for a null handle; the existing ID of a known handle; otherwise the
  // handle is appended and gets the next ID.
  int64_t RegisterWindow(WindowHandle window);
  // Null for a negative ID or one beyond the table; for 0 the foreground
  // window (null when `refuseForeground`); otherwise the stored handle while
  // it is still a window, else null.
  WindowHandle WindowOfId(int64_t id, bool refuseForeground = false) const;
  // A number that is an ID or a raw handle: -1 gives null; a number not
  // larger than the table is first taken as an ID and replaced by its
  // window when that exists; the result is the number as a handle if it is
  // a window, else null.
  WindowHandle ResolveWindow(int64_t number) const;

  int64_t Size() const;
  // Empties the table (start and end of a run).
  void Clear();

 private:
  mutable std::mutex lock_;
  std::vector<WindowHandle> handles_;
  std::unordered_map<WindowHandle, int64_t> idOfHandle_;
};

}  // namespace orba::automation
