// ControlZoo's windows:
//   main    "ControlZoo Main"   class "OrbaZooMain"    every standard control, a menu bar
//   second  "ControlZoo Second" class "OrbaZooSecond"  an MDI frame holding
//   child   "ControlZoo Child"  class "OrbaZooChild"   one MDI child with a button
// Closing the main window ends the program with the /exitcode.
#pragma once

#include <windows.h>

#include "zoo_options.h"

namespace zoo {

constexpr const wchar_t* kMainClass = L"OrbaZooMain";
constexpr const wchar_t* kSecondClass = L"OrbaZooSecond";
constexpr const wchar_t* kChildClass = L"OrbaZooChild";
constexpr int kChildButton = 4001;

// Both create their window visible unless `visible` is false.
HWND CreateMainWindow(HINSTANCE instance, const Options& options, bool visible);
HWND CreateSecondWindow(HINSTANCE instance, const Options& options);

}  // namespace zoo
