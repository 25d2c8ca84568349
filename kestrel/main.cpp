// Kestrel's entry point: the debugger window "ORBA Debugger", with the load
// command of the command line.
#include <windows.h>

#include "kestrel/window/tfoya.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) { return orba::kestrel::RunDebuggerWindow(show); }
