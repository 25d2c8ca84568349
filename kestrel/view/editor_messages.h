// Window messages of the script editor beyond the standard edit-control
// ones (WM_GETTEXT, EM_GETSEL, EM_LINEINDEX, ... all work as on an edit
// control; positions count a line end as two characters, CR LF).
#pragma once

#include <windows.h>

namespace orba::kestrel {

// The editor's window class; its name contains "EDIT", so automation
// counts it among a window's edit controls.
inline constexpr wchar_t kEditorClassName[] = L"KestrelEdit";

// wParam = line (negative: the caret's line). Recolours the line when the
// colours it shows differ from the ones its words want; returns 1 when it
// recoloured, 0 when nothing changed or the line does not exist.
inline constexpr UINT kMsgRecolourLine = 0x8137;
// wParam = line, lParam = wchar_t buffer whose first WORD holds its size in
// characters (as EM_GETLINE). Copies the line's colours as read back from
// what is drawn, in the "class,start,length," form; returns the characters
// copied (no terminating zero written when the buffer is full).
inline constexpr UINT kMsgGetLineColours = 0x8138;
// wParam = line. Returns 1 when the line holds a breakpoint.
inline constexpr UINT kMsgGetBreakpoint = 0x8139;
// Returns the paused line (0-based), -1 when none.
inline constexpr UINT kMsgGetCurrentLine = 0x813A;
// Returns how many times a line was recoloured because its colours were
// out of date (the guard against colouring a line over and over).
inline constexpr UINT kMsgGetRecolourCount = 0x813B;
// Returns the encoding code the text will be saved in.
inline constexpr UINT kMsgGetEncoding = 0x813C;

}  // namespace orba::kestrel
