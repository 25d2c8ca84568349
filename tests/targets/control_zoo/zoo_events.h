// Logging of what happens to ControlZoo's windows as a whole (moves, sizes,
// activation, show state, closing, private messages) and of the keyboard and
// mouse messages each control receives.
//
// Log lines (fields are key=value, texts quoted as zoo::Quote does):
//   START pid=<n> cwd=".."                                (first line)
//   QUIT code=<n>                                         (last line)
//   READY win=<name> hwnd=0x.. pid=<n>
//   WINDOW win=<name> msg=WM_SIZE type=SIZE_RESTORED|SIZE_MINIMIZED|SIZE_MAXIMIZED w=<n> h=<n>
//   WINDOW win=<name> msg=WM_MOVE x=<n> y=<n>             (client origin, screen)
//   WINDOW win=<name> msg=WM_ACTIVATE state=<0|1|2>
//   WINDOW win=<name> msg=WM_SHOWWINDOW show=<0|1>
//   WINDOW win=<name> msg=WM_SYSCOMMAND cmd=0x..
//   WINDOW win=<name> msg=WM_CLOSE | WM_DESTROY
//   WINDOW win=<name> msg=TOPMOST on=<0|1>               (the top-most band changed)
//   MESSAGE win=<name> msg=0x.. wParam=0x.. lParam=0x..  (WM_USER..0xBFFF not handled below)
//   REPORT win=<name> hwnd=0x.. pid=<n> title=".." class=".." visible= iconic= zoomed=
//          foreground= topmost= rect=<l>,<t>,<r>,<b> client=<x>,<y>,<w>,<h> exe=".."
//   HANG win=<name> ms=<n>   then   HANG_END win=<name>
//   INPUT ctl=<name> msg=WM_KEYDOWN|WM_KEYUP|WM_SYSKEYDOWN|WM_SYSKEYUP vk=0x..
//   INPUT ctl=<name> msg=WM_CHAR|WM_SYSCHAR char=0x..
//   INPUT ctl=<name> msg=WM_LBUTTONDOWN|..UP|..DBLCLK (L, R, M) x=<n> y=<n> keys=0x..
//                                        (client point; keys: the MK_ flags of wParam)
//   INPUT ctl=<name> msg=WM_MOUSEWHEEL delta=<n> x=<n> y=<n>                  (screen)
#pragma once

#include <windows.h>

namespace zoo {

// Private messages a test may send or post to any ControlZoo top-level window.
constexpr UINT kReportMessage = WM_APP + 1;  // log a REPORT line about the window
constexpr UINT kHangMessage = WM_APP + 2;    // wParam: milliseconds the program stops answering
constexpr UINT kStateMessage = WM_APP + 3;   // main window: log the STATE lines of every control

// Logs the window-level events of a top-level window named `name`. Returns
// true when the message was one of the private messages and is fully handled
// (`result` then holds the answer); otherwise the caller goes on as usual.
bool HandleWindowEvent(const wchar_t* name, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result);

// Logs keyboard and mouse messages of `control` under `name` (which must
// outlive the control). The control keeps working as before.
void WatchInput(HWND control, const wchar_t* name);
void LogInputMessage(const wchar_t* name, UINT message, WPARAM wParam, LPARAM lParam);

void LogReady(const wchar_t* name, HWND window);

}  // namespace zoo
