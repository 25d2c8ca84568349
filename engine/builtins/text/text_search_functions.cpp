// POS, REPLACE / CHGMOJ, BETWEENSTR and TOKEN.
#include "engine/builtins/builtin_registry.h"
#include "engine/builtins/text/text_functions.h"
#include "engine/builtins/text/text_search.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/data/variable_store.h"

namespace orba::builtins::text {

namespace {

using lang::Value;

// POS(searched-for, text [, n]).
void Pos(BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  call.result = CountValue(FindOccurrence(args.Text(0), args.Text(1), IntegerArgument(args, 2), SearchFolding(call)));
}

// REPLACE / CHGMOJ(text, old, new).
void Replace(BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  call.result = Value::String(ReplaceOccurrences(args.Text(0), args.Text(1), args.Text(2), SearchFolding(call)));
}

// BETWEENSTR(text [, from [, to [, n [, nested]]]]): EMPTY when not found.
void BetweenStr(BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  std::optional<std::u16string> between = TextBetween(args.Text(0), args.Text(1), args.Text(2),
                                                      IntegerArgument(args, 3), IntegerArgument(args, 4) != 0,
                                                      SearchFolding(call));
  call.result = between ? Value::String(std::move(*between)) : Value::Empty();
}

// TOKEN(delimiters, variable [, merge [, quotes]]): the first token; the
// variable keeps the rest (EMPTY when no delimiter was found).
void Token(BuiltinCall& call) {
  const ArgumentFrame& args = call.args;
  const std::u16string variable(SourceText(call, 1));
  lang::VariableStore& store = call.context.store;
  const uint32_t errorsBefore = call.context.frame.reportedErrors;
  const lang::Value current = store.GetValue(variable, call.context);
  if (call.context.frame.reportedErrors != errorsBefore) {
    call.failed = true;  // the variable is unknown (reported)
    return;
  }
  std::optional<std::u16string> source = lang::ToText(current);
  const TokenCut cut = CutToken(source ? *source : std::u16string(), args.Text(0),
                                IntegerArgument(args, 2) != 0, IntegerArgument(args, 3) != 0);
  store.PutValue(variable, cut.delimiterFound ? Value::String(cut.rest) : Value::Empty(), call.context);
  call.result = Value::String(cut.token);
}

}  // namespace

void RegisterSearchTextFunctions(BuiltinRegistry& registry) {
  registry.Register(BuiltinCode(u"POS"), Pos);
  registry.Register(BuiltinCode(u"REPLACE"), Replace);
  registry.Register(BuiltinCode(u"CHGMOJ"), Replace);
  registry.Register(BuiltinCode(u"BETWEENSTR"), BetweenStr);
  registry.Register(BuiltinCode(u"TOKEN"), Token);
}

}  // namespace orba::builtins::text
