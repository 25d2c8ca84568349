#include "engine/builtins/families.h"

#include "engine/builtins/builtin_registry.h"

namespace orba::builtins {

void RegisterAllFamilies(BuiltinRegistry& registry) {
  (void)registry;
}

}  // namespace orba::builtins
