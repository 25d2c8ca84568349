/*
 * Reports the Windows version and whether the system is 64-bit, and measures processor load for
 * the engine. A PdhLibrary, loaded once, supplies the performance-counter functions by name.
 * WindowsProcessorLoad takes each Sample from two sources, the "% Processor Time" counter when it
 * could be opened and the system idle/kernel/user times. Percent prefers the counter once it has
 * two collections and has shown nonzero raw data, and otherwise works the load out from the last
 * two time samples. Callers must call Sample at least twice before Percent gives an answer.
 */
#include "engine/platform/system_info.h"

#include <windows.h>
#include <pdh.h>
#include <pdhmsg.h>

namespace orba::platform {

// The Ex structure is passed with its own size, so the call also fills wProductType. If the call
// fails, the version comes back with its default values.
OsVersion ReadOsVersion() {
  OsVersion version;
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return version;
#pragma GCC diagnostic pop
  version.major = info.dwMajorVersion;
  version.minor = info.dwMinorVersion;
  version.build = info.dwBuildNumber;
  version.platformId = info.dwPlatformId;
  version.workstation = info.wProductType == VER_NT_WORKSTATION;
  return version;
}

// A 64-bit build is always 64-bit. A 32-bit build reports 64-bit only when it runs under WOW64,
// and a failed IsWow64Process counts as 32-bit.
bool OsIs64Bit() {
#ifdef _WIN64
  return true;
#else
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
}

namespace {

// The performance data helper, loaded by name (it may be missing).
struct PdhLibrary {
  using OpenQuery = PDH_STATUS(WINAPI*)(LPCWSTR, DWORD_PTR, PDH_HQUERY*);
  using AddCounter = PDH_STATUS(WINAPI*)(PDH_HQUERY, LPCWSTR, DWORD_PTR, PDH_HCOUNTER*);
  using CollectQueryData = PDH_STATUS(WINAPI*)(PDH_HQUERY);
  using GetFormattedCounterValue = PDH_STATUS(WINAPI*)(PDH_HCOUNTER, DWORD, LPDWORD, PPDH_FMT_COUNTERVALUE);
  using CloseQuery = PDH_STATUS(WINAPI*)(PDH_HQUERY);
  using GetRawCounterValue = PDH_STATUS(WINAPI*)(PDH_HCOUNTER, LPDWORD, PPDH_RAW_COUNTER);

  HMODULE module = nullptr;
  OpenQuery openQuery = nullptr;
  AddCounter addCounter = nullptr;
  CollectQueryData collect = nullptr;
  GetFormattedCounterValue formatted = nullptr;
  CloseQuery closeQuery = nullptr;
  GetRawCounterValue raw = nullptr;

  // Without pdh.dll every pointer stays null. Any entry point that cannot be found stays null too,
  // so Usable is false unless all six were found.
  PdhLibrary() {
    module = LoadLibraryW(L"pdh.dll");
    if (!module) return;
    openQuery = reinterpret_cast<OpenQuery>(reinterpret_cast<void*>(GetProcAddress(module, "PdhOpenQueryW")));
    addCounter = reinterpret_cast<AddCounter>(reinterpret_cast<void*>(GetProcAddress(module, "PdhAddCounterW")));
    collect = reinterpret_cast<CollectQueryData>(reinterpret_cast<void*>(GetProcAddress(module, "PdhCollectQueryData")));
    formatted = reinterpret_cast<GetFormattedCounterValue>(
        reinterpret_cast<void*>(GetProcAddress(module, "PdhGetFormattedCounterValue")));
    closeQuery = reinterpret_cast<CloseQuery>(reinterpret_cast<void*>(GetProcAddress(module, "PdhCloseQuery")));
    raw = reinterpret_cast<GetRawCounterValue>(
        reinterpret_cast<void*>(GetProcAddress(module, "PdhGetRawCounterValue")));
  }
  bool Usable() const { return openQuery && addCounter && collect && formatted && closeQuery && raw; }
};

// The library is loaded on the first call only, and every caller shares that one instance.
const PdhLibrary& Pdh() {
  static const PdhLibrary library;  // kept for the program's life
  return library;
}

// The two 32-bit halves are joined into one count of 100-ns units, so time samples can be
// subtracted.
uint64_t Ticks(const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

class WindowsProcessorLoad final : public ProcessorLoad {
 public:
  // If the query cannot be opened or the counter cannot be added, query_ stays null and the load
  // comes only from the system times.
  WindowsProcessorLoad() {
    const PdhLibrary& pdh = Pdh();
    if (pdh.Usable() && pdh.openQuery(nullptr, 0, &query_) == ERROR_SUCCESS) {
      if (pdh.addCounter(query_, L"\\Processor(_Total)\\% Processor Time", 0, &counter_) != ERROR_SUCCESS) {
        pdh.closeQuery(query_);
        query_ = nullptr;
      }
    }
  }
  ~WindowsProcessorLoad() override {
    if (query_) Pdh().closeQuery(query_);
  }

  // Both sources are sampled on each call. The result is true when either one produced a sample.
  bool Sample() override {
    bool any = false;
    if (query_ && Pdh().collect(query_) == ERROR_SUCCESS) {
      // A rate counter needs two collections before its formatted value means anything, so Percent
      // checks this count.
      ++counterSamples_;
      any = true;
      // The counter's raw data is the processor's accumulated busy time; a
      // system whose counter only ever holds zeros (Wine) gives no answer.
      PDH_RAW_COUNTER raw{};
      DWORD type = 0;
      if (Pdh().raw(counter_, &type, &raw) == ERROR_SUCCESS && raw.FirstValue != 0)
        counterAnswers_ = true;
    }
    FILETIME idle, kernel, user;
    if (GetSystemTimes(&idle, &kernel, &user)) {
      // Shifting the current sample to previous_ lets Percent work from the interval between the
      // two latest calls.
      previous_ = current_;
      current_ = Times{Ticks(idle), Ticks(kernel), Ticks(user)};
      ++timeSamples_;
      any = true;
    }
    return any;
  }

  // Returns a percentage, or -1 when neither source has enough samples. source_ records which
  // source answered last.
  double Percent() override {
    if (query_ && counterSamples_ >= 2) {
      PDH_FMT_COUNTERVALUE value{};
      DWORD type = 0;
      if (Pdh().formatted(counter_, PDH_FMT_DOUBLE, &type, &value) == ERROR_SUCCESS &&
          (value.CStatus == PDH_CSTATUS_VALID_DATA || value.CStatus == PDH_CSTATUS_NEW_DATA) && counterAnswers_) {
        source_ = "performance counter";
        return value.doubleValue;
      }
    }
    if (timeSamples_ < 2) return -1;
    // Kernel time includes idle time.
    const uint64_t idle = current_.idle - previous_.idle;
    // Busy time is total minus idle. Example: idle +600, kernel +800, user +200 gives a total of
    // 1000, so busy = 400, which is 40%. std::min keeps busy from going negative if idle exceeds
    // total.
    const uint64_t total = (current_.kernel - previous_.kernel) + (current_.user - previous_.user);
    // Two identical samples give no interval to divide by, so the result is -1.
    if (total == 0) return -1;
    source_ = "processor times";
    const double busy = 100.0 * static_cast<double>(total - std::min(idle, total)) / static_cast<double>(total);
    return busy;
  }

  const char* Source() const override { return source_; }

 private:
  struct Times {
    uint64_t idle = 0, kernel = 0, user = 0;
  };
  PDH_HQUERY query_ = nullptr;
  PDH_HCOUNTER counter_ = nullptr;
  int counterSamples_ = 0;
  bool counterAnswers_ = false;
  int timeSamples_ = 0;
  Times previous_, current_;
  const char* source_ = "none";
};

}  // namespace

// Each caller gets its own sampler with its own query and samples. Only the library is shared.
std::unique_ptr<ProcessorLoad> OpenProcessorLoad() { return std::make_unique<WindowsProcessorLoad>(); }

}  // namespace orba::platform
