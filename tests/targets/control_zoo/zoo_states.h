// The state of every control of the main window as the program itself sees
// it, logged on request (kStateMessage), so a test can check what a change
// made from outside left behind even where the control sends no
// notification (a selection set by message, a check box in a tree):
//   STATE ctl=Check|ThreeState|RadioA|RadioB value=<0|1|2>
//   STATE ctl=ListBox|Combo|ComboList sel=<n> text=".."
//   STATE ctl=MultiList sel="<text>,<text>" caret=<n>
//   STATE ctl=ListView selected="<row>,.." checked="<row>,.." focused=<n>
//   STATE ctl=TreeView selected=".." checked="<node>,.." expanded="<node>,.."
//   STATE ctl=Tab sel=<n>
//   STATE ctl=Toolbar checked="<button>,.." hot=<index>
//   STATE ctl=Trackbar|ScrollBar|MainV|MainH pos=<n>
//   STATE ctl=Edit|MultiEdit|UpDownEdit text=".."
//   STATE ctl=DateTime date=<yyyy/mm/dd>
//   STATE ctl=Menu checked="<command>,.."
//   STATE ctl=Focus name=<control name or window>
//   STATE_END
#pragma once

#include <windows.h>

namespace zoo {

void LogControlStates(HWND window);

}  // namespace zoo
