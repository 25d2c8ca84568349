// The program's message box. The dialog itself belongs to the platform
// layer; a handler can take its place (a console program, or a test that
// must not block on a dialog).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orba {

// Windows style bits and button codes, for callers on every platform.
inline constexpr unsigned kMbOk = 0x0, kMbOkCancel = 0x1, kMbYesNoCancel = 0x3, kMbYesNo = 0x4;
inline constexpr unsigned kMbIconError = 0x10, kMbIconQuestion = 0x20, kMbIconWarning = 0x30,
                          kMbIconInformation = 0x40;
inline constexpr unsigned kMbDefButton2 = 0x100, kMbDefButton3 = 0x200;
inline constexpr int kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7;

// Shows `text` with `caption` (empty: the system's default caption) and
// returns the button code chosen.
int MessageBoxText(void* owner, std::u16string_view text, unsigned style, std::u16string_view caption = {});

// Replaces the dialog for the whole process (an empty function restores
// it). The handler gets text, caption and style and returns a button code.
using MessageBoxHandler = std::function<int(std::u16string_view text, std::u16string_view caption, unsigned style)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace orba
