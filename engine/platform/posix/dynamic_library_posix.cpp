// Windows DLLs cannot be loaded here: every DLL call reports its DLL as
// not loadable.
#include "engine/platform/dynamic_library.h"

namespace orba::platform {

void* LoadDynamicLibrary(std::u16string_view) { return nullptr; }

void* FindExport(void*, std::string_view) { return nullptr; }

MachineCall CallWithSlots(void*, std::span<const uint64_t>) {
  MachineCall call;
  call.faulted = true;
  return call;
}

std::u16string ExceptionCodeText(uint32_t) { return u"Exception"; }

}  // namespace orba::platform
