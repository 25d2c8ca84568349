// The screen, the mouse cursor and the local clock as the special
// variables of the built-ins see them (G_MOUSE_X, G_SCREEN_W, GETTIME).
// Only the Windows build has a screen: on POSIX the screen answers are 0.
#pragma once

namespace orba::platform {

// True where the build can answer the screen questions below.
bool HasScreen();
// The mouse cursor in screen coordinates, read anew on every call
// (POSIX: 0, 0).
void CursorPosition(int& x, int& y);
// Width and height of the virtual screen that spans every monitor
// (POSIX: 0, 0).
void VirtualScreenSize(int& width, int& height);
// Colour planes times bits per pixel of the screen (POSIX: 0).
int ScreenColorDepth();

// The local date and time now, to the millisecond.
struct LocalDateTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};
LocalDateTime LocalNow();

}  // namespace orba::platform
