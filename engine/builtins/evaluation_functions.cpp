// EVAL, VARTYPE and SET8087CW.
#include <optional>
#include <vector>

#include "engine/builtins/builtin_errors.h"
#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/general_functions.h"
#include "engine/common/message_language.h"
#include "engine/common/paths.h"
#include "engine/common/string_helpers.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/run/expression_eval.h"
#include "engine/lang/load/script_loader.h"
#include "engine/lang/compile/text_scan.h"
#include "engine/lang/data/variable_store.h"
#include "engine/platform/platform.h"

namespace orba::builtins {
namespace {

// ---- EVAL ------------------------------------------------------------------------

// "F(1).X" becomes "F[1].X": a call followed by a member is read as an
// indexed form. Only pairs of parentheses outside string literals count.
std::u16string CallMembersToIndexes(std::u16string text) {
  std::vector<size_t> open;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"') quoted = !quoted;
    if (quoted) continue;
    if (c == u'(') {
      open.push_back(i);
    } else if (c == u')' && !open.empty()) {
      const size_t partner = open.back();
      open.pop_back();
      if (i + 1 < text.size() && text[i + 1] == u'.') {
        text[partner] = u'[';
        text[i] = u']';
      }
    }
  }
  return text;
}

bool FirstWordIs(std::u16string_view text, std::u16string_view word) {
  return text.size() > word.size() && text.substr(0, word.size()) == word && IsBlank(text[word.size()]);
}

std::u16string AsciiUpper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return out;
}

std::u16string WithSystemSeparators(std::u16string path) {
  const char16_t separator = platform::PathSeparator();
  for (char16_t& c : path)
    if (c == u'\\' || c == u'/') c = separator;
  return path;
}

// "CALL <file>": the file is named as in a CALL statement of the main
// script (relative to its folder, ".OBX" added when missing) and must be
// one the program includes; its procedure runs.
void CallFile(BuiltinCall& call, std::u16string file) {
  if (file.find(u'"') != std::u16string::npos) {
    lang::EvalOutcome outcome = lang::EvaluateExpression(file, call.context);
    if (outcome.failed) {
      call.failed = true;
      return;
    }
    file = lang::ValueToText(outcome.value);
  }
  const auto& files = call.engine.CompiledProgram().files;
  const std::u16string mainPath =
      files.empty() ? std::u16string() : WithSystemSeparators(ResolvePath(files.front().path));
  const size_t mainSeparator = mainPath.find_last_of(u"\\/");
  const std::u16string folder =
      mainSeparator == std::u16string::npos ? std::u16string() : mainPath.substr(0, mainSeparator);
  const std::u16string path = WithSystemSeparators(ResolveIncludePath(file, folder));
  // The key under which the loader included the file: its folder and its
  // name up to an argument list, in ASCII upper case.
  const size_t separator = path.find_last_of(u"\\/");
  const size_t nameStart = separator == std::u16string::npos ? 0 : separator + 1;
  const size_t nameEnd = path.find_first_of(u"(,;", nameStart);
  const std::u16string key = AsciiUpper(TrimBlanksView(std::u16string_view(path).substr(0, nameEnd)));
  const bool isMain = !mainPath.empty() && key == AsciiUpper(mainPath);
  if (!call.engine.CallIncludedFile(isMain ? std::u16string(u"__MAIN__") : lang::IncludeName(key), call.context))
    call.Error(Msg(u"CALL: " + key + u" はスクリプトに含まれていません", u"CALL: the script does not include " + key));
}

// The checks pass refuses assignments to constants and reserved words
// before a run; an assignment made by EVAL is checked here instead. Names
// the script already uses as variables or hash tables are always fine.
std::u16string RefusedTarget(std::u16string_view target, BuiltinCall& call) {
  const std::u16string name(TrimBlanksView(target.substr(0, target.find(u'['))));
  lang::THensuFmt& frame = call.context.frame;
  lang::VariableStore& store = call.context.store;
  using Table = lang::VariableStore::GlobalTable;
  if (name.empty() || frame.FindVariable(name) >= 0 || frame.FindHashTable(name) >= 0 ||
      store.ModuleQualified(name, frame, Table::Variables) >= 0 ||
      store.ModuleQualified(name, frame, Table::HashTables) >= 0)
    return {};
  if (store.ModuleQualified(name, frame, Table::Constants) >= 0 ||
      store.ModuleQualified(name, frame, Table::Textblocks) >= 0)
    return Msg(u"定数には値を代入できません", u"Constant can not be assigned a value");
  return store.IsReservedWord(name, call.context.hooks);
}

void Eval(BuiltinCall& call) {
  const std::u16string text = PrepareEvalText(call.args.Text(0));
  lang::EvalContext& context = call.context;
  if (FirstWordIs(text, u"THREAD")) {
    call.Error(Msg(u"THREAD はまだ使えません", u"THREAD is not available yet"));
    return;
  }
  if (FirstWordIs(text, u"CALL")) {
    CallFile(call, TrimBlanks(std::u16string_view(text).substr(5)));
    return;
  }
  const size_t assign = lang::FindOutside(text, u":=", lang::kOutsideQuotes);
  if (assign != std::u16string::npos) {
    const std::u16string target = TrimBlanks(std::u16string_view(text).substr(0, assign));
    const std::u16string source = TrimBlanks(std::u16string_view(text).substr(assign + 2));
    if (const std::u16string refused = RefusedTarget(target, call); !refused.empty()) {
      call.Error(refused);
      return;
    }
    if (!lang::ExecuteAssignment(lang::CompileAssignment(target, source), context)) call.failed = true;
    return;
  }
  lang::EvalOutcome outcome = lang::EvaluateExpression(text, context);
  if (outcome.failed) {
    call.failed = true;
    return;
  }
  call.result = std::move(outcome.value);
}

// ---- VARTYPE -------------------------------------------------------------------------

std::u16string KindName(uint16_t type) {
  static const char16_t* const kNames[] = {
      u"Empty", u"Null", u"Smallint", u"Integer", u"Single", u"Double", u"Currency", u"Date", u"OleStr",
      u"Dispatch", u"Error", u"Boolean", u"Variant", u"Unknown", u"Decimal", u"$000F", u"ShortInt", u"Byte",
      u"Word", u"LongWord", u"Int64", u"UInt64"};
  std::u16string prefix;
  if (type & lang::vt::kArray) {
    prefix = u"Array ";
    type = static_cast<uint16_t>(type & ~lang::vt::kArray);
  }
  if (type < std::size(kNames)) return prefix + kNames[type];
  if (type == lang::vt::kAnsiString) return prefix + u"String";
  if (type == lang::vt::kUString) return prefix + u"UnicodeString";
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string hex = u"$";
  for (int shift = 12; shift >= 0; shift -= 4) hex.push_back(kHex[(type >> shift) & 0xF]);
  return prefix + hex;
}

void VarType(BuiltinCall& call) {
  const lang::Value& value = call.args.ValueAt(0);
  if (!call.args.Given(1)) {
    call.result = lang::Value::Int16(static_cast<int16_t>(value.Type()));
    return;
  }
  const int64_t kind = call.args.Integer(1);
  if (kind < 0 || kind > 65535) throw BuiltinException(kRangeCheckError);
  // VAR_DISPATCH turns an object back from its address text only for an
  // object the script still holds as such; an address alone is refused.
  const std::optional<lang::Value> converted = lang::ConvertToType(value, static_cast<uint16_t>(kind));
  if (!converted) {
    throw BuiltinException(u"Could not convert variant of type (" + KindName(value.Type()) + u") into type (" +
                           KindName(static_cast<uint16_t>(kind)) + u")");
  }
  call.result = *converted;
}

// ---- SET8087CW ---------------------------------------------------------------------------

void Set8087Cw(BuiltinCall& call, FloatControl& control) {
  const int64_t word = call.args.Integer(0);
  if (word < 0 || word >= 65536) throw BuiltinException(kRangeCheckError);
  control.Set(static_cast<uint16_t>(word));
}

}  // namespace

std::u16string PrepareEvalText(std::u16string_view source) {
  std::u16string text = CallMembersToIndexes(std::u16string(TrimBlanksView(source)));
  // A text wholly in double quotes is one literal; its inner quotes are
  // characters of the string.
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') {
    const std::u16string_view inner = std::u16string_view(text).substr(1, text.size() - 2);
    if (inner.find(u'"') != std::u16string_view::npos)
      text = u"\"" + ReplaceAll(inner, u"\"", u"<#_DBL>") + u"\"";
  }
  return UpperOutsideQuotes(text, true);
}

void RegisterEvaluationFunctions(BuiltinRegistry& registry) {
  registry.Register(BuiltinCode(u"EVAL"), Eval);
  registry.Register(BuiltinCode(u"VARTYPE"), VarType);
  FloatControl& control = registry.FloatControlWord();
  registry.Register(BuiltinCode(u"SET8087CW"), [&control](BuiltinCall& call) { Set8087Cw(call, control); });
}

}  // namespace orba::builtins
