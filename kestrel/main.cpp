// Kestrel's entry point. Until the debugger window exists, a plain frame
// hosts one script editor with the file commands and the small dialogs.
#include <windows.h>

#include "kestrel/host_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) { return orba::kestrel::RunHostWindow(show); }
