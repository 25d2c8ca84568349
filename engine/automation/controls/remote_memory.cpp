#include "engine/automation/controls/remote_memory.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace orba::automation {
namespace {

std::atomic<int64_t> outstanding{0};
std::atomic<uint64_t> lastAddress{0};

// Reserving and releasing memory in another process needs that process to
// take part. One that is being ended at that moment may never answer (Wine
// then waits for ever), so the call runs on a thread of its own and is given
// up after a while; the process is treated as gone.
constexpr DWORD kRemoteCallMs = 3000;

bool CallWithin(std::function<void()> work) {
  struct Call {
    std::function<void()> work;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Call() { if (done) CloseHandle(done); }
  };
  auto call = std::make_shared<Call>();
  if (!call->done) return false;
  call->work = std::move(work);
  std::thread([call] {
    call->work();
    SetEvent(call->done);
  }).detach();
  return WaitForSingleObject(call->done, kRemoteCallMs) == WAIT_OBJECT_0;
}

bool Ended(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

}  // namespace

RemoteBuffer::RemoteBuffer(WindowHandle control) {
  DWORD processId = 0;
  if (!control || !GetWindowThreadProcessId(reinterpret_cast<HWND>(control), &processId) || !processId) return;
  HANDLE process = OpenProcess(
      PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE,
      processId);
  if (!process) return;
  process_ = process;
  BOOL wow64 = FALSE;
  IsWow64Process(process, &wow64);
  is64_ = sizeof(void*) == 8 && !wow64;
  // The result is shared with the calling thread only once it has answered.
  auto memory = std::make_shared<void*>(nullptr);
  if (Ended(process)) return;
  if (!CallWithin([process, memory] {
        *memory = VirtualAllocEx(process, nullptr, kSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
      })) {
    process_ = nullptr;  // a call given up on may still be using the handle: it is left open
    return;
  }
  if (!*memory) return;
  address_ = reinterpret_cast<uint64_t>(*memory);
  ++outstanding;
  lastAddress = address_;
}

RemoteBuffer::~RemoteBuffer() {
  bool answered = true;
  if (address_) {
    // A process that has ended took its memory with it.
    HANDLE process = process_;
    void* address = reinterpret_cast<void*>(address_);
    if (!Ended(process))
      answered = CallWithin([process, address] { VirtualFreeEx(process, address, 0, MEM_RELEASE); });
    --outstanding;
  }
  // A call given up on may still be using the handle: it is left open.
  if (process_ && answered) CloseHandle(process_);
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
