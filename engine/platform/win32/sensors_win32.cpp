/*
 * Reads one value from the Windows Sensor API for a numbered item. kItems maps each item number to
 * a sensor category and a data property. ReadSensor looks the number up, initialises COM for the
 * call, takes the first sensor of that category, fetches its data report and passes the property
 * value to FromPropVariant, which turns it into a SensorReading. Every COM interface is held in a
 * Releaser scoped so that it is released before COM is uninitialised. Unknown items, missing
 * sensors and any failed step all give a default SensorReading.
 */
#include <windows.h>
#include <objbase.h>
#include <propvarutil.h>
// The sensor category and property identifiers are defined in this file.
#include <initguid.h>
#include <sensors.h>
#include <sensorsapi.h>

#include "engine/platform/sensors.h"

namespace orba::platform {
namespace {

// item is the number callers pass to ReadSensor; category chooses which sensors to ask, and
// property which value to read from their data report.
struct Item {
  int item;
  const GUID* category;
  const PROPERTYKEY* property;
};

// SENSOR's items: category and property (the scanner's bar code has no
// published property and reads as no value).
const Item kItems[] = {
    {1, &SENSOR_CATEGORY_BIOMETRIC, &SENSOR_DATA_TYPE_HUMAN_PRESENCE},
    {2, &SENSOR_CATEGORY_BIOMETRIC, &SENSOR_DATA_TYPE_HUMAN_PROXIMITY_METERS},
    {5, &SENSOR_CATEGORY_ELECTRICAL, &SENSOR_DATA_TYPE_CAPACITANCE_FARAD},
    {6, &SENSOR_CATEGORY_ELECTRICAL, &SENSOR_DATA_TYPE_RESISTANCE_OHMS},
    {7, &SENSOR_CATEGORY_ELECTRICAL, &SENSOR_DATA_TYPE_INDUCTANCE_HENRY},
    {8, &SENSOR_CATEGORY_ELECTRICAL, &SENSOR_DATA_TYPE_CURRENT_AMPS},
    {9, &SENSOR_CATEGORY_ELECTRICAL, &SENSOR_DATA_TYPE_VOLTAGE_VOLTS},
    {10, &SENSOR_CATEGORY_ELECTRICAL, &SENSOR_DATA_TYPE_ELECTRICAL_POWER_WATTS},
    {15, &SENSOR_CATEGORY_ENVIRONMENTAL, &SENSOR_DATA_TYPE_TEMPERATURE_CELSIUS},
    {16, &SENSOR_CATEGORY_ENVIRONMENTAL, &SENSOR_DATA_TYPE_ATMOSPHERIC_PRESSURE_BAR},
    {17, &SENSOR_CATEGORY_ENVIRONMENTAL, &SENSOR_DATA_TYPE_RELATIVE_HUMIDITY_PERCENT},
    {18, &SENSOR_CATEGORY_ENVIRONMENTAL, &SENSOR_DATA_TYPE_WIND_DIRECTION_DEGREES_ANTICLOCKWISE},
    {19, &SENSOR_CATEGORY_ENVIRONMENTAL, &SENSOR_DATA_TYPE_WIND_SPEED_METERS_PER_SECOND},
    {20, &SENSOR_CATEGORY_LIGHT, &SENSOR_DATA_TYPE_LIGHT_LEVEL_LUX},
    {21, &SENSOR_CATEGORY_LIGHT, &SENSOR_DATA_TYPE_LIGHT_TEMPERATURE_KELVIN},
    {22, &SENSOR_CATEGORY_LIGHT, &SENSOR_DATA_TYPE_LIGHT_CHROMACITY},
    {25, &SENSOR_CATEGORY_MECHANICAL, &SENSOR_DATA_TYPE_FORCE_NEWTONS},
    {26, &SENSOR_CATEGORY_MECHANICAL, &SENSOR_DATA_TYPE_ABSOLUTE_PRESSURE_PASCAL},
    {27, &SENSOR_CATEGORY_MECHANICAL, &SENSOR_DATA_TYPE_GAUGE_PRESSURE_PASCAL},
    {28, &SENSOR_CATEGORY_MECHANICAL, &SENSOR_DATA_TYPE_WEIGHT_KILOGRAMS},
    {30, &SENSOR_CATEGORY_MOTION, &SENSOR_DATA_TYPE_ACCELERATION_X_G},
    {31, &SENSOR_CATEGORY_MOTION, &SENSOR_DATA_TYPE_ACCELERATION_Y_G},
    {32, &SENSOR_CATEGORY_MOTION, &SENSOR_DATA_TYPE_ACCELERATION_Z_G},
    {33, &SENSOR_CATEGORY_MOTION, &SENSOR_DATA_TYPE_ANGULAR_ACCELERATION_X_DEGREES_PER_SECOND_SQUARED},
    {34, &SENSOR_CATEGORY_MOTION, &SENSOR_DATA_TYPE_ANGULAR_ACCELERATION_Y_DEGREES_PER_SECOND_SQUARED},
    {35, &SENSOR_CATEGORY_MOTION, &SENSOR_DATA_TYPE_ANGULAR_ACCELERATION_Z_DEGREES_PER_SECOND_SQUARED},
    {36, &SENSOR_CATEGORY_MOTION, &SENSOR_DATA_TYPE_SPEED_METERS_PER_SECOND},
    {40, &SENSOR_CATEGORY_SCANNER, &SENSOR_DATA_TYPE_RFID_TAG_40_BIT},
    {45, &SENSOR_CATEGORY_ORIENTATION, &SENSOR_DATA_TYPE_TILT_X_DEGREES},
    {46, &SENSOR_CATEGORY_ORIENTATION, &SENSOR_DATA_TYPE_TILT_Y_DEGREES},
    {47, &SENSOR_CATEGORY_ORIENTATION, &SENSOR_DATA_TYPE_TILT_Z_DEGREES},
    {48, &SENSOR_CATEGORY_ORIENTATION, &SENSOR_DATA_TYPE_DISTANCE_X_METERS},
    {49, &SENSOR_CATEGORY_ORIENTATION, &SENSOR_DATA_TYPE_DISTANCE_Y_METERS},
    {50, &SENSOR_CATEGORY_ORIENTATION, &SENSOR_DATA_TYPE_DISTANCE_Z_METERS},
    {51, &SENSOR_CATEGORY_ORIENTATION, &SENSOR_DATA_TYPE_MAGNETIC_HEADING_MAGNETIC_NORTH_DEGREES},
    {52, &SENSOR_CATEGORY_ORIENTATION, &SENSOR_DATA_TYPE_MAGNETIC_HEADING_TRUE_NORTH_DEGREES},
    {53, &SENSOR_CATEGORY_ORIENTATION, &SENSOR_DATA_TYPE_MAGNETIC_HEADING_COMPENSATED_MAGNETIC_NORTH_DEGREES},
    {54, &SENSOR_CATEGORY_ORIENTATION, &SENSOR_DATA_TYPE_MAGNETIC_HEADING_COMPENSATED_TRUE_NORTH_DEGREES},
    {60, &SENSOR_CATEGORY_LOCATION, &SENSOR_DATA_TYPE_ALTITUDE_SEALEVEL_METERS},
    {61, &SENSOR_CATEGORY_LOCATION, &SENSOR_DATA_TYPE_LATITUDE_DEGREES},
    {62, &SENSOR_CATEGORY_LOCATION, &SENSOR_DATA_TYPE_LONGITUDE_DEGREES},
    {63, &SENSOR_CATEGORY_LOCATION, &SENSOR_DATA_TYPE_SPEED_KNOTS},
    {64, &SENSOR_CATEGORY_LOCATION, &SENSOR_DATA_TYPE_ADDRESS1},
    {65, &SENSOR_CATEGORY_LOCATION, &SENSOR_DATA_TYPE_ADDRESS2},
    {66, &SENSOR_CATEGORY_LOCATION, &SENSOR_DATA_TYPE_CITY},
    {67, &SENSOR_CATEGORY_LOCATION, &SENSOR_DATA_TYPE_COUNTRY_REGION},
};

// Releases a COM interface pointer at the end of its scope; a null pointer, as left by a failed
// call, is skipped.
template <typename T>
struct Releaser {
  T* p = nullptr;
  ~Releaser() {
    if (p) p->Release();
  }
};

// Maps the PROPVARIANT type to a reading kind: VT_BOOL becomes boolean, VT_UI8 an unsigned 64-bit
// value, VT_LPWSTR text, and the float and smaller integer types a double. VT_I8 is also turned
// into a double, so values beyond 2^53 lose precision. Any other type leaves the reading
// default-constructed.
SensorReading FromPropVariant(const PROPVARIANT& value) {
  SensorReading reading;
  switch (value.vt) {
    case VT_BOOL:
      reading.kind = SensorReading::Kind::kBoolean;
      reading.boolean = value.boolVal != VARIANT_FALSE;
      break;
    case VT_UI8:
      reading.kind = SensorReading::Kind::kUnsigned64;
      reading.unsigned64 = value.uhVal.QuadPart;
      break;
    case VT_LPWSTR:
      reading.kind = SensorReading::Kind::kText;
      // A null string pointer leaves the text as it was constructed.
      if (value.pwszVal) reading.text = reinterpret_cast<const char16_t*>(value.pwszVal);
      break;
    case VT_R4: reading.kind = SensorReading::Kind::kNumber; reading.number = value.fltVal; break;
    case VT_R8: reading.kind = SensorReading::Kind::kNumber; reading.number = value.dblVal; break;
    case VT_I4: reading.kind = SensorReading::Kind::kNumber; reading.number = value.lVal; break;
    case VT_UI4: reading.kind = SensorReading::Kind::kNumber; reading.number = value.ulVal; break;
    case VT_I8: reading.kind = SensorReading::Kind::kNumber; reading.number = static_cast<double>(value.hVal.QuadPart); break;
    default: break;
  }
  return reading;
}

}  // namespace

SensorReading ReadSensor(int item) {
  const Item* found = nullptr;
  // Item numbers are not contiguous, so the table is scanned; each number appears once in it, so
  // at most one entry matches.
  for (const Item& i : kItems)
    if (i.item == item) found = &i;
  if (!found) return {};
  // COM must be initialised on this thread before CoCreateInstance; the result decides below
  // whether to uninitialise.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  SensorReading reading;
  {
    Releaser<ISensorManager> manager;
    Releaser<ISensorCollection> sensors;
    Releaser<ISensor> sensor;
    Releaser<ISensorDataReport> report;
    ULONG count = 0;
    PROPVARIANT value;
    // Initialised as empty so that PropVariantClear is valid even when no step fills it.
    PropVariantInit(&value);
    // Each step runs only if the previous one succeeded. Only the first sensor of the category is
    // read, and a category with no sensors gives a count of 0 and stops here.
    if (SUCCEEDED(CoCreateInstance(CLSID_SensorManager, nullptr, CLSCTX_INPROC_SERVER, IID_ISensorManager,
                                   reinterpret_cast<void**>(&manager.p))) &&
        SUCCEEDED(manager.p->GetSensorsByCategory(*found->category, &sensors.p)) &&
        SUCCEEDED(sensors.p->GetCount(&count)) && count > 0 && SUCCEEDED(sensors.p->GetAt(0, &sensor.p)) &&
        SUCCEEDED(sensor.p->GetData(&report.p)) &&
        SUCCEEDED(report.p->GetSensorValue(*found->property, &value))) {
      reading = FromPropVariant(value);
    }
    PropVariantClear(&value);
  }
  // S_OK and S_FALSE both count as success and each needs a matching CoUninitialize. When the
  // thread was already in another apartment mode, the call failed and nothing is undone.
  if (SUCCEEDED(init)) CoUninitialize();
  return reading;
}

}  // namespace orba::platform
