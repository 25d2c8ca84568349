// The checks pass: before a run starts, every user function is walked once
// with a simulated scope (a check frame) and every expression is evaluated
// in check mode, in which names and calls are checked instead of used. The
// first error found is shown and the run does not start.
#include <algorithm>

#include "engine/common/message_language.h"
#include "engine/common/string_helpers.h"
#include "engine/lang/load/block_matcher.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/run/expression_eval.h"
#include "engine/lang/compile/parameter_list.h"
#include "engine/lang/load/statement_kinds.h"
#include "engine/lang/compile/text_scan.h"

namespace orba::lang {
namespace {

// Names that built-ins fill as arrays, and the event names.
constexpr std::u16string_view kSpecialArrays[] = {u"EVENT_ID",      u"EVENT_PRM",   u"HOTKEY_VK",     u"HOTKEY_MOD",
                                                  u"GETDIR_FILES",  u"ALL_ITEM_LIST", u"ALL_WIN_ID",  u"ALL_OLE_ITEM",
                                                  u"ALL_IMG_X",     u"ALL_IMG_Y"};

// Compares the whole name exactly, with case counting, against the list. A matching name is
// accepted by CheckName, and as an array argument, even though no frame or global declares it.
bool IsSpecialArray(std::u16string_view name) {
  return std::find(std::begin(kSpecialArrays), std::end(kSpecialArrays), name) != std::end(kSpecialArrays);
}

// An error whose location is the function ("関数：<name>"), not a line.
[[noreturn]] void ThrowAtFunction(const std::u16string& message, const std::u16string& function) {
  // Setting located makes CheckFunction's catch show the function name as the place instead of the
  // statement being checked. It is used for faults in a callee's header that are found while one
  // of its calls is being checked.
  ScriptError error(message);
  error.location = u"関数：" + function;
  error.located = true;
  throw error;
}

}  // namespace

// Per-function state, made fresh for each function. loopDepth is raised by WHILE, FOR, FOR-IN and
// REPEAT and lowered by NEXT, WEND and UNTIL, so it counts the loops open at the current
// statement. withStack holds one prefix for each open WITH, innermost last.
struct TUScript::CheckState {
  std::u16string function;  // its name, for messages
  int loopDepth = 0;
  // The top entry becomes frame.withPrefix, so ".member" text is checked against the innermost
  // WITH.
  std::vector<Value> withStack;
};

// Sets check mode while CheckProgram runs and stops at the first function or duplicate that fails,
// so at most one error is shown. The duplicate cursor only moves forward, so duplicateHeaders must
// be in ascending order for every marked duplicate to be reached.
bool TUScript::CheckProgram() {
  checkMode_ = true;
  // The destructor clears checkMode_ on every return and on any exception that leaves this method.
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{checkMode_};
  // Functions in the order of the program text; a second definition of a
  // name is refused where it stands.
  const auto& duplicates = definitions_.duplicateHeaders;
  size_t nextDuplicate = 0;
  // Shows the first marked duplicate header that lies before header, and keeps the cursor for the
  // next call so each duplicate is visited once. Example: duplicates at 12 and 40 and functions at
  // 5, 30 and 50. The call for 5 visits none, the call for 30 visits 12, and the call for 50
  // visits 40.
  auto refuseDuplicatesBefore = [&](size_t header) {
    for (; nextDuplicate < duplicates.size() && duplicates[nextDuplicate] < header; ++nextDuplicate) {
      const size_t at = duplicates[nextDuplicate];
      const std::u16string& marked = program_.statements[at];
      // Only duplicates whose statement carries the error marker are refused; unmarked ones are
      // passed over.
      if (marked.rfind(kErrorMarker, 0) != 0) continue;
      ShowPrecompileError(marked.substr(std::u16string_view(kErrorMarker).size()), LocationText(at), at, at);
      return false;
    }
    return true;
  };
  for (const auto& f : definitions_.functions.Entries()) {
    if (!refuseDuplicatesBefore(f.header) || !CheckFunction(f)) return false;
  }
  // Covers duplicates that lie after the last function header.
  return refuseDuplicatesBefore(program_.size());
}

// Checks one function against a fresh frame. For a name like "M.F" the frame's module is "M",
// while a name starting with "CLASS " keeps an empty module. The frame and state carry
// declarations and loop and WITH nesting from each statement to the next, so a name is known only
// after the statement that declares it.
bool TUScript::CheckFunction(const FunctionEntry& f) {
  THensuFmt frame(true);
  const size_t dot = f.name.rfind(u'.');
  if (dot != std::u16string::npos && f.name.rfind(u"CLASS ", 0) != 0) frame.moduleName = f.name.substr(0, dot);
  EvalContext context{store_, *this, frame, 0};
  CheckState state;
  state.function = f.name;
  // Kept outside the try so the catch can point at the statement that threw. Until the body loop
  // starts it stays at the header, so header faults point at the header.
  size_t index = f.header;
  try {
    // PARAM_STR is made a one-bound local array and RESULT a variable, so the body may use both
    // without declaring them.
    store_.DefineLocal(CompileDeclaration(u"PARAM_STR[0]"), context);
    frame.DeclareVariable(u"RESULT");

    // Errors the precompiler stored, then the function's end.
    size_t fend = program_.size();
    // Scans from the header to the first FEND after it. An error marker on any statement in that
    // range, the FEND included, stops the check with that message.
    for (size_t i = f.header; i < program_.size(); ++i) {
      const std::u16string& s = program_.statements[i];
      if (s.rfind(kErrorMarker, 0) == 0) {
        ShowPrecompileError(s.substr(std::u16string_view(kErrorMarker).size()), LocationText(i), f.header, i);
        return false;
      }
      if (i > f.header && program_.kinds[i] == kFend) {
        fend = i;
        break;
      }
    }
    if (fend == program_.size()) {
      ShowPrecompileError(Msg(u"関数: " + f.name + u" の FEND 文がありません", u"FEND There is no sentence: " + f.name),
                          LocationText(f.header));
      return false;
    }

    // The header's parameter list.
    const std::u16string& header = program_.statements[f.header];
    // Example: "F(VAR a[], b = 2)". The text after the first "(" must end in ")". Each part loses
    // "VAR " and its "= default", so a is declared as the local array "a[1]" and b as a variable.
    const size_t open = header.find(u'(');
    if (open != std::u16string::npos) {
      const std::u16string_view rest = TrimBlanksView(std::u16string_view(header).substr(open + 1));
      if (rest.empty() || rest.back() != u')') ReportError(frame, u"SyntaxError-125");
      const std::u16string_view inner = rest.substr(0, rest.size() - 1);
      if (!TrimBlanksView(inner).empty()) {
        // Splitting only outside quotes, parens and brackets keeps a default such as f(1, 2) in
        // one part.
        const auto parts = SplitOutside(inner, u',', kOutsideQuotes | kOutsideParens | kOutsideBrackets);
        for (const auto& part : parts) {
          std::u16string_view p = TrimBlanksView(part);
          if (p.empty()) ReportError(frame, u"SyntaxError-126");
          if (p.rfind(u"VAR ", 0) == 0) p = TrimBlanksView(p.substr(4));
          // With no "=" FindOutside gives npos, and substr then keeps the whole part.
          p = TrimBlanksView(p.substr(0, FindOutside(p, u'=', kOutsideQuotes | kOutsideBrackets)));
          const size_t bracket = p.find(u'[');
          if (bracket == std::u16string_view::npos) {
            frame.DeclareVariable(p);
          } else {
            store_.DefineLocal(CompileDeclaration(std::u16string(p.substr(0, bracket)) + u"[1]"), context);
          }
        }
      }
    }

    // Checks the body in text order; the header and the FEND are not checked as statements.
    for (index = f.header + 1; index < fend; ++index) CheckStatement(index, frame, context, state);
  } catch (const ScriptError& error) {
    // Errors from ThrowAtFunction carry their own location. Others are shown at the statement
    // being checked, with the range from the header to it.
    if (error.located) {
      ShowPrecompileError(error.message, error.location);
    } else {
      ShowPrecompileError(error.message, LocationText(index), f.header, index);
    }
    return false;
  }
  return true;
}

// Evaluates in check mode, where names go to CheckName and calls to CheckCall. A failed evaluation
// ends the check without a report of its own. With mustBeNumber, code is reported whenever IsZero
// is false for the value.
void TUScript::CheckExpressionText(std::u16string_view text, EvalContext& context, bool mustBeNumber,
                                   const char16_t* code) {
  const EvalOutcome outcome = EvaluateExpression(text, context, false);
  if (outcome.failed) return;
  if (mustBeNumber && !IsZero(outcome.value)) ReportError(context.frame, code);
}

// Dispatches on the statement kind stored with the program. The parts lambda splits the operand
// text at each kOperandSeparator and runs only for kinds that need it. It always returns at least
// one piece, so parts()[0] and p[0] exist.
void TUScript::CheckStatement(size_t index, THensuFmt& frame, EvalContext& context, CheckState& state) {
  const std::u16string& text = program_.statements[index];
  const int kind = program_.kinds[index];
  auto parts = [&] {
    std::vector<std::u16string_view> out;
    size_t start = 0;
    for (;;) {
      const size_t at = text.find(kOperandSeparator, start);
      // The last piece runs to the end of the text.
      out.push_back(std::u16string_view(text).substr(start, at == std::u16string::npos ? text.npos : at - start));
      if (at == std::u16string::npos) return out;
      start = at + 1;
    }
  };
  switch (kind) {
    case kIfb:
      CheckExpressionText(parts()[0], context, true, u"SyntaxError-90");
      break;
    case kWhile:
      CheckExpressionText(parts()[0], context, true, u"SyntaxError-90");
      // Depth follows statement order only; this switch does not check which closer pairs with
      // which opener.
      ++state.loopDepth;
      break;
    case kUntil:
      // UNTIL's whole operand is its condition.
      CheckExpressionText(text, context, true, u"SyntaxError-90");
      --state.loopDepth;
      break;
    case kSelect:
      CheckExpressionText(parts()[0], context, false, nullptr);
      break;
    case kCase:
      for (const auto& item : SplitTopLevelList(text)) CheckExpressionText(item, context, false, nullptr);
      break;
    case kFor: {
      const auto p = parts();
      // Parts are variable, start, end and step. A missing start or end is checked as empty text,
      // while a missing step is checked as "1".
      CheckExpressionText(p.size() > 1 ? p[1] : u"", context, true, u"SyntaxError-95");
      CheckExpressionText(p.size() > 2 ? p[2] : u"", context, true, u"SyntaxError-96");
      CheckExpressionText(p.size() > 3 ? p[3] : u"1", context, true, u"SyntaxError-97");
      // An empty source lets CheckTarget declare the loop variable as an ordinary target.
      CheckTarget(p[0], u"", frame, context);
      ++state.loopDepth;
      break;
    }
    case kForIn: {
      const auto p = parts();
      CheckTarget(p[0], u"", frame, context);
      if (p.size() > 1) CheckExpressionText(p[1], context, false, nullptr);
      ++state.loopDepth;
      break;
    }
    case kRepeat:
      ++state.loopDepth;
      break;
    case kNext:
    case kWend:
      --state.loopDepth;
      break;
    case kPrint:
    case kExitExit:
      CheckExpressionText(text, context, false, nullptr);
      break;
    case kThread:
      CheckCallText(text, CallMode::kThread, context);
      break;
    case kCallFile:
      CheckCallText(text, CallMode::kCallStatement, context);
      break;
    // Example: "a, b[] = 1, 2, 3" yields the items "a" and "b[] = 1, 2, 3". The array item takes
    // the rest of the line because its "[" comes before its "=".
    case kDim: {
      const std::u16string_view list = TrimBlanksView(text);
      if (!list.empty() && list.back() == u',') ReportError(frame, u"SyntaxError-71");
      // An item that declares an array and gives it values takes the rest
      // of the line: its value list keeps its commas.
      std::vector<std::u16string_view> items;
      for (std::u16string_view rest = list; !TrimBlanksView(rest).empty();) {
        rest = TrimBlanksView(rest);
        const size_t comma = FindOutside(rest, u',', kOutsideQuotes | kOutsideParens | kOutsideBrackets);
        const std::u16string_view first = rest.substr(0, comma);
        const size_t bracket = first.find(u'[');
        const size_t equals = FindOutside(first, u'=', kOutsideQuotes | kOutsideBrackets);
        if (bracket != std::u16string_view::npos && equals != std::u16string_view::npos && bracket < equals) {
          items.push_back(rest);
          break;
        }
        items.push_back(first);
        if (comma == std::u16string_view::npos) break;
        rest = rest.substr(comma + 1);
      }
      for (const auto& item : items) {
        const std::u16string_view declaration = TrimBlanksView(item);
        const size_t equals = FindOutside(declaration, u'=', kOutsideQuotes | kOutsideBrackets);
        const std::u16string_view left = TrimBlanksView(declaration.substr(0, equals));
        // "[]" without an initialiser has no size to give the array, and it is refused.
        if (equals == std::u16string_view::npos && left.find(u"[]") != std::u16string_view::npos)
          ReportError(frame, u"SyntaxError-70");
        const std::u16string name(TrimBlanksView(left.substr(0, left.find(u'['))));
        if (name.empty()) continue;
        // A name already in the frame is refused. This covers parameters, RESULT, earlier DIMs and
        // names declared by an earlier assignment, so "x = 1" followed by "DIM x" fails.
        if (frame.FindVariable(name) >= 0)
          ReportError(frame, Msg(u"変数: " + name + u" は既に定義されています", u"It has already been defined: " + name));
        frame.DeclareVariable(name);
        if (equals != std::u16string_view::npos) {
          // An array's initialiser list, or one value.
          for (const auto& value : SplitTopLevelList(declaration.substr(equals + 1)))
            if (!value.empty()) CheckExpressionText(value, context, false, nullptr);
        }
      }
      break;
    }
    case kHashtbl: {
      // Any bracket in a HASHTBL line is refused. Each name before "=" is registered once, and the
      // option text after "=" is not checked here.
      if (text.find_first_of(u"[]") != std::u16string::npos) ReportError(frame, u"SyntaxError-73");
      for (const auto& item : SplitTopLevelList(text)) {
        const std::u16string name(TrimBlanksView(std::u16string_view(item).substr(0, item.find(u'='))));
        if (!name.empty() && frame.FindHashTable(name) < 0) frame.AddHashTable(name, false, false);
      }
      break;
    }
    case kBreak:
    case kContinue: {
      const bool isBreak = kind == kBreak;
      if (state.loopDepth <= 0)
        ReportError(frame, isBreak ? Msg(u"ループ外に BREAK 文がある", u"There is BREAK sentence outside the loop")
                                   : Msg(u"ループ外に CONTINUE 文がある", u"There is CONTINUE sentence outside the loop"));
      // Example: inside two nested loops, "BREAK 2" passes, while "BREAK 3", "BREAK 0" and "BREAK
      // x" are reported. An empty count is accepted.
      const std::u16string_view count = TrimBlanksView(text);
      if (!count.empty()) {
        int n = 0;
        // Capping the count at six digits keeps n within 999999, so n cannot overflow int.
        bool whole = count.size() <= 6;
        for (char16_t c : count) {
          if (c < u'0' || c > u'9') whole = false;
          else n = n * 10 + (c - u'0');
        }
        if (!whole || n < 1 || n > state.loopDepth)
          ReportError(frame, isBreak ? Msg(u"BREAK 数 が間違っています", u"Number of BREAK is wrong")
                                     : Msg(u"CONTINUE 数 が間違っています", u"Number of CONTINUE is wrong"));
      }
      break;
    }
    case kExit:
      // Only an EXIT with no operand passes; EXITEXIT takes its expression through the case above.
      if (!TrimBlanksView(text).empty()) ReportError(frame, u"SyntaxError-100");
      break;
    // GLOBAL is refused, and THIS needs a function inside a module. THIS and a known module name
    // push the module's name as the prefix. Any other operand is checked as an expression and
    // pushes the number 1.
    case kWith: {
      const std::u16string operand(TrimBlanksView(text));
      if (operand == u"GLOBAL") ReportError(frame, u"SyntaxError-101");
      if (operand == u"THIS") {
        if (frame.moduleName.empty()) ReportError(frame, u"SyntaxError-102");
        state.withStack.push_back(Value::String(frame.moduleName));
      } else if (store_.Modules().Contains(operand)) {
        state.withStack.push_back(Value::String(operand));
      } else {
        CheckExpressionText(operand, context, false, nullptr);
        state.withStack.push_back(Value::Number(1));
      }
      frame.withPrefix = state.withStack.back();
      break;
    }
    case kEndwith:
      if (state.withStack.empty())
        ReportError(frame, Msg(u"WITH文と対になっていない", u"It doesn't pair with \"WITH\""));
      state.withStack.pop_back();
      // Restores the outer WITH's prefix, or an empty Value once none is open.
      frame.withPrefix = state.withStack.empty() ? Value() : state.withStack.back();
      break;
    case kPlain:
      // Empty lines and FUNCTION or PROCEDURE headers are not checked as statements.
      if (!text.empty() && text.rfind(u"FUNCTION ", 0) != 0 && text.rfind(u"PROCEDURE ", 0) != 0)
        CheckPlainStatement(text, frame, context, state);
      break;
    default:
      break;
  }
}

// Only quotes and parens hide an "=", so an "=" inside brackets also splits the text. With no "="
// the text is a call. A dotted name that is not a module member goes to the object-member check,
// and any other name to CheckCallText.
void TUScript::CheckPlainStatement(const std::u16string& text, THensuFmt& frame, EvalContext& context,
                                   CheckState& state) {
  const size_t equals = FindOutside(text, u'=', kOutsideQuotes | kOutsideParens);
  if (equals == std::u16string::npos) {
    // A call statement.
    if (text[0] == u'.' && state.withStack.empty()) ReportError(frame, u"SyntaxError-105");
    const std::u16string_view name = std::u16string_view(text).substr(0, text.find(u'('));
    if (name.find(u'.') != std::u16string_view::npos && !store_.IsModuleMember(name, frame)) {
      CheckMember(ObjectMembers::Form::kCall, text, context);
      return;
    }
    CheckCallText(text, CallMode::kExpression, context);
    return;
  }
  // Refuses an "=" at the start of the text, or one that directly follows ":".
  if (equals == 0 || text[equals - 1] == u':') ReportError(frame, u"SyntaxError-103");
  const std::u16string_view left = TrimBlanksView(std::u16string_view(text).substr(0, equals));
  const std::u16string_view right = TrimBlanksView(std::u16string_view(text).substr(equals + 1));
  if (right.empty()) ReportError(frame, u"SyntaxError-104");
  // For "x = THREAD f()", the text after "THREAD " (seven characters) is checked as a thread call.
  if (right.rfind(u"THREAD ", 0) == 0) {
    CheckCallText(TrimBlanksView(right.substr(7)), CallMode::kThread, context);
  } else {
    // The right side is checked before the target is declared, so "x = x" with x unknown is
    // reported.
    CheckExpressionText(right, context, false, nullptr);
  }
  const std::u16string_view targetName = left.substr(0, left.find(u'['));
  if (left.size() > 0 && left[0] == u'.' && state.withStack.empty()) ReportError(frame, u"SyntaxError-105");
  if (targetName.find(u'.') != std::u16string_view::npos && !store_.IsModuleMember(targetName, frame)) {
    CheckMember(ObjectMembers::Form::kAssignment, left, context);
    return;
  }
  CheckTarget(left, right, frame, context);
}

// Resolves a target in this order: local hash table, local variable, global variable, global hash
// table, constant or textblock (refused), reserved word, and finally implicit declaration. A local
// hash table needs exactly one index unless the source is HASH_REMOVEALL: "h[k] = 1" and "h =
// HASH_REMOVEALL" pass, while "h = 1" is reported.
void TUScript::CheckTarget(std::u16string_view target, std::u16string_view source, THensuFmt& frame,
                           EvalContext& context) {
  const CompiledPlace place = CompilePlace(target);
  const NameRef& ref = place.Name();
  const std::u16string& name = ref.name;
  if (!name.empty() && name[0] >= u'0' && name[0] <= u'9') ReportError(frame, u"SyntaxError-76");
  if (ref.hasIndices) {
    if (name.empty()) ReportError(frame, u"SyntaxError-75");
    // Indices are evaluated in check mode, so names used inside them must be known.
    for (const auto& index : ref.indices) Evaluate(index, context, false);
  }
  const size_t indexCount = ref.hasIndices ? ref.indices.size() : 0;
  const bool removeAll = TrimBlanksView(source) == u"HASH_REMOVEALL";
  if (frame.FindHashTable(name) >= 0) {
    if (indexCount != 1 && !removeAll) ReportError(frame, u"SyntaxError-77");
    return;
  }
  if (frame.FindVariable(name) >= 0) return;
  const std::u16string notDefined = Msg(u"変数: " + name + u" は参照できません", u"It isn't defined: " + name);
  const int global = store_.ModuleQualified(name, frame, VariableStore::GlobalTable::Variables);
  if (global >= 0) {
    // A private global is visible only from a function whose module matches the prefix of the
    // global's qualified name.
    if (store_.IsGlobalPrivate(global) && !IsOwnModuleName(store_.Globals().VariableName(global), frame))
      ReportError(frame, notDefined);
    return;
  }
  const int globalHash = store_.ModuleQualified(name, frame, VariableStore::GlobalTable::HashTables);
  if (globalHash >= 0) {
    if (store_.IsGlobalHashPrivate(globalHash) && !IsOwnModuleName(store_.Globals().HashTableName(globalHash), frame))
      ReportError(frame, notDefined);
    // A global hash table takes at most one index, and none only when the source is
    // HASH_REMOVEALL.
    if (indexCount >= 2 || (indexCount == 0 && !removeAll)) ReportError(frame, u"SyntaxError-78");
    return;
  }
  if (store_.ModuleQualified(name, frame, VariableStore::GlobalTable::Constants) >= 0 ||
      store_.ModuleQualified(name, frame, VariableStore::GlobalTable::Textblocks) >= 0)
    ReportError(frame, Msg(u"定数には値を代入できません", u"Constant can not be assigned a value"));
  const std::u16string reserved = store_.IsReservedWord(name, *this);
  if (!reserved.empty()) ReportError(frame, reserved);
  // With explicit declarations on, or for a dotted name, an unknown target is an error. Otherwise
  // it is declared here, so later reads of it pass CheckName.
  if (definitions_.options.explicitDeclarations || name.find(u'.') != std::u16string::npos)
    ReportError(frame, Msg(u"変数: " + name + u" が定義されていません", u"It isn't defined: " + name));
  frame.DeclareVariable(name);
}

// Example: "M.x" matches the module "m", since case is ignored. A name without a dot never
// matches.
bool TUScript::IsOwnModuleName(std::u16string_view qualified, const THensuFmt& frame) const {
  const size_t dot = qualified.rfind(u'.');
  return dot != std::u16string_view::npos && EqualsIgnoreCase(qualified.substr(0, dot), frame.moduleName);
}

// Called for each name met while an expression is evaluated in check mode. Indices are checked
// first, then the name is resolved in a fixed order. A known name gives the number 1, and a text
// special name gives its text, so string operations on it can still be evaluated.
Value TUScript::CheckName(const NameRef& ref, EvalContext& context) {
  THensuFmt& frame = context.frame;
  for (const auto& index : ref.indices) Evaluate(index, context, false);
  if (ref.fixed != FixedName::None) return Value::Number(1);
  const std::u16string& name = ref.name;
  if (frame.FindVariable(name) >= 0 || frame.FindHashTable(name) >= 0) return Value::Number(1);
  const int global = store_.ModuleQualified(name, frame, VariableStore::GlobalTable::Variables);
  if (global >= 0) {
    if (store_.IsGlobalPrivate(global) && !IsOwnModuleName(store_.Globals().VariableName(global), frame))
      ReportError(frame, Msg(u"変数: " + name + u" は参照できません", u"It isn't defined: " + name));
    return Value::Number(1);
  }
  const int globalHash = store_.ModuleQualified(name, frame, VariableStore::GlobalTable::HashTables);
  if (globalHash >= 0) {
    // In reads, a global hash table accepts up to two indices, while an assignment target accepts
    // at most one.
    if (ref.indices.size() > 2) ReportError(frame, u"SyntaxError-79");
    return Value::Number(1);
  }
  if (store_.ModuleQualified(name, frame, VariableStore::GlobalTable::Constants) >= 0 ||
      store_.ModuleQualified(name, frame, VariableStore::GlobalTable::Textblocks) >= 0 || IsSpecialArray(name) ||
      LookupNumericName(name) != kNotNumericName)
    return Value::Number(1);
  const std::u16string special = LookupTextName(name);
  if (!special.empty()) return Value::String(special);
  // The message for an unknown name depends on whether its text holds brackets or a parenthesis.
  if (ref.text.find_first_of(u"[]") != std::u16string::npos)
    ReportError(frame, Msg(u"[ ]内の構文が間違っています", u"SyntaxError of [ ]"));
  if (ref.text.find(u'(') != std::u16string::npos) ReportError(frame, u"SyntaxError-80");
  ReportError(frame, Msg(u"変数: " + name + u" が定義されていません", u"It isn't defined: " + name));
  return Value::Number(1);
}

// Every call inside an expression is checked as an expression-mode call. The outcome is always the
// number 1 and never failed.
CallOutcome TUScript::CheckCall(const CallSite& call, EvalContext& context) {
  CheckCallText(call.text, CallMode::kExpression, context);
  return CallOutcome{Value::Number(1), false};
}

// Parses "name(args)". When "(" is present, the text must end in ")". CALL statements look the
// name up only in the program's function table. Other modes use FindFunction, which also fills the
// callee's module.
void TUScript::CheckCallText(std::u16string_view text, CallMode mode, EvalContext& context) {
  THensuFmt& frame = context.frame;
  text = TrimBlanksView(text);
  const size_t open = text.find(u'(');
  const bool hasParens = open != std::u16string_view::npos;
  if (hasParens && text.back() != u')')
    ReportError(frame, Msg(u"関数が正しく閉じていません", u"Function isn't properly close"));
  const std::u16string name(TrimBlanksView(text.substr(0, open)));
  // Example: "F(1,2)" gives open 1 and size 6, so the arguments are substr(2, 3) = "1,2".
  const std::u16string_view argumentText = hasParens ? text.substr(open + 1, text.size() - open - 2) : u"";
  const std::vector<std::u16string> arguments = SplitTopLevelList(argumentText);

  std::u16string module;
  const FunctionEntry* f = mode == CallMode::kCallStatement ? definitions_.functions.Find(name)
                                                            : FindFunction(name, frame, module);
  if (!f && mode == CallMode::kExpression) {
    std::u16string_view builtinName = name;
    // Built-ins are found by their upper-cased name without a leading "GLOBAL.".
    if (builtinName.rfind(u"GLOBAL.", 0) == 0) builtinName.remove_prefix(7);
    const std::u16string upper = UpperCase(builtinName);
    const int code = builtins_ ? builtins_->Find(upper) : -1;
    if (code >= 0) {
      // The dispatcher's row says how each argument travels: one passed as
      // written is checked as an expression only when it holds no quote.
      for (size_t i = 0; i < arguments.size(); ++i) {
        std::u16string argument = arguments[i];
        const ArgumentPassing passing = builtins_->PassingOf(code, static_cast<int>(i));
        const bool asWritten = passing == ArgumentPassing::kName || passing == ArgumentPassing::kWrittenName ||
                               passing == ArgumentPassing::kSource;
        if (asWritten && argument.find(u'"') != std::u16string::npos) continue;
        if (passing == ArgumentPassing::kWrittenName) {
          const std::u16string reserved = store_.IsReservedWord(argument, *this);
          // A written-name argument may not be a reserved word, except RESULT, and may not be a
          // constant or textblock.
          if (!reserved.empty() && argument != u"RESULT") ReportError(frame, reserved);
          if (store_.FindConstant(argument) >= 0 || store_.FindTextblock(argument) >= 0)
            ReportError(frame, Msg(argument + u":定数は使えません", u"Constant cannot be used:" + argument));
        }
        // A one-character key argument is checked as a key name, so "A" becomes "VK_A".
        if (passing == ArgumentPassing::kKey && argument.size() == 1) argument = u"VK_" + argument;
        if (!argument.empty()) CheckExpressionText(argument, context, false, nullptr);
      }
      const int minimum = builtins_->MinimumArguments(code);
      if (minimum > 0 && static_cast<int>(arguments.size()) < minimum)
        ReportError(frame, Msg(upper + u"：引数が足りません", u"Argument is lacking:" + upper));
      return;
    }
    if (name.find(u'.') != std::u16string::npos && !store_.IsModuleMember(name, frame)) {
      CheckMember(ObjectMembers::Form::kCall, text, context);
      return;
    }
  }

  // An empty argument is reported in every mode, and CALL statements check nothing further per
  // argument. An argument for an array parameter must name a known local, global or special array,
  // or a global hash table written without brackets. Failing that, it must look like a call, with
  // "(" after the first character, and it is then checked as an expression.
  const ParameterList* parameters = f ? &ParametersOf(f->header) : nullptr;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string& argument = arguments[i];
    if (argument.empty()) ReportError(frame, u"SyntaxError-110");
    if (mode == CallMode::kCallStatement) continue;
    if (!parameters || i >= parameters->parameters.size() || !parameters->parameters[i].isArray) {
      CheckExpressionText(argument, context, false, nullptr);
      continue;
    }
    if (argument.find(u"[]") != std::u16string::npos) ReportError(frame, u"SyntaxError-111");
    const std::u16string arrayName = argument.substr(0, argument.find(u'['));
    const bool known = frame.FindVariable(arrayName) >= 0 || frame.FindHashTable(arrayName) >= 0 ||
                       store_.ModuleQualified(arrayName, frame, VariableStore::GlobalTable::Variables) >= 0;
    if (known) continue;
    const bool isCall = argument.find(u'(', 1) != std::u16string::npos && argument.find(u')', 2) != std::u16string::npos;
    if (IsSpecialArray(arrayName) ||
        (argument.find(u'[') == std::u16string::npos &&
         store_.ModuleQualified(arrayName, frame, VariableStore::GlobalTable::HashTables) >= 0)) {
      continue;
    }
    if (isCall) {
      CheckExpressionText(argument, context, false, nullptr);
      continue;
    }
    ReportError(frame, u"SyntaxError-112");
  }

  // Checks the callee's header. A default on a by-reference parameter is refused, and once one
  // parameter has a default every later one needs one. Example: F(a, b = 1, c = 2) gives p 3 and
  // firstDefault 1, so one to three arguments fit.
  if (f) {
    if (mode == CallMode::kCallStatement) return;
    // The header's defaults, then the count.
    const ParameterList& list = *parameters;
    size_t firstDefault = list.parameters.size();
    for (size_t i = 0; i < list.parameters.size(); ++i) {
      const Parameter& p = list.parameters[i];
      if (p.hasDefault && p.byReference) ThrowAtFunction(u"SyntaxError-120", f->name);
      if (p.hasDefault && firstDefault == list.parameters.size()) firstDefault = i;
      if (!p.hasDefault && firstDefault < i) ThrowAtFunction(u"SyntaxError-121", f->name);
    }
    // Defaults see the earlier parameters: check them in a frame of the
    // callee's own.
    THensuFmt calleeFrame(true);
    calleeFrame.moduleName = module;
    EvalContext calleeContext{store_, *this, calleeFrame, context.threadNumber};
    for (const auto& p : list.parameters) {
      if (p.hasDefault) Evaluate(p.defaultValue, calleeContext, false);
      calleeFrame.DeclareVariable(p.name);
    }
    const size_t n = arguments.size();
    const size_t p = list.parameters.size();
    const bool fits = firstDefault == p ? n == p : firstDefault <= n && n <= p;
    if (!fits) {
      // A function whose header is the program's first statement gets its own message before the
      // general one.
      if (f->header == 0) ReportError(frame, u"Don't call " + f->name);
      ReportError(frame, Msg(u"関数: " + f->name + u" 引数の数が合いません",
                             u"The number of the argument isn't suitable: " + f->name));
    }
    return;
  }
  // Reached only when no user function matched. A CALL statement gets a system error, while in
  // expression mode a DLL-declared name is accepted. Other unknown names are reported as missing
  // when written with parens, and otherwise as SyntaxError-113.
  if (mode != CallMode::kExpression) {
    if (mode == CallMode::kCallStatement) ReportError(frame, u"System Error: Don't CALL");
  } else if (definitions_.dlls.Find(name) >= 0) {
    return;
  }
  if (hasParens) ReportError(frame, Msg(u"関数: " + name + u" がありません", u"It is not here: " + name));
  ReportError(frame, u"SyntaxError-113");
}

}  // namespace orba::lang
