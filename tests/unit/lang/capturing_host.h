// A host for engine tests: keeps what a run prints, the errors it shows and
// the abort questions it is asked (answered by `abortAnswer`). Script
// threads print too, so every call holds a lock.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/lang/engine_host.h"

namespace orba::lang {

class CapturingHost : public EngineHost {
 public:
  std::vector<std::u16string> printed;
  std::vector<std::u16string> errors;
  std::vector<std::u16string> asked;
  bool abortAnswer = true;
  void PrintLine(const std::u16string& text) override {
    std::lock_guard lock(mutex_);
    printed.push_back(text);
  }
  void ShowError(const std::u16string& text) override {
    std::lock_guard lock(mutex_);
    errors.push_back(text);
  }
  void ShowNotice(const std::u16string& text) override {
    std::lock_guard lock(mutex_);
    errors.push_back(text);
  }
  // For a test thread watching a run.
  bool HasPrinted(const std::u16string& text) {
    std::lock_guard lock(mutex_);
    for (const auto& line : printed)
      if (line == text) return true;
    return false;
  }
  bool AskAbort(const std::u16string& text) override {
    std::lock_guard lock(mutex_);
    asked.push_back(text);
    return abortAnswer;
  }

 private:
  std::mutex mutex_;
};

}  // namespace orba::lang
