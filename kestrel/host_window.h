// The window that hosts one script editor until the debugger window takes
// its place: File (Open, Save), the options window, translucency, About.
#pragma once

namespace orba::kestrel {

// Creates the window (a script from the command line loaded), runs the
// message loop and returns the exit code.
int RunHostWindow(int show);

}  // namespace orba::kestrel
