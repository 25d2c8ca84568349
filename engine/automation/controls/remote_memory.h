// Memory reserved in another program's process for the structures of the
// control messages that carry pointers (tab, tree-view, list-view, header,
// tool-bar and status-bar items): the control reads and writes them in its
// own address space, we copy them in and out. One buffer lives for one
// operation and is released when it goes out of scope, whatever happened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/automation/window_handle.h"

namespace orba::automation {

class RemoteBuffer {
 public:
  static constexpr size_t kSize = 4096;
  // Where texts go: after room for any of the structures.
  static constexpr size_t kTextOffset = 512;
  static constexpr size_t kTextChars = (kSize - kTextOffset) / 2 - 1;

  // Reserves kSize bytes (read and write) in the process of `control`.
  explicit RemoteBuffer(WindowHandle control);
  ~RemoteBuffer();
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  bool ok() const { return address_ != 0; }
  // Whether the process uses the 64-bit layouts of the structures.
  bool is64() const { return is64_; }
  // The buffer's address in the other process, plus `offset`.
  uint64_t At(size_t offset) const { return address_ + offset; }

  bool Write(size_t offset, const void* data, size_t size);
  bool Read(size_t offset, void* data, size_t size) const;
  template <typename T>
  bool Put(const T& value, size_t offset = 0) { return Write(offset, &value, sizeof value); }
  template <typename T>
  bool Get(T& value, size_t offset = 0) const { return Read(offset, &value, sizeof value); }
  // Clears the text area (so a control that writes nothing leaves "").
  bool ClearText();
  // The text at kTextOffset, up to its terminating zero.
  std::u16string Text() const;

  // How many buffers are reserved right now in all processes (every one
  // is released when its operation ends), and the address of the last.
  static int64_t Outstanding();
  static uint64_t LastAddress();

 private:
  void* process_ = nullptr;
  uint64_t address_ = 0;
  bool is64_ = true;
};

}  // namespace orba::automation
