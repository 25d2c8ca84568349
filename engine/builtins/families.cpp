#include "engine/builtins/families.h"

#include "engine/builtins/arrays/arrays.h"
#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/files/files.h"
#include "engine/builtins/general_functions.h"
#include "engine/builtins/text/text_functions.h"

namespace orba::builtins {

void RegisterAllFamilies(BuiltinRegistry& registry) {
  (void)registry;
  RegisterTextFunctions(registry);
  RegisterArrayFunctions(registry);
  RegisterFileFunctions(registry);
  RegisterTimeFunctions(registry);
  RegisterEvaluationFunctions(registry);
}

}  // namespace orba::builtins
