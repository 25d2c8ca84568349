// The system's sensors, read by SENSOR's item numbers: the first sensor of
// the item's category is asked for the item's property.
#pragma once

#include <cstdint>
#include <string>

namespace orba::platform {

struct SensorReading {
  enum class Kind { kNone, kBoolean, kNumber, kUnsigned64, kText };
  Kind kind = Kind::kNone;  // kNone: no sensor manager, no sensor, or no such property
  bool boolean = false;
  double number = 0;
  uint64_t unsigned64 = 0;
  std::u16string text;
};

// POSIX: always kNone.
SensorReading ReadSensor(int item);

}  // namespace orba::platform
