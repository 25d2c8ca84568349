// The text of a COM error: the system's message for an HRESULT, or the
// description an object put into its exception information.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

namespace orba::com {

std::u16string HresultText(HRESULT hr);
// The exception an Invoke reported (DISP_E_EXCEPTION): its description,
// else the text of its code. Frees the strings it holds.
std::u16string TakeExceptionText(EXCEPINFO& info);

}  // namespace orba::com
