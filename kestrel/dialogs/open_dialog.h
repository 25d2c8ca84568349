// The script open dialog `TUOpenDlgEx`: the system's file dialog for
// "*.obx" files with one extra field for the script's parameters.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace orba::kestrel {

// Shows the dialog over `owner`. Returns the chosen file (a shell link
// resolved to its target and the link's arguments), followed by a blank and
// the parameter text when one was entered; empty on Cancel. A link to a
// folder opens the dialog again inside that folder.
std::u16string OpenScriptDialog(HWND owner);

// The system's plain file dialog for "*.obx" files, opening in `folder`
// (empty: the current one): the file chosen, empty on Cancel. The save
// form adds ".OBX" to a name typed without extension.
std::u16string ClassicScriptFileDialog(HWND owner, const std::u16string& folder, bool save);

// The result for a chosen target: the link's arguments (" args" or ""),
// then a blank and the parameters when there are any.
std::u16string ComposeScriptChoice(std::u16string_view target, std::u16string_view linkArguments,
                                   std::u16string_view parameters);

// Ids of the parameter field inside the dialog (for the dialog's
// customisation interface).
inline constexpr DWORD kParameterGroupId = 100;
inline constexpr DWORD kParameterEditId = 101;

}  // namespace orba::kestrel
