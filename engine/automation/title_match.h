// The rules by which a title and a class pick one window from a list of
// candidates. Titles compare upper-cased and trimmed; each comparison is
// tried again with both sides mapped to half-width forms. An exact match is
// equality; a partial match means the (non-empty) search title occurs in the
// window's title. A class, when given, must begin the window's class.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/automation/window_handle.h"

namespace orba::automation {

// The title GETID searches for when it was given NULL: windows without title.
inline constexpr std::u16string_view kNoTitle = u"_DF_NONE_TITLE_";

struct Candidate {
  WindowHandle handle = 0;
  std::u16string title;  // trimmed, upper-cased
  std::u16string cls;    // trimmed, upper-cased
  bool visible = false;
  bool rectEmpty = false;
  uint32_t processId = 0;
};

// Passes in order, the first that yields a window decides: the foreground
// window with an exact title; the first visible exact; the foreground
// partial; the first visible partial; the first exact of any visibility; the
// first partial of any visibility; for kNoTitle with a class the first window
// without title of that class; for an empty title with a class the first
// window of that class. `title` and `classPrefix` are upper-cased already.
WindowHandle SelectTopWindow(const std::vector<Candidate>& candidates, WindowHandle foreground,
                             std::u16string_view title, std::u16string_view classPrefix);
// The six title passes without class: foreground exact, visible exact, any
// exact, foreground partial, visible partial, any partial.
WindowHandle SelectChildWindow(const std::vector<Candidate>& candidates, WindowHandle foreground,
                               std::u16string_view title);
// The first visible window of the process with a non-empty rectangle; else
// the first of the process with a non-empty rectangle; else the first.
WindowHandle SelectProcessWindow(const std::vector<Candidate>& candidates, uint32_t processId);

}  // namespace orba::automation
