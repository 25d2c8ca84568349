// DROPFILE: files dropped onto a window by a real OLE drag and drop, the
// way a user drags them from a folder window. The shell makes the data
// object of the files; the cursor is put on the drop point and the drag
// ends there at once (no button is held), so the window under the point
// receives the drop through its registered drop target.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace orba::com {

struct DropRequest {
  HWND window = nullptr;
  bool atPoint = false;  // x, y given: a point of the client area
  int x = 0, y = 0;
  std::u16string folder;  // the current directory when empty
  std::vector<std::u16string> files;  // relative to the folder
};

// Drops the files. Nothing happens for a window that does not exist or is
// not visible, or for a point outside its client area. False with `error`
// when the drag could not be made (a file that does not exist, ...).
bool DropFiles(const DropRequest& request, std::u16string& error);

}  // namespace orba::com
