// The clipboard's text for GETSTR and SENDSTR with ID 0. Another program
// may hold the clipboard open for a moment: both try up to 256 times,
// 3 ms apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/automation/automation_host.h"

namespace orba::automation {

// The clipboard's text; nothing when it holds none or stays busy.
std::optional<std::u16string> ReadClipboardText(AutomationHost& host);
// Replaces the clipboard's contents with `text`; false when it stayed busy.
bool WriteClipboardText(AutomationHost& host, std::u16string_view text);

}  // namespace orba::automation
