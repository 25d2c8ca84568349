// No sensor platform here.
#include "engine/platform/sensors.h"

namespace orba::platform {

SensorReading ReadSensor(int) { return SensorReading{}; }

}  // namespace orba::platform
