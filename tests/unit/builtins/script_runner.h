// Runs script lines through an engine with every built-in family and keeps
// what the run printed and the errors it showed.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/families.h"
#include "engine/common/text_file.h"
#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"
#include "engine/platform/platform.h"
#include "engine/platform/process.h"
#include "tests/unit/lang/capturing_host.h"

namespace orba::testing {

class ScriptRunner {
 public:
  ScriptRunner() {
    builtins::RegisterAllFamilies(registry_);
    registry_.AttachEngine(engine_);
  }
  ~ScriptRunner() {
    if (!path_.empty()) platform::RemoveFile(path_);
  }

  // Runs the lines as a script file of their own (on a large stack, as the
  // programs do) and returns how the run ended.
  lang::RunResult Run(const std::vector<std::u16string>& lines, const std::vector<std::u16string>& parameters = {}) {
    static std::atomic<int> counter{0};
    if (path_.empty())
      path_ = platform::TempFolder() + platform::PathSeparator() + u"orba_script_runner_" +
              Utf8ToUtf16(std::to_string(platform::TickCountMs())) + u"_" +
              Utf8ToUtf16(std::to_string(counter++)) + u".OBX";
    WriteTextFile(path_, lines, kEncodingUtf8);
    lang::RunResult result = lang::RunResult::kNotStarted;
    platform::RunWithLargeStack([&] { result = engine_.RunFile(path_, parameters); }, size_t{1} << 28);
    return result;
  }

  lang::CapturingHost host;
  lang::TUScript& engine() { return engine_; }
  builtins::BuiltinRegistry& registry() { return registry_; }

 private:
  builtins::BuiltinRegistry registry_;
  lang::TUScript engine_{host};
  std::u16string path_;
};

}  // namespace orba::testing
