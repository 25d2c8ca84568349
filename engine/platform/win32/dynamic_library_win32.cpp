/*
 * Loads libraries, looks up their exports, and calls a found function with raw 64-bit argument
 * slots through the assembly routine orba_call_slots. The routine copies the slots into an
 * outgoing argument area of at least four slots, rounded up to a multiple of 16 bytes, and loads
 * each of the first four into both the integer and the floating-point argument register. It then
 * stores RAX and XMM0 in a CallRecord. A hardware exception that nothing below it handles reaches
 * orba_call_guard, which records it and unwinds to the recovery label. CallWithSlots turns that
 * record into a MachineCall.
 */
#include "engine/platform/dynamic_library.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The assembly writes RAX at offset 0 and XMM0 at offset 8, so the order of the first two fields
// must stay as it is. floatingResult holds XMM0's raw bits, not a converted value.
struct CallRecord {
  uint64_t integerResult;
  uint64_t floatingResult;
  uint64_t faulted;
  uint64_t exceptionCode;
  uint64_t exceptionAddress;
};

}  // namespace

extern "C" {
void orba_call_slots(void* function, const uint64_t* slots, uint64_t count, CallRecord* record);
void orba_call_slots_recover();

// The exception handler of orba_call_slots: an exception that nobody below
// it handled is recorded, and the stack is unwound to the recovery point,
// which returns to the caller as after a normal call.
EXCEPTION_DISPOSITION orba_call_guard(EXCEPTION_RECORD* exception, void* frame, CONTEXT* context,
                                      DISPATCHER_CONTEXT* dispatch) {
  // The handler is called a second time during the unwind it starts itself; passing that call on
  // lets the unwind go on without recording the exception twice.
  if (exception->ExceptionFlags & EXCEPTION_UNWIND) return ExceptionContinueSearch;
  // frame is the establisher frame, which is RBP because of ".seh_setframe %rbp, 0"; the routine
  // stored the record pointer at 32(%rbp), so this offset must match the assembly.
  CallRecord* record = *reinterpret_cast<CallRecord**>(static_cast<char*>(frame) + 32);
  record->faulted = 1;
  record->exceptionCode = exception->ExceptionCode;
  record->exceptionAddress = reinterpret_cast<uint64_t>(exception->ExceptionAddress);
  // Restores the saved registers and resumes at orba_call_slots_recover, which rebuilds RSP from
  // RBP, so the argument area is dropped and the caller sees an ordinary return; the result stores
  // are skipped.
  RtlUnwindEx(frame, reinterpret_cast<void*>(&orba_call_slots_recover), exception, nullptr, context,
              dispatch->HistoryTable);
  return ExceptionContinueSearch;  // not reached
}
}

// orba_call_slots(function, slots, count, record): copies the slots to the
// outgoing argument area (the first four also into the registers), calls,
// and stores RAX and XMM0 in the record. RBP holds the frame: the record's
// address is kept at [RBP + 32], where the guard finds it.
asm(R"(
    .text
    .p2align 4
    .globl orba_call_slots
    .globl orba_call_slots_recover
    .def orba_call_slots; .scl 2; .type 32; .endef
    .seh_proc orba_call_slots
orba_call_slots:
    pushq %rbp
    .seh_pushreg %rbp
    pushq %rsi
    .seh_pushreg %rsi
    pushq %rdi
    .seh_pushreg %rdi
    pushq %rbx
    .seh_pushreg %rbx
    subq $40, %rsp
    .seh_stackalloc 40
    movq %rsp, %rbp
    .seh_setframe %rbp, 0
    .seh_endprologue
    .seh_handler orba_call_guard, @except
    movq %r9, 32(%rbp)
    movq %rcx, %rbx
    movq %rdx, %rsi
    movq %r8, %rdi
    movq %rdi, %rax
    cmpq $4, %rax
    jae 1f
    movq $4, %rax
1:
    leaq 15(,%rax,8), %rax
    andq $-16, %rax
    subq %rax, %rsp
    xorl %ecx, %ecx
2:
    cmpq %rdi, %rcx
    jae 3f
    movq (%rsi,%rcx,8), %rax
    movq %rax, (%rsp,%rcx,8)
    incq %rcx
    jmp 2b
3:
    movq 0(%rsp), %rcx
    movq 8(%rsp), %rdx
    movq 16(%rsp), %r8
    movq 24(%rsp), %r9
    movq %rcx, %xmm0
    movq %rdx, %xmm1
    movq %r8, %xmm2
    movq %r9, %xmm3
    callq *%rbx
    movq 32(%rbp), %r9
    movq %rax, 0(%r9)
    movq %xmm0, 8(%r9)
orba_call_slots_recover:
    leaq 40(%rbp), %rsp
    popq %rbx
    popq %rdi
    popq %rsi
    popq %rbp
    ret
    .seh_endproc
)");

namespace orba::platform {

// Each UTF-16 unit is widened to a 16-bit wchar_t; a failed load gives null.
void* LoadDynamicLibrary(std::u16string_view file) {
  const std::wstring path(file.begin(), file.end());
  return reinterpret_cast<void*>(LoadLibraryW(path.c_str()));
}

// A null library gives null without asking the system. The name is copied because a string_view
// need not end in a terminator.
void* FindExport(void* library, std::string_view name) {
  if (!library) return nullptr;
  const std::string text(name);
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), text.c_str()));
}

// With 2 slots the area is still 4 slots, 47 & -16 = 32 bytes; with 5 slots it is 5 * 8 + 15 = 55
// & -16 = 48 bytes. The record starts zeroed, so after a fault both results read 0.
MachineCall CallWithSlots(void* function, std::span<const uint64_t> slots) {
  CallRecord record{};
  orba_call_slots(function, slots.data(), slots.size(), &record);
  MachineCall call;
  call.integerResult = record.integerResult;
  call.floatingResult = record.floatingResult;
  call.faulted = record.faulted != 0;
  call.exceptionCode = static_cast<uint32_t>(record.exceptionCode);
  call.exceptionAddress = record.exceptionAddress;
  return call;
}

// Known codes get a fixed English name; any other code is shown in hex, so 0x1234 becomes
// "Exception 00001234". The formatted text is ASCII, so widening each byte is enough.
std::u16string ExceptionCodeText(uint32_t code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return u"Access violation";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return u"Integer division by zero";
    case EXCEPTION_INT_OVERFLOW: return u"Integer overflow";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return u"Floating point division by zero";
    case EXCEPTION_FLT_OVERFLOW: return u"Floating point overflow";
    case EXCEPTION_FLT_INVALID_OPERATION: return u"Invalid floating point operation";
    case EXCEPTION_STACK_OVERFLOW: return u"Stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return u"Illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION: return u"Privileged instruction";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return u"Array bounds exceeded";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return u"Data type misalignment";
    case EXCEPTION_IN_PAGE_ERROR: return u"In-page error";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "Exception %08X", static_cast<unsigned>(code));
      return std::u16string(text, text + std::char_traits<char>::length(text));
    }
  }
}

}  // namespace orba::platform
