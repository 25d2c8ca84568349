// A libFuzzer target for the language core: the input is a script (UTF-8
// or any bytes), loaded, checked and run by an engine with the built-ins
// that touch nothing outside the process (texts, arrays, evaluation, time).
// No input may crash the engine, leak, or run past the watchdog's stop.
//
//   cmake --preset fuzz && cmake --build --preset fuzz
//   build/fuzz/bin/script_fuzzer -dict=tests/fuzz/orba.dict -max_len=4096 \
//       build/fuzz/corpus tests/scripts
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "engine/builtins/arrays/arrays.h"
#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/general_functions.h"
#include "engine/builtins/text/text_functions.h"
#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/run/engine_host.h"
#include "engine/platform/process.h"

namespace {

// Prints and errors go nowhere: only crashes, leaks and hangs count.
class SilentHost : public orba::lang::EngineHost {
 public:
  void PrintLine(const std::u16string&) override {}
  void ShowError(const std::u16string&) override {}
  void ShowNotice(const std::u16string&) override {}
  bool AskAbort(const std::u16string&) override { return true; }
};

// A private folder for the script file and the run log.
const std::string& WorkFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/orba_fuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

// Stops the run when it takes longer than the limit (endless loops, long
// SLEEPs); the engine must then end promptly.
class Watchdog {
 public:
  Watchdog(orba::lang::TUScript& engine, std::chrono::milliseconds limit)
      : thread_([this, &engine, limit] {
          std::unique_lock lock(mutex_);
          if (!done_condition_.wait_for(lock, limit, [this] { return done_; })) engine.RequestStop();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_condition_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_condition_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WorkFolder() + "/FUZZ.OBX";
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  } else {
    return 0;
  }

  SilentHost host;
  orba::lang::TUScript engine(host);
  orba::builtins::BuiltinRegistry builtins;
  orba::builtins::RegisterTextFunctions(builtins);
  orba::builtins::RegisterArrayFunctions(builtins);
  orba::builtins::RegisterTimeFunctions(builtins);
  orba::builtins::RegisterEvaluationFunctions(builtins);
  builtins.AttachEngine(engine);
  engine.SetDefaultLogPath(orba::Utf8ToUtf16(WorkFolder() + "/ORBA.LOG"));

  Watchdog watchdog(engine, std::chrono::milliseconds(300));
  orba::platform::RunWithLargeStack([&] { engine.RunFile(orba::Utf8ToUtf16(path), {}); }, size_t{1} << 30);
  return 0;
}
