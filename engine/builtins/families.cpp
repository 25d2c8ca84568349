/*
 * Fills one registry with every built-in family by calling each family's register function in
 * turn. The dialog, COM, automation, system and sound families exist only in the Windows build and
 * are added only there. The member runner is installed on the same registry among the families.
 */
#include "engine/builtins/families.h"

#include "engine/builtins/arrays/arrays.h"
#include "engine/builtins/browser/browser_functions.h"
#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/dll/dll_calls.h"
#include "engine/builtins/files/files.h"
#include "engine/builtins/general_functions.h"
#include "engine/builtins/text/text_functions.h"
#include "engine/builtins/threads/threads.h"
#include "engine/com/member_runner.h"
#ifdef _WIN32
#include "engine/builtins/automation/automation_family.h"
#include "engine/builtins/com/com_family.h"
#include "engine/builtins/dialogs/dialogs.h"
#include "engine/builtins/sound/sound_functions.h"
#include "engine/builtins/system/system_functions.h"
#endif

namespace orba::builtins {

void RegisterAllFamilies(BuiltinRegistry& registry) {
  RegisterTextFunctions(registry);
  RegisterArrayFunctions(registry);
  RegisterFileFunctions(registry);
  RegisterTimeFunctions(registry);
  RegisterEvaluationFunctions(registry);
  RegisterThreadFunctions(registry);
  RegisterDllCalls(registry);
  registry.SetMembers(std::make_unique<com::MemberRunner>());
  RegisterBrowserFunctions(registry);
#ifdef _WIN32
  dialogs::RegisterScriptWindowFunctions(registry);
  // The automation family's register result is passed to the COM family's, so automation has to be
  // registered first.
  RegisterComFunctions(registry, RegisterAutomationFunctions(registry));
  RegisterSystemFunctions(registry);
  RegisterSoundFunctions(registry);
#endif
}

}  // namespace orba::builtins
