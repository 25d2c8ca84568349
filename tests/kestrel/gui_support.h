// Helpers of the Kestrel window tests: a frame hosting one editor, real
// keyboard and mouse input, waiting on conditions while the windows run,
// driving modal dialogs from a helper thread, and screenshots written as
// build artefacts.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kestrel/editor/editor_settings.h"
#include "kestrel/editor/word_classes.h"
#include "kestrel/view/tfmyedit.h"

namespace orba::kestrel::testing {

// Processes this thread's messages until `done` holds or `timeoutMs`
// passes; returns whether it held.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// A top-level window whose client area is one editor.
class EditorHost {
 public:
  explicit EditorHost(const EditorSettings& settings, int width = 760, int height = 420);
  ~EditorHost();
  HWND Frame() const { return frame_; }
  HWND Edit() const { return editor_->Window(); }
  TFMyEdit& Editor() { return *editor_; }
  // The settings the editor reads (change them, then ReapplySettings).
  EditorSettings& Settings() { return settings_; }
  // Brings the frame to the front with the keyboard focus in the editor.
  void Activate();

 private:
  WordClassifier classifier_;
  EditorSettings settings_;
  HWND frame_ = nullptr;
  TFMyEdit* editor_ = nullptr;
};

// Real input through the system's input queue (the focused window gets it).
void PressKey(WORD key, bool ctrl = false, bool shift = false);
void TypeText(std::u16string_view text);
void ClickAt(HWND window, int x, int y, bool right = false);
void DoubleClickAt(HWND window, int x, int y);
void DragMouse(HWND window, int fromX, int fromY, int toX, int toY);

// The editor's text, line colours and marks through its own messages.
std::u16string WindowText(HWND edit);
std::u16string LineColours(HWND edit, int line);
bool LineMarked(HWND edit, int line);

// Runs `action` on a helper thread once a visible top-level window of this
// process with caption `caption` (and class `cls`, when given) appears,
// while the calling thread runs a modal loop. Joined by the destructor.
class DialogDriver {
 public:
  DialogDriver(std::u16string caption, std::function<void(HWND)> action, std::u16string cls = u"");
  ~DialogDriver();
  bool Found() const { return found_; }

 private:
  std::thread thread_;
  bool found_ = false;
};
HWND FindOwnWindow(std::u16string_view caption, std::u16string_view cls = u"", int timeoutMs = 5000);

// Writes the window as it is on the screen to <artefacts>/<name>.png.
// Returns the path (empty when the capture failed).
std::u16string Screenshot(HWND window, std::u16string_view name);
// The client area of a window as it is on the screen.
struct Picture {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Picture CaptureClient(HWND window);

// A fresh temporary folder for one test, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::u16string operator/(std::u16string_view name) const { return path_ + u"\\" + std::u16string(name); }
  const std::u16string& path() const { return path_; }

 private:
  std::u16string path_;
};

std::string ReadFileBytes(const std::u16string& path);
void WriteFileBytes(const std::u16string& path, std::string_view bytes);
std::string Utf8(std::u16string_view text);

}  // namespace orba::kestrel::testing
