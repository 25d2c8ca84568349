// A host for engine tests: keeps what a run prints and the errors it shows.
#pragma once

#include <string>
#include <vector>

#include "engine/lang/engine_host.h"

namespace orba::lang {

class CapturingHost : public EngineHost {
 public:
  std::vector<std::u16string> printed;
  std::vector<std::u16string> errors;
  void PrintLine(const std::u16string& text) override { printed.push_back(text); }
  void ShowError(const std::u16string& text) override { errors.push_back(text); }
  void ShowNotice(const std::u16string& text) override { errors.push_back(text); }
};

}  // namespace orba::lang
