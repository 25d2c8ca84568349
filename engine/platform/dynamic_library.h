// Functions of other libraries, called at run time: loading a DLL, finding
// an export, and the machine call with the Windows x64 calling convention
// (guarded, so that an exception raised inside the callee comes back as a
// result instead of ending the program). POSIX loads nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orba::platform {

// The library's handle, or null when it cannot be loaded. The system's
// search order applies to a bare file name.
void* LoadDynamicLibrary(std::u16string_view file);
// The address of an exported function (name matched exactly), or null.
void* FindExport(void* library, std::string_view name);

struct MachineCall {
  uint64_t integerResult = 0;   // RAX
  uint64_t floatingResult = 0;  // XMM0, as bits
  bool faulted = false;         // the callee raised an exception
  uint32_t exceptionCode = 0;
  uint64_t exceptionAddress = 0;
};

// Calls `function` with one 8-byte slot per argument: slots 0 to 3 go to
// RCX, RDX, R8, R9 and also to XMM0 to XMM3 (so a floating argument reaches
// its register whatever its position), the rest to the stack above the
// 32-byte home area.
MachineCall CallWithSlots(void* function, std::span<const uint64_t> slots);

// A short English description of an exception code ("Access violation").
std::u16string ExceptionCodeText(uint32_t code);

}  // namespace orba::platform
