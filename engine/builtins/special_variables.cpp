/*
 * Resolves the names whose values the engine supplies. LookupNumericSpecial covers the constants
 * and the live mouse and screen numbers. LookupTextSpecial covers the marker texts, the folders
 * and the script's name. Both compare names without regard to letter case, test a prefix before
 * the full names, and read system values anew on each call.
 */
#include "engine/builtins/special_variables.h"

#include <optional>

#include "engine/builtins/constants.h"
#include "engine/common/paths.h"
#include "engine/common/string_helpers.h"
#include "engine/lang/run/engine.h"
#include "engine/platform/platform.h"
#include "engine/platform/screen.h"

namespace orba::builtins {
namespace {

// Either separator counts: for dir\sub/name the result is name, and a path with neither separator
// is returned whole.
std::u16string_view AfterLastSeparator(std::u16string_view path) {
  const size_t separator = path.find_last_of(u"\\/");
  return separator == std::u16string_view::npos ? path : path.substr(separator + 1);
}

// For dir\sub/name the result is dir\sub; a path without a separator gives an empty view.
std::u16string_view FolderOf(std::u16string_view path) {
  const size_t separator = path.find_last_of(u"\\/");
  return separator == std::u16string_view::npos ? std::u16string_view() : path.substr(0, separator);
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

struct Marker {
  std::u16string_view name;
  std::u16string_view text;
};
// Texts that stand for windows and menus the window functions resolve
// themselves (GETID, GETCTLHND); they are no window titles.
constexpr Marker kMarkers[] = {
    {u"GET_ACTIVE_WIN", u"__GET_ACTIVE_WIN__"},
    {u"GET_FROMPOINT_WIN", u"__GET_FROMPOINT_WIN__"},
    {u"GET_FROMPOINT_OBJ", u"__GET_FROMPOINT_OBJ__"},
    {u"GET_LOGPRINT_WIN", u"__GET_LOGPRINT_WIN__"},
    {u"GET_STOPFORM_WIN", u"__GET_STOPFORM_WIN__"},
    {u"GET_THISORBA_WIN", u"__GET_THISORBA_WIN__"},
    {u"GET_FUKIDASI_WIN", u"__GET_FUKIDASI_WIN__"},
    {u"GET_BALLOON_WIN", u"__GET_FUKIDASI_WIN__"},
    {u"GET_FORM_WIN", u"__GET_FORM_WIN__"},
    {u"GET_FORM_WIN2", u"__GET_FORM_WIN2__"},
    {u"GET_SCHEDULE_WIN", u"__GET_SCHEDULE_WIN__"},
    {u"GET_MENU_HND", u"__GET_MENU_HND__"},
    {u"GET_SYSMENU_HND", u"__GET_SYSMENU_HND__"},
};

std::u16string Limited(std::u16string folder) {
  // The Windows calls behind these fill a buffer of 1024 characters.
  if (folder.size() > 1024) folder.resize(1024);
  return folder;
}

}  // namespace

double LookupNumericSpecial(std::u16string_view name) {
  // Constants are checked first, so a constant with the same name hides a G_ name.
  if (const std::optional<double> constant = FindConstant(name)) return *constant;
  if (name.size() < 3 || !StartsWith(name, u"G_")) return lang::kNotNumericName;
  if (StartsWith(name, u"G_MOUSE_")) {
    // The axis is what follows the eight characters of G_MOUSE_ and must be the single letter X or
    // Y, in either case; G_MOUSE_XY is not a numeric name.
    const std::u16string_view axis = name.substr(8);
    if (axis.size() != 1 || (UpperChar(axis[0]) != u'X' && UpperChar(axis[0]) != u'Y'))
      return lang::kNotNumericName;
    int x = 0, y = 0;
    platform::CursorPosition(x, y);
    return UpperChar(axis[0]) == u'X' ? x : y;
  }
  if (StartsWith(name, u"G_SCREEN_")) {
    // After the nine characters of G_SCREEN_, C gives the colour depth, while W and H come from
    // the virtual screen size.
    const std::u16string_view item = name.substr(9);
    if (item.size() != 1) return lang::kNotNumericName;
    const char16_t c = UpperChar(item[0]);
    if (c == u'C') return platform::ScreenColorDepth();
    if (c != u'W' && c != u'H') return lang::kNotNumericName;
    int width = 0, height = 0;
    platform::VirtualScreenSize(width, height);
    return c == u'W' ? width : height;
  }
  return lang::kNotNumericName;
}

std::u16string LookupTextSpecial(std::u16string_view name, const lang::TUScript* engine) {
  if (EqualsIgnoreCase(name, u"EMPTYPARAM")) return u"__EMPTYPARAM__";
  // EMPTYPARAM is checked before the prefix test because it has no GET_ prefix.
  if (!StartsWith(name, u"GET_")) return {};
  for (const Marker& marker : kMarkers)
    if (EqualsIgnoreCase(name, marker.name)) return std::u16string(marker.text);
  if (EqualsIgnoreCase(name, u"GET_WIN_DIR")) return Limited(platform::WindowsFolder());
  if (EqualsIgnoreCase(name, u"GET_SYS_DIR")) return Limited(platform::SystemFolder());
  if (EqualsIgnoreCase(name, u"GET_CUR_DIR")) return CurrentDirectory();
  // The folder of the running program: its path up to the last separator, or empty when the path
  // has none.
  if (EqualsIgnoreCase(name, u"GET_ORBA_DIR")) return std::u16string(FolderOf(platform::ProgramPath()));
  if (EqualsIgnoreCase(name, u"GET_APPDATA_DIR")) return SettingsFolder(false);
  if (EqualsIgnoreCase(name, u"GET_ORBA_NAME")) {
    // With no engine or no compiled file the name is empty; otherwise it is the first file's name
    // without its folder.
    if (!engine || engine->CompiledProgram().files.empty()) return {};
    return std::u16string(AfterLastSeparator(engine->CompiledProgram().files.front().path));
  }
  return {};
}

}  // namespace orba::builtins
