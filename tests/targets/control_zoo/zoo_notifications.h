// Turns the notifications the main window receives from its controls into
// log lines:
//   COMMAND ctl=<name> id=<n> code=<BN_CLICKED|EN_CHANGE|LBN_SELCHANGE|...> [checked=<0|1>] [sel=<n>] [text=".."]
//   MENU id=<n> text=".." [checked=<0|1>]
//   NOTIFY ctl=<name> code=<LVN_ITEMCHANGED|TVN_SELCHANGED|TCN_SELCHANGE|UDN_DELTAPOS|NM_CLICK|...> ...
//   SCROLL ctl=Trackbar|UpDown code=<TB_...> pos=<n>
//   SCROLL ctl=ScrollBar|MainV|MainH code=<SB_...> pos=<n>   (the scroll bar moved to <n>)
#pragma once

#include <windows.h>

namespace zoo {

void LogCommand(HWND window, WPARAM wParam, LPARAM lParam);
void LogNotify(const NMHDR* header);
// A scroll message from a track bar, up-down or scroll-bar control; the
// scroll bar's position follows the code as an application would move it.
void LogScroll(HWND control, WPARAM wParam);
// A scroll message of the window's own scroll bar `bar` (SB_HORZ, SB_VERT).
void ScrollOwnBar(HWND window, int bar, WPARAM wParam);

}  // namespace zoo
