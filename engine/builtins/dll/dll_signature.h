// A DEF_DLL declaration read for a call: the parameter walk (structure
// brackets and typed parameters in order), the PACK mark, the return type
// and the DLL file. Read once per declaration text and kept, so a call
// does not parse it again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/lang/load/dll_types.h"

namespace orba::builtins::dll {

struct DllParameter {
  enum class Kind { kOpen, kClose, kValue };
  Kind kind = Kind::kValue;
  int type = lang::kDllUnknown;  // base code (lang::kDllInt ...) of a kValue
  bool byRef = false;            // "VAR "
  bool isArray = false;          // "[]"
  bool isHandle = false;         // HWND, HMENU: as wide as a pointer
  std::u16string token;          // as written (upper case), for messages
};

struct DllSignature {
  std::vector<DllParameter> items;  // brackets and parameters in order
  size_t parameterCount = 0;        // the kValue items: arguments consumed
  bool packed = false;              // PACK: no alignment inside structures
  // The return part. `returnType` is kDllUnknown when the word is no type
  // that a function may return (also "VAR" and "[]" types).
  std::u16string returnWord;
  int returnType = lang::kDllVoid;
  bool returnIsHandle = false;
  std::u16string dllFile;           // upper case; "" when none was given
};

// Reads a stored declaration text (what follows the function name and its
// "(": "INT, {LONG, LONG}): BOOL: USER32.DLL PACK"). Never fails: unknown
// parameter words keep kDllUnknown and the call reports them.
DllSignature ReadDllSignature(std::u16string_view declaration);

// The export's name: the declared name without its module prefix.
std::u16string_view ExportNameOf(std::u16string_view declaredName);

}  // namespace orba::builtins::dll
