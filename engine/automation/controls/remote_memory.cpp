#include "engine/automation/controls/remote_memory.h"

#include <windows.h>

#include <atomic>
#include <vector>

namespace orba::automation {
namespace {

std::atomic<int64_t> outstanding{0};
std::atomic<uint64_t> lastAddress{0};

}  // namespace

RemoteBuffer::RemoteBuffer(WindowHandle control) {
  DWORD processId = 0;
  if (!control || !GetWindowThreadProcessId(reinterpret_cast<HWND>(control), &processId) || !processId) return;
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION,
                               FALSE, processId);
  if (!process) return;
  process_ = process;
  BOOL wow64 = FALSE;
  IsWow64Process(process, &wow64);
  is64_ = sizeof(void*) == 8 && !wow64;
  void* memory = VirtualAllocEx(process, nullptr, kSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!memory) return;
  address_ = reinterpret_cast<uint64_t>(memory);
  ++outstanding;
  lastAddress = address_;
}

RemoteBuffer::~RemoteBuffer() {
  if (address_) {
    VirtualFreeEx(process_, reinterpret_cast<void*>(address_), 0, MEM_RELEASE);
    --outstanding;
  }
  if (process_) CloseHandle(process_);
}

bool RemoteBuffer::Write(size_t offset, const void* data, size_t size) {
  if (!address_ || offset + size > kSize) return false;
  SIZE_T written = 0;
  return WriteProcessMemory(process_, reinterpret_cast<void*>(address_ + offset), data, size, &written) &&
         written == size;
}

bool RemoteBuffer::Read(size_t offset, void* data, size_t size) const {
  if (!address_ || offset + size > kSize) return false;
  SIZE_T read = 0;
  return ReadProcessMemory(process_, reinterpret_cast<const void*>(address_ + offset), data, size, &read) &&
         read == size;
}

bool RemoteBuffer::ClearText() {
  const char16_t zero[2] = {};
  return Write(kTextOffset, zero, sizeof zero);
}

std::u16string RemoteBuffer::Text() const {
  std::vector<char16_t> text(kTextChars + 1, u'\0');
  if (!Read(kTextOffset, text.data(), kTextChars * sizeof(char16_t))) return {};
  text[kTextChars] = u'\0';
  return std::u16string(text.data());
}

int64_t RemoteBuffer::Outstanding() { return outstanding.load(); }
uint64_t RemoteBuffer::LastAddress() { return lastAddress.load(); }

}  // namespace orba::automation
