// orba / ORBA.exe: runs an ORBA script from the command line.
//
//   orba SCRIPT.OBX [ARGS...]    the arguments become PARAM_STR
//
// PRINT lines go to standard output as UTF-8. An error that ends the run
// goes to standard error with its location; the exit code is 0 for a normal
// end, 1 after an error, 2 when the script cannot be loaded or fails its
// checks, and the number given to EXITEXIT. A warning that lets the script
// go on is asked at the terminal (yes aborts, no goes on); without a
// terminal nobody can answer, and the run ends with the message. A script
// that asks to be run again (POFF with P_ORBA_REEXEC and rerun) runs once
// more when it has ended.
#include <atomic>
#include <string>
#include <vector>

#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/families.h"
#include "engine/common/message_language.h"
#include "engine/common/paths.h"
#include "engine/common/startup.h"
#include "engine/common/string_helpers.h"
#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"
#include "engine/platform/platform.h"
#include "engine/platform/process.h"

namespace {

constexpr const char* kVersion = "0.1.0";
// Deep recursion in scripts runs on native stack.
constexpr size_t kScriptStackBytes = size_t{1} << 30;

#ifdef _WIN32
constexpr const char* kNewline = "\r\n";
#else
constexpr const char* kNewline = "\n";
#endif

std::string Lines(const std::u16string& text) {
  // Messages separate their parts with CR; the console wants line breaks.
  std::string out = orba::Utf16ToUtf8(orba::ReplaceAll(orba::ReplaceAll(text, u"\r\n", u"\r"), u"\r", u"\n"));
  std::string converted;
  for (char c : out) {
    if (c == '\n') converted += kNewline;
    else converted += c;
  }
  return converted;
}

class ConsoleHost : public orba::lang::EngineHost {
 public:
  // POFF(P_ORBA_REEXEC, TRUE): the script runs once more after this run.
  bool rerunRequested = false;
  void RequestRerun() override { rerunRequested = true; }
  // Every PRINT line goes to standard output, and to the print window where
  // the build has one (the script shows it with LOGPRINT).
  void PrintLine(const std::u16string& text) override {
    orba::platform::WriteStdout(orba::Utf16ToUtf8(text) + kNewline);
    if (printWindow) printWindow->PrintLine(text);
  }
  orba::builtins::ScriptWindows* printWindow = nullptr;
  void ShowError(const std::u16string& text) override { orba::platform::WriteStderr(Lines(text) + kNewline); }
  void ShowNotice(const std::u16string& text) override { orba::platform::WriteStderr(Lines(text) + kNewline); }
  bool AskAbort(const std::u16string& text) override {
    if (!orba::platform::StandardInputIsTerminal()) return true;
    orba::platform::WriteStderr(Lines(text) + " [y/n] ");
    for (;;) {
      std::u16string answer;
      if (!orba::platform::ReadStandardInputLine(answer)) return true;
      answer = orba::UpperCase(orba::TrimBlanks(answer));
      if (answer == u"Y" || answer == u"YES") return true;
      if (answer == u"N" || answer == u"NO") return false;
      orba::platform::WriteStderr("[y/n] ");
    }
  }
};

// A restart (the engine window's restart message) runs the same script
// with the same arguments again.
class ConsoleLink : public orba::builtins::ProgramLink {
 public:
  explicit ConsoleLink(const std::vector<std::u16string>& args) {
    for (size_t i = 1; i < args.size(); ++i) {
      if (!arguments_.empty()) arguments_ += u' ';
      arguments_ += u'"' + args[i] + u'"';
    }
  }
  std::u16string RestartArguments() override { return arguments_; }

 private:
  std::u16string arguments_;
};

std::atomic<orba::lang::TUScript*> g_engine{nullptr};

void OnInterrupt() {
  if (auto* engine = g_engine.load()) engine->RequestStop();
}

void PrintUsage() {
  orba::platform::WriteStdout(std::string("Usage: orba SCRIPT.OBX [ARGS...]") + kNewline +
                              "       orba --help | --version" + kNewline + kNewline +
                              "Runs an ORBA script. ARGS become PARAM_STR[0], PARAM_STR[1], ..." + kNewline +
                              "Exit code: 0 normal end, 1 error, 2 script not loaded, or the EXITEXIT code." +
                              kNewline);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::u16string> args = orba::platform::CommandLineArguments(argc, argv);
  if (args.size() < 2 || args[1] == u"--help" || args[1] == u"-h" || args[1] == u"/?") {
    PrintUsage();
    return args.size() < 2 ? 2 : 0;
  }
  if (args[1] == u"--version") {
    orba::platform::WriteStdout(std::string("ORBA ") + kVersion + kNewline);
    return 0;
  }
  orba::StartUpCommonUnit();

  ConsoleHost host;
  orba::lang::TUScript engine(host);
  orba::builtins::BuiltinRegistry builtins;
  orba::builtins::RegisterAllFamilies(builtins);
  builtins.AttachEngine(engine);
  host.printWindow = builtins.Windows();
  ConsoleLink link(args);
  if (builtins.Windows()) builtins.Windows()->SetProgramLink(&link);
  engine.SetDefaultLogPath(orba::SettingsFolder(true) + orba::platform::PathSeparator() + u"ORBA.LOG");

  const std::vector<std::u16string> parameters(args.begin() + 2, args.end());
  g_engine = &engine;
  orba::platform::OnInterrupt(OnInterrupt);

  orba::lang::RunResult result = orba::lang::RunResult::kNotStarted;
  do {
    host.rerunRequested = false;
    orba::platform::RunWithLargeStack([&] { result = engine.RunFile(args[1], parameters); }, kScriptStackBytes);
  } while (host.rerunRequested);
  g_engine = nullptr;

  if (engine.ExitCodeRequested()) return engine.ExitCode();
  switch (result) {
    case orba::lang::RunResult::kFinished: return 0;
    case orba::lang::RunResult::kStopped: return 130;
    case orba::lang::RunResult::kError: return 1;
    case orba::lang::RunResult::kNotStarted: return 2;
  }
  return 0;
}
