// Starting and ending the browser program, its profile folder, and where
// an installed browser lives.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orba::browser::os {

class StartedProgram {
 public:
  virtual ~StartedProgram() = default;
  // Waits up to `timeoutMs` for the process to end; true once it has.
  virtual bool WaitForExit(int timeoutMs) = 0;
  // Ends the process and every process it started (its process group). A
  // Linux program started under Wine is beyond its reach: the caller ends
  // it through the DevTools connection.
  virtual void Kill() = 0;
};

// Starts `program` with `arguments` (each passed as one argument), with no
// window of its own for standard output (it goes nowhere). Null on
// failure, with the reason in `error`.
std::unique_ptr<StartedProgram> StartProgram(const std::u16string& program, const std::vector<std::u16string>& arguments,
                                             std::u16string* error);

// A browser the system has installed: Edge, else Chrome, from the
// registry's application paths (Windows). Empty when none (always on Linux).
std::u16string InstalledBrowser();

// Whether `program` runs outside the Windows world (a Linux program named
// by a Windows program under Wine); its paths must then be Unix paths.
bool IsForeignProgram(const std::u16string& program);
// The path `program` sees for `path` (under Wine for a foreign program: the
// Unix path; otherwise unchanged).
std::u16string PathForProgram(const std::u16string& program, const std::u16string& path);

// Whether the browser must run without its sandbox: a Linux Chromium
// refuses to start with it as root.
bool NeedsNoSandbox(const std::u16string& program);

// A new empty folder in the temporary folder whose name begins with
// `prefix`; empty on failure.
std::u16string MakeFreshFolder(const std::u16string& prefix);
// Removes the folder with everything in it; true when it is gone.
bool RemoveFolderTree(const std::u16string& folder);

// Puts the mouse cursor at a screen point (Windows; elsewhere nothing).
void MoveCursor(int x, int y);

// The value of an environment variable ("" when unset).
std::u16string EnvironmentValue(const char* name);

}  // namespace orba::browser::os
