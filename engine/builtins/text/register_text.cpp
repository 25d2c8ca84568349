/*
 * Gathers the text built-ins into the registry by calling each group's register function in turn.
 * It also supplies two shared helpers: the source text of an argument, and a count as a script
 * value.
 */
#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/text/text_functions.h"

namespace orba::builtins {

void RegisterTextFunctions(BuiltinRegistry& registry) {
  text::RegisterBasicTextFunctions(registry);
  text::RegisterSearchTextFunctions(registry);
  text::RegisterLengthFunction(registry);
  text::RegisterByteTextFunctions(registry);
  text::RegisterEncodeFunctions(registry);
}

namespace text {

std::u16string_view SourceText(const BuiltinCall& call, int i) {
  // An index outside the call site's argument list gives an empty view instead of reading past the
  // list.
  if (i < 0 || static_cast<size_t>(i) >= call.site.arguments.size()) return {};
  return call.site.arguments[static_cast<size_t>(i)].text;
}

lang::Value CountValue(int64_t count) {
  // A count in the 32-bit range becomes an Int32 value; a larger one, such as 3000000000, becomes
  // a double Number.
  if (count >= INT32_MIN && count <= INT32_MAX) return lang::Value::Int32(static_cast<int32_t>(count));
  return lang::Value::Number(static_cast<double>(count));
}

}  // namespace text

}  // namespace orba::builtins
