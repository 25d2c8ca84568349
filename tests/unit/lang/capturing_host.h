// A host for engine tests: keeps what a run prints, the errors it shows and
// the abort questions it is asked (answered by `abortAnswer`). Script
// threads print too, so every call holds a lock.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/lang/run/engine_host.h"

namespace orba::lang {

class CapturingHost : public EngineHost {
 public:
  std::vector<std::u16string> printed;
  std::vector<std::u16string> errors;
  std::vector<std::u16string> asked;
  bool abortAnswer = true;
  // The debugger's hook, when `wantsHook`: the position entries of the
  // calls made with force set (an error shows its line).
  bool wantsHook = false;
  std::vector<std::u16string> forcedPositions;
  // Called before each statement while `wantsHook` (the run waits for it).
  std::function<void(const std::u16string& position)> onStatement;
  bool WantsStatementHook() const override { return wantsHook; }
  bool StatementHook(size_t, const std::u16string& position, bool force, bool) override {
    if (force) forcedPositions.push_back(position);
    else if (onStatement) onStatement(position);
    return false;
  }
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
