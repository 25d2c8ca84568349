// A fresh folder under the system temporary folder for one test, removed
// with everything in it afterwards.
#pragma once

#include <atomic>
#include <filesystem>
#include <random>
#include <string>

#include "engine/common/utf.h"
#include "engine/platform/platform.h"

namespace orba::testing {

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    path_ = platform::TempFolder() + platform::PathSeparator() + u"orba_common_test_" +
            U16(std::to_string(std::random_device{}())) + u"_" + U16(std::to_string(counter++));
    std::filesystem::create_directories(std::filesystem::path(path_));
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(path_), ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::u16string& path() const { return path_; }
  // The full path of `name` inside the folder.
  std::u16string operator/(std::u16string_view name) const {
    return path_ + platform::PathSeparator() + std::u16string(name);
  }
  // How many entries the folder holds (to see that nothing was left behind).
  std::string EntryNames() const {
    std::string names;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path_)))
      names += e.path().filename().string() + " ";
    return names;
  }
  size_t EntryCount() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path_))) ++n;
    return n;
  }

 private:
  std::u16string path_;
};

inline std::string ReadBytes(std::u16string_view path) {
  std::string bytes;
  platform::ReadWholeFile(path, bytes);
  return bytes;
}

inline void WriteBytes(std::u16string_view path, std::string_view bytes) { platform::WriteWholeFile(path, bytes); }

}  // namespace orba::testing
