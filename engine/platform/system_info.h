// What the system tells about itself: the Windows version (as the program's
// manifest lets it see it: every version up to Windows 10 and 11 is
// declared), whether the system is 64-bit, and the processor load.
#pragma once

#include <cstdint>
#include <memory>

namespace orba::platform {

struct OsVersion {
  uint32_t major = 0, minor = 0, build = 0, platformId = 0;
  bool workstation = true;  // not a server or domain controller
};
// The running system's version; zeros where it cannot be read (POSIX).
OsVersion ReadOsVersion();
// Whether the system runs 64-bit programs (a 64-bit program always; a
// 32-bit one on a 64-bit system).
bool OsIs64Bit();

// Processor load of the whole machine in percent, measured between two
// samples. The system's performance counter "\Processor(_Total)\% Processor
// Time" where it answers; where it is missing or its samples are not valid,
// the processor times the system keeps (idle, kernel, user).
class ProcessorLoad {
 public:
  virtual ~ProcessorLoad() = default;
  // Takes a sample; false when no source works.
  virtual bool Sample() = 0;
  // The load between the last two samples (0 .. 100), or a negative value
  // when there are not two valid samples yet.
  virtual double Percent() = 0;
  // Which source answered ("performance counter" or "processor times").
  virtual const char* Source() const = 0;
};
std::unique_ptr<ProcessorLoad> OpenProcessorLoad();

}  // namespace orba::platform
