/*
 * Registers DOSCMD, POWERSHELL, KINDOFOS, CPUUSERATE, SENSOR and POFF. The command builtins build
 * a platform::CommandRun from their arguments and the command_text functions, then decode the
 * captured output. KINDOFOS and POFF go through os_number and power_command. SystemFamily keeps
 * one processor-load query under lock_, shared by CPUUSERATE calls and the host's timer ticks; it
 * is opened on first use and released at the end of each run.
 */
#include "engine/builtins/system/system_functions.h"

#include <memory>
#include <mutex>

#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/system/command_text.h"
#include "engine/builtins/system/os_number.h"
#include "engine/builtins/system/power_command.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/data/number_text.h"
#include "engine/platform/platform.h"
#include "engine/platform/process.h"
#include "engine/platform/sensors.h"
#include "engine/platform/system_info.h"

namespace orba::builtins {
namespace {

using lang::Value;

// KINDOFOS's items.
constexpr int64_t kOsWin64 = 1, kOsMajor = 2, kOsMinor = 3, kOsBuild = 4, kOsPlatform = 5;

// The processor-load query: opened by the first CPUUSERATE, kept until the
// end of the run.
class SystemFamily final : public BuiltinFamily {
 public:
  void EndOfRun() override {
    std::lock_guard lock(lock_);
    load_.reset();
  }

  // The debugger's timer samples while the query is open, so a call reads
  // the load of the last second. A call taking its first sample holds the
  // lock meanwhile: that tick is left out rather than kept waiting.
  void HostTimerTick() override {
    std::unique_lock lock(lock_, std::try_to_lock);
    if (!lock.owns_lock() || !load_) return;
    lastSample_ = platform::TickCountMs();
    // A failed sample stores -1, which the next CPUUSERATE reports as a failure, and the query is
    // then reopened.
    last_ = load_->Sample() ? load_->Percent() : -1;
  }

  Value ProcessorLoad(lang::TUScript& engine) {
    std::lock_guard lock(lock_);
    if (!load_) {
      load_ = platform::OpenProcessorLoad();
      // The first call samples twice, about 600 ms apart (30 sleeps of 20 ms), so it blocks that
      // long unless a stop cuts the wait short.
      if (!load_->Sample()) return Failed();
      for (int waited = 0; waited < 600 && !engine.IsStopping(); waited += 20) platform::SleepMs(20);
      if (!load_->Sample()) return Failed();
      lastSample_ = platform::TickCountMs();
      last_ = load_->Percent();
    } else if (platform::TickCountMs() - lastSample_ >= 1000) {
      // No timer sampled in between (there is none outside the debugger):
      // a call a second or more after the last sample measures the time in
      // between.
      if (!load_->Sample()) return Failed();
      lastSample_ = platform::TickCountMs();
      last_ = load_->Percent();
    }
    // Within a second of the last sample, the value stored by the timer or by an earlier call is
    // returned.
    if (last_ < 0) return Failed();
    // The percent is rounded to an integer; where rounding gives nothing, the result is -1.
    return Value::Int32(static_cast<int32_t>(lang::RoundToInt64(last_).value_or(-1)));
  }

 private:
  Value Failed() {
    load_.reset();  // the next call tries again
    return Value::Int32(-1);
  }

  std::mutex lock_;
  std::unique_ptr<platform::ProcessorLoad> load_;
  // The tick count in ms of the last sample taken, whether by a call or by the timer.
  uint64_t lastSample_ = 0;
  double last_ = -1;
};

std::u16string CmdPath() {
  const std::u16string system = platform::SystemFolder();
  return system.empty() ? u"cmd.exe" : system + u"\\cmd.exe";
}

// PowerShell's own place in the system folder; the name alone where it is
// not there.
std::u16string PowerShellPath() {
  const std::u16string path = platform::SystemFolder() + u"\\WindowsPowerShell\\v1.0\\powershell.exe";
  // The path is quoted because it starts the command line that the arguments follow.
  return platform::FileExists(path) ? u"\"" + path + u"\"" : std::u16string(u"powershell");
}

void DosCmd(BuiltinCall& call) {
  const int64_t noWait = call.args.Integer(1);
  const int64_t show = call.args.Integer(2);
  const int option = static_cast<int>(call.args.Integer(3));
  platform::CommandRun run;
  run.commandLine = system::DosCommandLine(CmdPath(), call.args.Text(0), option);
  // Output is captured only when the call waits and the window is hidden; otherwise DOSCMD leaves
  // the result unset.
  const bool capture = noWait == 0 && show == 0;
  run.capture = capture ? platform::CommandRun::Capture::kOutputAndErrors : platform::CommandRun::Capture::kNone;
  run.show = show != 0 ? 1 : 0;
  // noWait is both the switch and the time: 0 waits with no limit (-1), and any other value waits
  // that many ms.
  run.waitMs = noWait == 0 ? -1 : noWait;
  // The wait does not process messages; a stop of the script ends it.
  lang::TUScript& engine = call.engine;
  run.keepWaiting = [&engine] { return !engine.IsStopping(); };
  const platform::CommandResult result = platform::RunCommandLine(run);
  if (!capture) return;
  // With option 2 the exit code replaces the output text.
  if (option & system::kDosExitCode) {
    call.result = Value::Int32(static_cast<int32_t>(result.exitCode));
    return;
  }
  call.result = Value::String(system::DosOutputText(result.output, (option & system::kDosUnicode) != 0,
                                                    platform::ConsoleOutputCodePage()));
}

void PowerShell(BuiltinCall& call) {
  const int64_t noWait = call.args.Integer(1);
  const int64_t show = call.args.Integer(2);
  const int option = static_cast<int>(call.args.Integer(3));
  const bool capture = noWait == 0 && show == 0;
  platform::CommandRun run;
  run.commandLine = PowerShellPath() + u" " + system::PowerShellArguments(call.args.Text(0), option, capture);
  run.capture = capture ? platform::CommandRun::Capture::kOutput : platform::CommandRun::Capture::kNone;
  // show 2 is passed on, and any other nonzero value becomes 1.
  run.show = show == 0 ? 0 : show == 2 ? 2 : 1;
  run.waitForInputIdle = true;
  // Unlike DOSCMD, a nonzero noWait does not wait at all, and only standard output is captured.
  run.waitMs = noWait == 0 ? -1 : 0;
  lang::TUScript& engine = call.engine;
  // Each round of the wait handles ten rounds of messages before checking for a stop.
  run.keepWaiting = [&engine] {
    for (int i = 0; i < 10; ++i) platform::ProcessPendingMessages();
    return !engine.IsStopping();
  };
  const platform::CommandResult result = platform::RunCommandLine(run);
  if (capture) call.result = Value::String(system::PowerShellOutputText(result.output, option));
}

void KindOfOs(BuiltinCall& call) {
  // The version and the number are read once per process and kept across runs.
  static const platform::OsVersion version = platform::ReadOsVersion();
  static const uint32_t number = system::OsNumber(version.major, version.minor, version.workstation);
  // No item, 0, or any item outside 1 to 5 gives the OS number. The other items come as unsigned
  // 32-bit values, except the 64-bit test, which is a Boolean.
  const int64_t item = call.args.Given(0) ? call.args.Integer(0) : 0;
  auto unsigned32 = [](uint32_t v) { return Value::Integer(lang::vt::kUI4, v); };
  switch (item) {
    case kOsWin64: call.result = Value::Boolean(platform::OsIs64Bit()); break;
    case kOsMajor: call.result = unsigned32(version.major); break;
    case kOsMinor: call.result = unsigned32(version.minor); break;
    case kOsBuild: call.result = unsigned32(version.build); break;
    case kOsPlatform: call.result = unsigned32(version.platformId); break;
    default: call.result = unsigned32(number); break;
  }
}

void Sensor(BuiltinCall& call) {
  const platform::SensorReading reading = platform::ReadSensor(static_cast<int>(call.args.Integer(0)));
  switch (reading.kind) {
    // A reading of kind kNone gives an empty value.
    case platform::SensorReading::Kind::kNone: call.result = Value(); break;
    case platform::SensorReading::Kind::kBoolean: call.result = Value::Boolean(reading.boolean); break;
    case platform::SensorReading::Kind::kNumber: call.result = Value::Number(reading.number); break;
    case platform::SensorReading::Kind::kUnsigned64: call.result = Value::UInt64(reading.unsigned64); break;
    case platform::SensorReading::Kind::kText: call.result = Value::String(reading.text); break;
  }
}

// Lets power_command reach the engine: messages and sleep come from the platform, and the stop and
// rerun from the engine and its host.
class EnginePowerHost final : public system::PowerHost {
 public:
  explicit EnginePowerHost(lang::TUScript& engine) : engine_(engine) {}
  void PumpMessages() override { platform::ProcessPendingMessages(); }
  void SleepMs(int milliseconds) override { platform::SleepMs(milliseconds); }
  void StopScript() override { engine_.RequestStop(); }
  void RequestRerun() override { engine_.Host().RequestRerun(); }

 private:
  lang::TUScript& engine_;
};

void PowerOff(BuiltinCall& call) {
  EnginePowerHost host(call.engine);
  // Argument 0 holds the command bits, and a nonzero argument 1 asks for a rerun.
  system::RunPowerCommand(call.args.Integer(0), call.args.Integer(1) != 0, platform::SystemPowerControl(), host);
}

}  // namespace

void RegisterSystemFunctions(BuiltinRegistry& registry) {
  SystemFamily& family = registry.AddFamily(std::make_unique<SystemFamily>());
  registry.Register(BuiltinCode(u"DOSCMD"), DosCmd);
  registry.Register(BuiltinCode(u"POWERSHELL"), PowerShell);
  registry.Register(BuiltinCode(u"KINDOFOS"), KindOfOs);
  // CPUUSERATE goes through the family so that calls share the query the timer samples.
  registry.Register(BuiltinCode(u"CPUUSERATE"),
                    [&family](BuiltinCall& call) { call.result = family.ProcessorLoad(call.engine); });
  registry.Register(BuiltinCode(u"SENSOR"), Sensor);
  registry.Register(BuiltinCode(u"POFF"), PowerOff);
}

}  // namespace orba::builtins
