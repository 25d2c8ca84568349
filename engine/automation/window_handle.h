// A raw window handle as the automation layer passes it around: a number,
// 0 for none. Scripts see handles as numbers too (IDTOHND, HNDTOID), and the
// public headers of this layer stay free of <windows.h>.
#pragma once

#include <cstdint>

namespace orba::automation {

using WindowHandle = std::uintptr_t;

}  // namespace orba::automation
