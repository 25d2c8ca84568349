// The pictures of the seven run buttons (Load, Save, Run, Pause, Stop,
// Step In, Step Over), drawn here at 16 x 16 so nothing outside the
// program is needed. The buttons keep their names as window text: that is
// what screen readers and other programs find.
#pragma once

#include <windows.h>

namespace orba::kestrel {

// A new icon for the run button `buttonId` (oya_ids::kBtnLoad ...
// kBtnStepOver), or null for any other id. The caller destroys it.
HICON MakeRunButtonImage(WORD buttonId);

}  // namespace orba::kestrel
