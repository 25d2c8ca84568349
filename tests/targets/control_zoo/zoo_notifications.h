// Turns the notifications the main window receives from its controls into
// log lines:
//   COMMAND ctl=<name> id=<n> code=<BN_CLICKED|EN_CHANGE|LBN_SELCHANGE|...> [checked=<0|1>] [sel=<n>] [text=".."]
//   MENU id=<n> text=".." [checked=<0|1>]
//   NOTIFY ctl=<name> code=<LVN_ITEMCHANGED|TVN_SELCHANGED|TCN_SELCHANGE|UDN_DELTAPOS|NM_CLICK|...> ...
//   SCROLL ctl=Trackbar code=<TB_...> pos=<n>
#pragma once

#include <windows.h>

namespace zoo {

void LogCommand(HWND window, WPARAM wParam, LPARAM lParam);
void LogNotify(const NMHDR* header);
void LogScroll(HWND control, WPARAM wParam);

}  // namespace zoo
