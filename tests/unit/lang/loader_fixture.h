// Script files for the loader's tests, written into a fresh temporary
// folder (so that both builds, native and under Wine, use real paths), and
// a host that records what the assembly would have shown.
#pragma once

#include <atomic>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/common/string_helpers.h"
#include "engine/common/utf.h"
#include "engine/lang/load/script_loader.h"
#include "engine/platform/platform.h"

namespace orba::lang::testing {

class ScriptFolder {
 public:
  ScriptFolder() {
    static std::atomic<int> counter{0};
    path_ = platform::TempFolder() + platform::PathSeparator() + u"orba_loader_test_" +
            U16(std::to_string(std::random_device{}() % 100000)) + u"_" + U16(std::to_string(counter++));
    std::filesystem::create_directories(std::filesystem::path(path_));
  }
  ~ScriptFolder() {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(path_), ec);
  }
  ScriptFolder(const ScriptFolder&) = delete;
  ScriptFolder& operator=(const ScriptFolder&) = delete;

  const std::u16string& path() const { return path_; }

  // The full path of `relative` ("\" or "/" separated) inside the folder.
  std::u16string operator/(std::string_view relative) const {
    std::u16string out = path_ + platform::PathSeparator() + U16(relative);
    for (char16_t& c : out)
      if (c == u'\\' || c == u'/') c = platform::PathSeparator();
    return out;
  }

  // Writes raw bytes, creating folders on the way.
  std::u16string WriteBytes(std::string_view relative, std::string_view bytes) const {
    const std::u16string file = *this / relative;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    platform::WriteWholeFile(file, bytes);
    return file;
  }
  // Writes lines as UTF-8 with CR LF line ends.
  std::u16string Write(std::string_view relative, const std::vector<std::string>& lines) const {
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    return WriteBytes(relative, bytes);
  }

  size_t EntryCount() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(path_)))
      ++n;
    return n;
  }

  // The text with "<T>" replaced by the folder and every "\" by the system's
  // separator, upper-cased: included files are named in upper case.
  std::u16string Expected(std::string_view text) const {
    std::u16string out = ReplaceAll(U16(text), u"<T>", path_);
    for (char16_t& c : out)
      if (c == u'\\' || c == u'/') c = platform::PathSeparator();
    return UpperCase(out);
  }

 private:
  std::u16string path_;
};

// Makes `folder` the current directory for one test (the main file's CALLs
// are relative to it) and restores the old one.
class CurrentDirectoryGuard {
 public:
  explicit CurrentDirectoryGuard(const std::u16string& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(std::filesystem::path(folder));
  }
  ~CurrentDirectoryGuard() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
  }

 private:
  std::filesystem::path old_;
};

class RecordingHost : public LoaderHost {
 public:
  void ShowNotice(const std::u16string& text) override { notices.push_back(text); }
  bool AskCreateMissingFile(const std::u16string& path, const std::u16string& text,
                            const std::u16string& caption) override {
    askedPaths.push_back(path);
    questions.push_back(text);
    captions.push_back(caption);
    return acceptMissing;
  }
  bool EditorHoldsFile(const std::u16string& path) override { return editorFiles.contains(UpperCase(path)); }

  bool acceptMissing = false;
  std::set<std::u16string> editorFiles;  // upper case
  std::vector<std::u16string> notices, askedPaths, questions, captions;
};

}  // namespace orba::lang::testing
