// Calls: the dispatch of a call token to a user function, a built-in, a COM
// member or a DLL function, and the activation of user functions with their
// parameters, RESULT and by-reference write-back.
#include <algorithm>

#include "engine/common/message_language.h"
#include "engine/common/string_helpers.h"
#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/run/executor.h"
#include "engine/lang/compile/parameter_list.h"
#include "engine/lang/load/statement_kinds.h"

namespace orba::lang {

// Gives the statement index of the FEND that closes the function whose header is at `header`; a
// header beyond the `fends_` table gets program_.size(), one past the last statement.
size_t TUScript::FendOf(size_t header) const {
  return header < fends_.size() ? fends_[header] : program_.size();
}

// Returns the parsed parameter list of the function whose header is at `header`, and throws
// InternalError when that slot is out of range or holds no list.
const ParameterList& TUScript::ParametersOf(size_t header) const {
  // Every function's list is parsed when the script is loaded (Precompile).
  if (header >= parameters_.size() || !parameters_[header])
    throw InternalError{u"no parameter list for statement " + U16(std::to_string(header)), {}};
  return *parameters_[header];
}

// Resolves a called name to a function entry and sets `module` to the part before the found
// entry's last dot, or leaves it empty. Names with a dot, and all names inside a module, are first
// tried in qualified form. If that fails, the lookup falls back to the name as written.
const FunctionEntry* TUScript::FindFunction(std::u16string_view name, const THensuFmt& frame,
                                            std::u16string& module) const {
  module.clear();
  const bool inModule = !frame.moduleName.empty();
  if (inModule || name.find(u'.') != std::u16string_view::npos) {
    std::u16string qualified;
    const std::u16string upper = UpperCase(name);
    // "THIS.F" in module M becomes "M" + ".F" = "M.F", since substr(4) keeps the dot. Outside a
    // module `qualified` stays empty, so "THIS.F" is looked up literally at the end.
    if (upper.rfind(u"THIS.", 0) == 0) {
      if (inModule) qualified = frame.moduleName + std::u16string(name.substr(4));
    } else if (upper.rfind(u"GLOBAL.", 0) == 0) {
      // A GLOBAL. name returns here even when nothing is found; there is no fallback to the plain
      // lookup, and `module` stays empty.
      const FunctionEntry* f = definitions_.functions.Find(name.substr(7));
      return f;  // the global function, run without a module
    } else if (!name.empty() && name[0] == u'.') {
      // ".F" is qualified by the WITH prefix only when that prefix is a known module name. With no
      // WITH prefix it is qualified by the current module. Any other prefix leaves `qualified`
      // empty.
      if (frame.withPrefix.IsString() && store_.Modules().Contains(frame.withPrefix.StringText()))
        qualified = frame.withPrefix.StringText() + std::u16string(name);
      else if (frame.withPrefix.IsEmpty() && inModule)
        qualified = frame.moduleName + std::u16string(name);
    } else if (name.find(u'.') != std::u16string_view::npos) {
      qualified = std::u16string(name);
    } else {
      // A plain name inside module M is tried as "M.NAME" first, so a module function hides a
      // global one of the same name.
      qualified = frame.moduleName + u"." + std::u16string(name);
    }
    if (!qualified.empty()) {
      if (const FunctionEntry* f = definitions_.functions.Find(qualified)) {
        const size_t dot = f->name.rfind(u'.');
        if (dot != std::u16string::npos) module = f->name.substr(0, dot);
        return f;
      }
    }
  }
  return definitions_.functions.Find(name);
}

namespace {

// A call's argument lists, taken from the thread's spare lists and given
// back emptied (with their room) when the call ends.
class ArgumentLists {
 public:
  // Moves a spare list out of the thread's pool when one exists, so the call reuses its capacity
  // instead of allocating.
  explicit ArgumentLists(ThreadState& thread) : thread_(thread) {
    if (!thread.spareTextLists.empty()) {
      texts = std::move(thread.spareTextLists.back());
      thread.spareTextLists.pop_back();
    }
    if (!thread.spareValueLists.empty()) {
      values = std::move(thread.spareValueLists.back());
      thread.spareValueLists.pop_back();
    }
  }
  // Returns the emptied lists to the pool only while the pool holds fewer than 64 lists and a
  // list's capacity is at most 16, so large lists are freed. A bad_alloc from push_back is
  // swallowed because a destructor must not throw.
  ~ArgumentLists() {
    constexpr size_t kKeptLists = 64;
    constexpr size_t kKeptRoom = 16;
    texts.clear();
    values.clear();
    // Keeping the lists is only a saving (see KeepFrameStorage).
    try {
      if (texts.capacity() <= kKeptRoom && thread_.spareTextLists.size() < kKeptLists)
        thread_.spareTextLists.push_back(std::move(texts));
      if (values.capacity() <= kKeptRoom && thread_.spareValueLists.size() < kKeptLists)
        thread_.spareValueLists.push_back(std::move(values));
    } catch (const std::bad_alloc&) {
    }
  }
  ArgumentLists(const ArgumentLists&) = delete;
  ArgumentLists& operator=(const ArgumentLists&) = delete;

  std::vector<std::u16string> texts;
  std::vector<Value> values;

 private:
  ThreadState& thread_;
};

}  // namespace

// Tries callees in a fixed order: user functions, then built-ins, then object members, then
// DEF_DLL functions, and finally "SyntaxError-25". Every failure path returns 0 with the outcome's
// flag set. A stop request short-circuits before any lookup.
CallOutcome TUScript::CallFunction(const CallSite& call, EvalContext& context) {
  if (IsStopping()) return CallOutcome{Value::Number(0), true};
  ThreadState& thread = CurrentThread();
  std::u16string module;
  if (const FunctionEntry* f = FindFunction(call.name, context.frame, module)) {
    // The argument lists live until this call returns. Their values are moved into the callee, and
    // their texts stay readable for the by-reference write-back.
    ArgumentLists arguments(thread);
    if (!PrepareArguments(call, f->header, context, arguments.texts, arguments.values))
      return CallOutcome{Value::Number(0), true};
    Value result =
        InvokeUserFunction(*f, module, nullptr, &context, arguments.texts, std::move(arguments.values), false, thread);
    return CallOutcome{std::move(result), false};
  }
  std::u16string_view name = call.name;
  // Only the exact upper-case "GLOBAL." prefix is removed before the built-in lookup.
  if (name.rfind(u"GLOBAL.", 0) == 0) name.remove_prefix(7);
  if (builtins_) {
    const int code = builtins_->Find(UpperCase(name));
    if (code >= 0) return builtins_->Call(code, call, context);
  }
  // A dotted name that is neither a user function, a built-in nor a module member is passed, with
  // the full call text, to the object layer.
  if (name.find(u'.') != std::u16string_view::npos && !store_.IsModuleMember(name, context.frame))
    return RunMember(ObjectMembers::Form::kCall, call.text, nullptr, context);
  // DEF_DLL functions: the built-in library makes the call (builtins/dll/).
  // The declaration is copied under the lock, since a DEF_DLL statement met
  // at run time may replace it.
  bool isDll = false;
  std::u16string dllName, dllDeclaration;
  {
    std::lock_guard lock(dllLock_);
    // The DLL table is searched with the name as written, including any GLOBAL. prefix.
    const int at = definitions_.dlls.Find(call.name);
    if (at >= 0) {
      isDll = true;
      dllName = definitions_.dlls.names[static_cast<size_t>(at)];
      dllDeclaration = definitions_.dlls.declarations[static_cast<size_t>(at)];
    }
  }
  // A library without DLL support returns no value, which leads to the "not available" error
  // below.
  if (isDll && builtins_) {
    if (std::optional<CallOutcome> outcome = builtins_->CallDll(dllName, dllDeclaration, call, context))
      return std::move(*outcome);
  }
  if (isDll) {
    ReportError(context.frame, Msg(u"DLL関数はまだ呼べません: ", u"DLL functions are not available yet: ") +
                                   std::u16string(call.name));
    return CallOutcome{Value::Number(0), true};
  }
  ReportError(context.frame, u"SyntaxError-25");
  return CallOutcome{Value::Number(0), true};
}

// Fills `texts` with every argument's text and `values` with one entry per argument, so both stay
// index-aligned with the parameters. An array parameter gets an empty placeholder, because it is
// bound from its text. Arguments beyond the parameter list are still evaluated. The method stops
// with false at the first failed evaluation or stop request.
bool TUScript::PrepareArguments(const CallSite& call, size_t header, EvalContext& context,
                                std::vector<std::u16string>& texts, std::vector<Value>& values) {
  const ParameterList& parameters = ParametersOf(header);
  for (size_t i = 0; i < call.arguments.size(); ++i) {
    const CallArgument& argument = call.arguments[i];
    texts.push_back(argument.text);
    // An array parameter receives the argument's text: the array's name.
    if (i < parameters.parameters.size() && parameters.parameters[i].isArray) {
      values.emplace_back();
      continue;
    }
    EvalOutcome outcome = EvaluateArgument(argument, context);
    if (outcome.failed || IsStopping()) return false;
    values.push_back(std::move(outcome.value));
  }
  return true;
}

// Runs an included file's procedure in PARAM_STR mode with no arguments. Returns false when the
// name is unknown or denotes a FUNCTION.
bool TUScript::CallIncludedFile(std::u16string_view procedureName, EvalContext& context) {
  const FunctionEntry* f = definitions_.functions.Find(procedureName);
  if (!f || f->kind != FunctionKind::kProcedure) return false;
  InvokeUserFunction(*f, u"", nullptr, &context, {}, {}, true, CurrentThread());
  return true;
}

// Declares the callee's names in its new frame and fills them from the prepared arguments. It
// records one ArgumentMark per parameter, in parameter order, which the write-back indexes by
// parameter number. False means an error was reported.
bool TUScript::BindParameters(Activation& a, const FunctionEntry& function, EvalContext* callerContext,
                              const std::vector<std::u16string>& texts, std::vector<Value>& values, bool paramStrMode,
                              ThreadState& thread, std::vector<ArgumentMark>& marks) {
  // The values not bound (more arguments than parameters) end with the
  // binding; the list keeps its room for the caller.
  struct ClearAtEnd {
    std::vector<Value>& values;
    ~ClearAtEnd() { values.clear(); }
  } clearAtEnd{values};
  EvalContext context{store_, *this, a.frame, thread.threadNumber};
  // RESULT is declared before anything else, so on the fresh frame it takes slot 0.
  // InvokeUserFunction reads the result from there.
  if (function.kind == FunctionKind::kFunction) a.frame.DeclareVariable(u"RESULT");
  if (paramStrMode) {
    // All values become one array: 3 arguments give bounds {2}, and no arguments gives bounds
    // {-1}.
    const int slot = a.frame.DeclareVariable(u"PARAM_STR");
    VariableSlot& p = a.frame.Slot(slot);
    p.bounds = {static_cast<int64_t>(values.size()) - 1};
    p.values = std::move(values);
    return true;
  }
  const ParameterList& parameters = ParametersOf(function.header);
  // The names every call declares first, in the same slots: RESULT and the
  // given parameters up to the first array parameter or default.
  int layoutCount = a.frame.VariableCount();
  bool layoutOpen = true;
  for (size_t i = 0; i < parameters.parameters.size(); ++i) {
    const Parameter& param = parameters.parameters[i];
    const bool given = i < texts.size();
    if (param.isArray || !given) layoutOpen = false;
    // A VAR parameter cannot bind to a constant or a TEXTBLOCK name, because the write-back would
    // assign to it.
    if (param.byReference && given && callerContext &&
        (store_.FindConstant(texts[i]) >= 0 || store_.FindTextblock(texts[i]) >= 0)) {
      ReportError(callerContext->frame, Msg(u"変数には値を代入できません", u"Variable can not be assigned a value"));
      return false;
    }
    if (!param.isArray) {
      Value value;
      if (given) {
        value = std::move(values[i]);
      } else if (param.hasDefault) {
        // The default is evaluated in the callee's own frame, where the earlier parameters are
        // already declared. A missing argument without a default binds an empty Value.
        EvalOutcome outcome = Evaluate(param.defaultValue, context, false);
        if (outcome.failed) return false;
        value = std::move(outcome.value);
      }
      const int slot = a.frame.DeclareVariable(param.name);
      a.frame.Slot(slot).values.assign(1, std::move(value));
      marks.push_back(ArgumentMark::kValue);
      if (layoutOpen && slot == layoutCount) {
        ++layoutCount;
      } else {
        layoutOpen = false;  // a name given twice
      }
      continue;
    }
    // An array parameter: a temporary array of SPLIT / SLICE, a copy of a
    // hash table, or a copy of the caller's array variable.
    const std::u16string argument = given ? texts[i] : std::u16string();
    const std::u16string upper = UpperCase(argument);
    // SPLIT( or SLICE( arguments are evaluated in the caller and bound as a temporary array. The
    // kTemporary mark means nothing is written back.
    if (callerContext && (upper.rfind(u"SPLIT(", 0) == 0 || upper.rfind(u"SLICE(", 0) == 0)) {
      EvalOutcome outcome = EvaluateExpression(argument, *callerContext, false);
      if (outcome.failed) return false;
      const int slot = a.frame.DeclareVariable(param.name);
      a.frame.Slot(slot).values.assign(1, std::move(outcome.value));
      marks.push_back(ArgumentMark::kTemporary);
      continue;
    }
    // The caller's local hash table takes precedence over a module-qualified global one. A match
    // is copied into a new table with the same case and sort settings, under the global lock.
    TUZHash* table = nullptr;
    if (callerContext && !argument.empty()) {
      const int local = callerContext->frame.FindHashTable(argument);
      if (local >= 0) {
        table = &callerContext->frame.HashTable(local);
      } else {
        const int global = store_.ModuleQualified(argument, callerContext->frame, VariableStore::GlobalTable::HashTables);
        if (global >= 0) table = &store_.Globals().HashTable(global);
      }
    }
    if (table) {
      std::lock_guard lock(store_.GlobalLock());
      const int number = a.frame.AddHashTable(param.name, table->CaseCare(), table->SortKeys());
      a.frame.HashTable(number).CopyFrom(*table);
      marks.push_back(ArgumentMark::kHashCopy);
      continue;
    }
    // Otherwise the caller's array slot is copied whole, values and bounds together. An unresolved
    // argument leaves the parameter declared but empty.
    const int slot = a.frame.DeclareVariable(param.name);
    if (callerContext && !argument.empty()) {
      const ArrayArgument found = store_.ResolveArrayArgument(argument, *callerContext, false);
      if (found.Found()) {
        std::lock_guard lock(store_.GlobalLock());
        a.frame.Slot(slot) = found.frame->Slot(found.slot);
      }
    }
    marks.push_back(ArgumentMark::kArray);
  }
  // The call layout is registered only for headers that the callLayouts_ table covers.
  if (function.header < callLayouts_.size()) a.frame.SetCallLayout(callLayouts_[function.header], layoutCount);
  return true;
}

Value TUScript::InvokeUserFunction(const FunctionEntry& function, const std::u16string& module, Activation* caller,
                                   EvalContext* callerContext, const std::vector<std::u16string>& texts,
                                   std::vector<Value>&& values, bool paramStrMode, ThreadState& thread,
                                   std::vector<HandlerLocal>* handlerLocals) {
  // The depth limit is checked before any frame is taken. The error goes to the caller's frame, or
  // to the globals when there is no caller context.
  if (thread.callDepth >= thread.maxCallDepth) {
    THensuFmt& frame = callerContext ? callerContext->frame : store_.Globals();
    ReportError(frame, Msg(u"関数の呼び出しが深すぎます (" + std::u16string(function.name) + u")",
                           u"Function calls are nested too deeply: " + std::u16string(function.name)));
    return Value::Number(0);
  }
  // StorageReturn is declared before RunningGuard, so on exit the activation is unregistered first
  // and its storage goes back to the thread afterwards. Both steps also run when an exception
  // leaves this function.
  Activation a(function.header, FendOf(function.header), thread.TakeFrameStorage());
  // The frame's storage goes back to the thread when the call ends (by an
  // error too), where the frame would have been destroyed.
  struct StorageReturn {
    ThreadState& thread;
    Activation& a;
    ~StorageReturn() { thread.KeepFrameStorage(a.End()); }
  } storageReturn{thread, a};
  a.frame.moduleName = module;
  // The function counts as running (for the depth limit and the error
  // path's view of TRY blocks) from its binding on.
  struct RunningGuard {
    ThreadState& thread;
    RunningGuard(ThreadState& t, Activation& a) : thread(t) {
      ++thread.callDepth;
      thread.activations.push_back(&a);
    }
    ~RunningGuard() {
      --thread.callDepth;
      thread.activations.pop_back();
    }
  } runningGuard(thread, a);

  const bool isFunction = function.kind == FunctionKind::kFunction;
  std::vector<ArgumentMark> marks;
  if (!BindParameters(a, function, callerContext, texts, values, paramStrMode, thread, marks))
    return Value::Number(0);
  const ParameterList* parameters = paramStrMode ? nullptr : &ParametersOf(function.header);
  if (handlerLocals) {
    for (const HandlerLocal& local : *handlerLocals)
      a.frame.Slot(a.frame.DeclareVariable(local.name)).values.assign(1, local.value);
  }

  Executor executor(*this, thread);
  // When an error reaches here, it propagates further only if the thread has active EXCEPT
  // handlers and there is a caller to receive it. Otherwise it is shown as fatal and the call
  // yields 0.
  try {
    executor.RunBody(a);
  } catch (ScriptError& error) {
    // A TRY with EXCEPT in a caller takes the error; otherwise it ends the run.
    if (thread.exceptHandlers > 0 && callerContext) throw;
    ShowFatal(error);
    return Value::Number(0);
  }
  // EXIT, BREAK and CONTINUE counts belong to the finished body and are cleared before the hook
  // and the write-back.
  a.exit = false;
  a.breakCount = a.continueCount = 0;
  // The statement hook fires only on the main thread, and reports the position of the function's
  // FEND.
  if (thread.threadNumber == 0 && host_.WantsStatementHook() && !Stopped())
    host_.StatementHook(a.header, program_.PositionEntry(a.fend), false, true);

  Value result = Value::Number(0);
  // RESULT is the first name a function's call declares.
  if (isFunction) result = a.frame.Slot(0).values.front();
  // Handler locals are copied back out, so the caller sees any change the body made to them.
  if (handlerLocals) {
    for (HandlerLocal& local : *handlerLocals) {
      const int slot = a.frame.FindVariable(local.name);
      if (slot >= 0 && !a.frame.Slot(slot).values.empty()) local.value = a.frame.Slot(slot).values.front();
    }
  }

  // Write back the VAR parameters, in parameter order.
  if (parameters && callerContext && !Stopped()) {
    for (size_t i = 0; i < parameters->parameters.size() && i < texts.size(); ++i) {
      const Parameter& param = parameters->parameters[i];
      if (!param.byReference) continue;
      const int slot = a.frame.FindVariable(param.name);
      switch (marks[i]) {
        case ArgumentMark::kValue:
          // A scalar is written back only when the argument text names a place that can be
          // assigned.
          if (slot >= 0 && IsPlaceText(texts[i]))
            store_.PutValue(texts[i], a.frame.Slot(slot).values.front(), *callerContext);
          break;
        case ArgumentMark::kArray: {
          const ArrayArgument found = store_.ResolveArrayArgument(texts[i], *callerContext, true);
          if (!found.Found() || slot < 0) break;
          std::lock_guard lock(store_.GlobalLock());
          VariableSlot& target = found.frame->Slot(found.slot);
          const VariableSlot& source = a.frame.Slot(slot);
          // A multi-dimensional caller array must keep its bounds. {2,3} returning {2,3} is
          // copied, but returning {4} is refused. A one-dimensional array may come back resized.
          if (target.bounds.size() > 1 && target.bounds != source.bounds) {
            ReportError(callerContext->frame, Msg(u"多次元配列の引数をサイズ変更して返す事はできません",
                                                  u"Size cannot change by argument of multidimensional array"));
            break;
          }
          target = source;
          break;
        }
        // The callee's table copy replaces the caller's local table, or else the module-qualified
        // global table, under the global lock.
        case ArgumentMark::kHashCopy: {
          const int number = a.frame.FindHashTable(param.name);
          const int local = callerContext->frame.FindHashTable(texts[i]);
          std::lock_guard lock(store_.GlobalLock());
          if (local >= 0) {
            callerContext->frame.HashTable(local).CopyFrom(a.frame.HashTable(number));
          } else {
            const int global =
                store_.ModuleQualified(texts[i], callerContext->frame, VariableStore::GlobalTable::HashTables);
            if (global >= 0) store_.Globals().HashTable(global).CopyFrom(a.frame.HashTable(number));
          }
          break;
        }
        case ArgumentMark::kTemporary:
          break;
      }
    }
  }
  (void)caller;
  return result;
}

}  // namespace orba::lang
