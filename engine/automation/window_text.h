// Texts of windows and the normal forms in which searches compare them.
#pragma once

#include <string>
#include <string_view>

#include "engine/automation/window_handle.h"

namespace orba::automation {

// Without characters up to the blank at either end.
std::u16string Trim(std::u16string_view text);
// Upper-cased the way the system does it for the user's locale.
std::u16string Upper(std::u16string_view text);
// Trimmed and upper-cased the way the system does it for the user's locale.
std::u16string UpperTrim(std::u16string_view text);
// Full-width forms mapped to half-width ones by the system's locale mapping;
// ASCII-only texts come back unchanged without asking the system.
std::u16string HalfWidth(std::u16string_view text);

// The window's text as GetWindowText gives it, at most `maxChars`.
std::u16string WindowTextOf(WindowHandle window, int maxChars = 300);
std::u16string ClassNameOf(WindowHandle window);

}  // namespace orba::automation
