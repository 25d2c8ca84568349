// READINI, WRITEINI and DELETEINI: settings files in INI layout.
#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/files/files.h"
#include "engine/common/ini_file.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/data/number_text.h"

namespace orba::builtins {
namespace {

using lang::Value;

// The file argument when given, else the main script's file name (without
// its folder) with the extension ".INI".
std::u16string SettingsFileOf(BuiltinCall& call, int fileArg) {
  if (call.args.Given(fileArg) && !call.args.Text(static_cast<size_t>(fileArg)).empty())
    return call.args.Text(static_cast<size_t>(fileArg));
  const auto& files = call.engine.CompiledProgram().files;
  std::u16string name = files.empty() ? std::u16string() : files[0].path;
  const size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.erase(dot);
  return name + u".INI";
}

void ReadIni(BuiltinCall& call) {
  std::u16string value = IniReadValue(call.args.Text(0), call.args.Text(1), SettingsFileOf(call, 2));
  // A number comes back as a byte text, as INPUT gives it.
  if (lang::IsNumericText(value, true, false)) call.result = Value::AnsiString(std::move(value));
  else call.result = Value::String(std::move(value));
}

void WriteIni(BuiltinCall& call) {
  IniWriteValue(call.args.Text(0), call.args.Text(1), call.args.Text(2), SettingsFileOf(call, 3));
}

void DeleteIni(BuiltinCall& call) {
  IniDeleteValue(call.args.Text(0), call.args.Text(1), SettingsFileOf(call, 2));
}

}  // namespace

void RegisterIniFunctions(BuiltinRegistry& registry) {
  registry.Register(BuiltinCode(u"READINI"), ReadIni);
  registry.Register(BuiltinCode(u"WRITEINI"), WriteIni);
  registry.Register(BuiltinCode(u"DELETEINI"), DeleteIni);
}

}  // namespace orba::builtins
