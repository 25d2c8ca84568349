/*
 * Lists the monitors afresh on every call and maps the system's enumeration order to script
 * numbers, with the primary monitor as 0. Every query rebuilds the list, so numbers follow the
 * current display setup rather than any cached state. The mapping pair turns a list index into a
 * number and back.
 */
#include "engine/automation/monitors.h"

#include <windows.h>

#include <vector>

namespace orba::automation {
namespace {

struct MonitorList {
  std::vector<HMONITOR> monitors;
  // Stays 0 when no monitor is flagged primary.
  int primary = 0;
};

// The EnumDisplayMonitors callback gets the list through its LPARAM; returning TRUE keeps the
// enumeration going.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  reinterpret_cast<MonitorList*>(list)->monitors.push_back(monitor);
  return TRUE;
}

MonitorList Monitors() {
  MonitorList list;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&list));
  for (size_t i = 0; i < list.monitors.size(); ++i) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(list.monitors[i], &info) && (info.dwFlags & MONITORINFOF_PRIMARY)) {
      list.primary = static_cast<int>(i);
      break;
    }
  }
  return list;
}

// The description of the display device the monitor belongs to.
std::u16string DeviceDescription(HMONITOR monitor) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return {};
  DISPLAY_DEVICEW device{};
  device.cb = sizeof device;
  if (!EnumDisplayDevicesW(info.szDevice, 0, &device, 0)) return {};
  const wchar_t* text = device.DeviceString;
  size_t n = 0;
  while (n < 128 && text[n]) ++n;
  return std::u16string(text, text + n);
}

}  // namespace

// Example with the primary at index 2: indices 0, 1, 2 and 3 become numbers 1, 2, 0 and 3.
int MonitorNumberOfIndex(int index, int primaryIndex) {
  if (index == primaryIndex) return 0;
  return index < primaryIndex ? index + 1 : index;
}

// The inverse, again with the primary at index 2: numbers 0, 1, 2 and 3 become indices 2, 0, 1 and
// 3.
int MonitorIndexOfNumber(int number, int primaryIndex) {
  if (number == 0) return primaryIndex;
  return number > primaryIndex ? number : number - 1;
}

int64_t MonitorCount() { return static_cast<int64_t>(Monitors().monitors.size()); }

ItemValue MonitorItemValue(int64_t number, int64_t item) {
  MonitorList list = Monitors();
  // Numbers run from 0 to the monitor count minus 1, so the number is checked against the list
  // size before it is mapped.
  if (number < 0 || number >= static_cast<int64_t>(list.monitors.size())) return ItemValue::Bool(false);
  int index = MonitorIndexOfNumber(static_cast<int>(number), list.primary);
  if (index < 0 || index >= static_cast<int>(list.monitors.size())) return ItemValue::Bool(false);
  HMONITOR monitor = list.monitors[static_cast<size_t>(index)];
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return ItemValue::Bool(false);
  // rcMonitor is the whole monitor area in desktop coordinates, taskbar included, not the work
  // area.
  const RECT& r = info.rcMonitor;
  switch (item) {
    case MON_X: return ItemValue::Number(r.left);
    case MON_Y: return ItemValue::Number(r.top);
    case MON_WIDTH: return ItemValue::Number(r.right - r.left);
    case MON_HEIGHT: return ItemValue::Number(r.bottom - r.top);
    case MON_PRIMARY: return ItemValue::Bool((info.dwFlags & MONITORINFOF_PRIMARY) != 0);
    case MON_NAME: return ItemValue::Text(DeviceDescription(monitor));
    default: return ItemValue::Bool(false);
  }
}

int64_t MonitorNumberOfWindow(WindowHandle window) {
  HMONITOR nearest = MonitorFromWindow(reinterpret_cast<HWND>(window), MONITOR_DEFAULTTONEAREST);
  MonitorList list = Monitors();
  for (size_t i = 0; i < list.monitors.size(); ++i)
    if (list.monitors[i] == nearest) return MonitorNumberOfIndex(static_cast<int>(i), list.primary);
  // A window whose nearest monitor is not in the list is reported on monitor 0.
  return 0;
}

}  // namespace orba::automation
