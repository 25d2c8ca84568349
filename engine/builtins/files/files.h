// The file built-ins: FOPEN, FCLOSE, FGET, FPUT, FDELLINE with the table of
// open files; DELETEFILE and GETDIR; READINI, WRITEINI and DELETEINI.
#pragma once

namespace orba::builtins {

class BuiltinRegistry;

void RegisterFileFunctions(BuiltinRegistry& registry);

// Parts of the family, registered by RegisterFileFunctions.
void RegisterOpenFileFunctions(BuiltinRegistry& registry);
void RegisterDirectoryFunctions(BuiltinRegistry& registry);
void RegisterIniFunctions(BuiltinRegistry& registry);

}  // namespace orba::builtins
