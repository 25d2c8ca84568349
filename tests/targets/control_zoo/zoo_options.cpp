/*
 * Reads the command line into Options, skipping the program name. Each argument is matched
 * case-insensitively against the switches. The first argument that matches none becomes the log
 * path, later unmatched ones are ignored, and a repeated switch keeps its last value.
 */
#include "zoo_options.h"

#include <cwchar>
#include <string_view>

namespace zoo {
namespace {

// Case-insensitive prefix match; the rest of arg, possibly empty, becomes value.
bool TakeValue(std::wstring_view arg, std::wstring_view name, std::wstring& value) {
  if (arg.size() < name.size() || _wcsnicmp(arg.data(), name.data(), name.size()) != 0) return false;
  value.assign(arg.substr(name.size()));
  return true;
}

// Text that is not a number gives 0.
int ToInt(const std::wstring& text) { return static_cast<int>(wcstol(text.c_str(), nullptr, 10)); }

}  // namespace

Options ParseOptions(int argc, wchar_t** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::wstring_view arg = argv[i];
    std::wstring value;
    if (TakeValue(arg, L"/delay=", value)) o.delayMs = ToInt(value);
    else if (TakeValue(arg, L"/showdelay=", value)) o.showDelayMs = ToInt(value);
    else if (TakeValue(arg, L"/exitafter=", value)) o.exitAfterMs = ToInt(value);
    else if (TakeValue(arg, L"/exitcode=", value)) o.exitCode = ToInt(value);
    else if (TakeValue(arg, L"/title=", value)) {
      o.mainTitle = value;
      o.secondTitle = value + L" - Second";
      o.childTitle = value + L" - Child";
    } else if (_wcsicmp(argv[i], L"/hidden") == 0) o.hidden = true;
    else if (_wcsicmp(argv[i], L"/nosecond") == 0) o.second = false;
    else if (o.logPath.empty()) o.logPath = argv[i];
  }
  return o;
}

}  // namespace zoo
