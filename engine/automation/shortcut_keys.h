// SCKEY: a key combination sent to one window, which is brought to the
// front for it (a minimised or hidden window only for the time of the keys,
// off the screen) and left as it was afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/automation/automation_state.h"

namespace orba::automation {

// Whether SCKEY holds `key` down while the keys after it are clicked: Shift,
// Ctrl, Alt, the Windows keys and their left and right forms.
bool IsShortcutModifier(int64_t key);

// SCKEY (id, keys...): `keys` up to the first empty argument (the caller
// stops there). Nothing happens when `id` names no window.
void ScKey(AutomationState& state, int threadNumber, int64_t id, const std::vector<int64_t>& keys);

}  // namespace orba::automation
