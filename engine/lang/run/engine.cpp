/*
 * Loads and runs a script for one engine that is reused across runs. Load resets every store, then
 * builds the statement lists. The Precompiler feeds each statement to the definitions pass and
 * turns its declarations into store calls. After that come block matching, the per-function FEND
 * and parameter tables, and the checks. Run binds the main ThreadState to the calling system
 * thread, then runs the module constructors and __MAIN__ and waits for every worker. Errors from
 * every script thread reach ShowFatal, which shows only the first one and then sets the stop flag
 * that ends the whole run.
 */
#include "engine/lang/run/engine.h"

#include "engine/common/ini_file.h"
#include "engine/common/message_language.h"
#include "engine/common/paths.h"
#include "engine/common/string_helpers.h"
#include "engine/lang/load/block_matcher.h"
#include "engine/lang/load/definitions_pass.h"
#include "engine/lang/run/executor.h"
#include "engine/lang/run/expression_ops.h"
#include "engine/lang/compile/parameter_list.h"
#include "engine/lang/run/script_threads.h"
#include "engine/lang/load/statement_cutter.h"
#include "engine/lang/load/statement_kinds.h"
#include "engine/platform/platform.h"

namespace orba::lang {

// The precompiler's view of the engine: the definitions pass sees every
// statement as the loader cuts it, and its declarations go to the store.
class TUScript::Precompiler : public StatementListener, public DeclarationTarget {
 public:
  // context_ evaluates declarations against the global frame, so constants and PUBLIC values are
  // computed while the script is being loaded.
  explicit Precompiler(TUScript& engine)
      : engine_(engine),
        context_{engine.store_, engine, engine.store_.Globals(), 0},
        pass_(engine.program_.statements, engine.definitions_, *this) {}

  // StatementListener
  void OnStatement(size_t index) override { pass_.OnStatement(index); }
  bool InTextblock() const override { return pass_.InTextblock(); }
  void NoteResultInFunction() override { pass_.NoteResult(); }
  bool FinishPass() { return pass_.Finish(); }

  // DeclarationTarget: errors of the store come back as their message.
  std::u16string DefineConstant(std::u16string_view text) override {
    // A ScriptError thrown while compiling or storing the constant comes back as its message
    // instead of leaving the pass.
    return Guard([&] { return engine_.store_.DefineConstant(CompileConstant(text), context_); });
  }
  std::u16string DefineTextblock(std::u16string_view name) override {
    return Guard([&] { return engine_.store_.DefineTextblock(name, engine_); });
  }
  void SetTextblockText(std::u16string_view name, std::u16string text) override {
    engine_.store_.SetTextblockText(name, std::move(text));
  }
  std::u16string DefinePublic(std::u16string_view item, bool inModuleBody, bool isModuleDim) override {
    return Guard([&] {
      return engine_.store_.DefinePublic(CompileDeclarations(item), inModuleBody, isModuleDim, context_);
    });
  }
  std::u16string DefineGlobalHashTables(std::u16string_view list, bool isModuleDim) override {
    return Guard([&] {
      // Returns an empty text on success, because DefineHashTables gives no message of its own.
      engine_.store_.DefineHashTables(engine_.store_.Globals(), CompileHashTables(list), isModuleDim, true, context_);
      return std::u16string();
    });
  }
  void DefineModule(std::u16string_view name, int number) override {
    engine_.store_.Modules().AddWithValue(name, number);
  }
  bool ResolveLogPath(std::u16string_view text, std::u16string& path) override {
    // A blank text leaves `path` unchanged and reports false.
    if (TrimBlanksView(text).empty()) return false;
    path = ResolvePath(TrimBlanks(text));
    return true;
  }
  std::u16string ExpandEscapes(std::u16string_view text) override {
    return ::orba::lang::ExpandEscapes(text, false);
  }

 private:
  // Turns a ScriptError into its message; any other exception still propagates.
  template <typename F>
  std::u16string Guard(F f) {
    try {
      return f();
    } catch (const ScriptError& error) {
      return error.message;
    }
  }

  TUScript& engine_;
  EvalContext context_;
  DefinitionsPass pass_;
};

// Null on any system thread that is not inside a ThreadScope, such as a host or debugger thread.
thread_local const TUScript* TUScript::currentEngine_ = nullptr;
thread_local ThreadState* TUScript::currentThread_ = nullptr;

TUScript::TUScript(EngineHost& host) : host_(host), mainThread_(std::make_unique<ThreadState>()) {}

TUScript::~TUScript() {
  // Workers still running (a run that ended by an exception) are told to
  // stop and waited for: they use this engine.
  stopFlag_ = true;
  // Setting stopFlag_ before waiting lets running workers see the stop and end, so none of them
  // outlives the engine they use.
  WaitForThreads();
}

ThreadState& TUScript::CurrentThread() {
  // A thread outside any ThreadScope of this engine is served by the main script's state.
  return currentEngine_ == this && currentThread_ ? *currentThread_ : *mainThread_;
}

const ThreadState* TUScript::CurrentThreadIfAny() const {
  return currentEngine_ == this ? currentThread_ : nullptr;
}

bool TUScript::StopPendingHere() const {
  const ThreadState* thread = CurrentThreadIfAny();
  // A worker asked to quit (CTRLTRD) stops like a run asked to stop.
  const bool quitting = thread && thread->control.load(std::memory_order_relaxed) == kThreadQuit;
  if (!quitting && !stopRequest_.load(std::memory_order_relaxed)) return false;
  // A pending stop does not apply while this thread holds it (stopHeld > 0); a thread that is not
  // a script thread always obeys it.
  return !thread || thread->stopHeld == 0;
}

void TUScript::ResetForRun() {
  // Workers of the previous run must see a stop before they are waited for; only then is the flag
  // cleared for the new run.
  stopFlag_ = true;
  WaitForThreads();
  stopFlag_ = false;
  stopRequest_ = false;
  exitCodeRequested_ = false;
  exitCode_ = 0;
  checkMode_ = false;
  errorShown_ = false;
  loaded_ = false;
  program_.Clear();
  definitions_.Clear();
  store_.ResetForRun();
  fends_.clear();
  parameters_.clear();
  // A fresh ThreadState drops the last run's compiled statements, activations, counters and kept
  // frame storage.
  mainThread_ = std::make_unique<ThreadState>();
}

const std::vector<Activation*>& TUScript::MainActivations() const {
  static const std::vector<Activation*> none;
  // Returns an empty list when there is no main thread state.
  return mainThread_ ? mainThread_->activations : none;
}

bool TUScript::Load(const std::u16string& mainPath) { return Load(AssembleProgram(mainPath, false, host_)); }

bool TUScript::Load(AssembledProgram assembled) {
  ResetForRun();
  // Load resets first, so a refused program still leaves emptied stores, and stopFlag_ set marks
  // that nothing is running.
  if (assembled.failed || assembled.newlyAccepted) {
    stopFlag_ = true;
    return false;
  }
  program_.files = std::move(assembled.files);
  // CheckProgram runs only after a successful Precompile; on either failure the log is flushed
  // under the output lock so messages from other threads do not interleave with it.
  if (!Precompile(assembled.lines) || !CheckProgram()) {
    stopFlag_ = true;
    std::lock_guard lock(outputLock_);
    log_.Flush();
    return false;
  }
  loaded_ = true;
  return true;
}

bool TUScript::Precompile(const std::vector<std::u16string>& programText) {
  Precompiler precompiler(*this);
  BuildStatementLists(programText, program_, precompiler);
  // Block matching and constructor checks need a finished definitions pass.
  if (precompiler.FinishPass()) {
    MatchBlocks(program_.statements, program_.kinds);
    CheckConstructors(program_.statements, definitions_);
  }
  // The script's log options hold from here on, so that its precompile
  // errors reach its log.
  ApplyLogOptions();
  for (const auto& name : definitions_.dlls.names) store_.DllNames().Add(name);
  // Every function's FEND, so that a call finds its body's end at once,
  // and its parameters, parsed once for all script threads.
  fends_.assign(program_.size(), program_.size());
  parameters_.clear();
  parameters_.resize(program_.size());
  callLayouts_.assign(program_.size(), 0);
  for (const auto& f : definitions_.functions.Entries()) {
    for (size_t i = f.header + 1; i < program_.size(); ++i) {
      if (program_.kinds[i] == kFend) {
        fends_[f.header] = i;
        break;
      }
    }
    // A header listed more than once is parsed once and gets a single layout key.
    if (f.header < program_.size() && !parameters_[f.header]) {
      parameters_[f.header] = std::make_unique<const ParameterList>(ParseParameterList(program_.statements[f.header]));
      callLayouts_[f.header] = THensuFmt::NewCallLayoutKey();
    }
  }
  if (definitions_.immediateError) {
    const auto& e = *definitions_.immediateError;
    // An error with no valid statement is shown without a location.
    ShowPrecompileError(e.message, e.statement < program_.size() ? LocationText(e.statement) : u"");
    return false;
  }
  return true;
}

RunResult TUScript::Run(const std::vector<std::u16string>& parameters) {
  if (!loaded_) return RunResult::kNotStarted;
  ThreadState& thread = *mainThread_;
  ThreadScope scope(*this, thread);
  // Each run gets its own copy of the kinds and one empty compiled slot per statement, because
  // statements are classified and compiled during the run.
  thread.kinds = program_.kinds;
  thread.compiled.clear();
  thread.compiled.resize(program_.size());
  thread.expressions.Clear();
  checkMode_ = false;
  if (builtins_) builtins_->StartOfRun();

  try {
    // Module constructors first, in the order the modules appear.
    for (const auto& module : definitions_.modules.NamesInOrder()) {
      if (Stopped()) break;
      // A module's constructor is the function named "M.M" for module M; it runs with no caller
      // and no arguments.
      if (const FunctionEntry* ctor = definitions_.functions.Find(module + u"." + module))
        InvokeUserFunction(*ctor, module, nullptr, nullptr, {}, {}, false, thread);
    }
    if (!Stopped()) {
      if (const FunctionEntry* main = definitions_.functions.Find(u"__MAIN__")) {
        std::vector<Value> values;
        for (const auto& p : parameters) values.push_back(Value::String(p));
        // Every parameter becomes a string value, and each one's argument text is empty; the final
        // true selects PARAM_STR binding.
        InvokeUserFunction(*main, u"", nullptr, nullptr, std::vector<std::u16string>(parameters.size()),
                           std::move(values), true, thread);
      }
    }
  } catch (const InternalError& error) {
    ShowInternalError(error);
  }
  // The script's threads end their work (or see the stop) first.
  WaitForThreads();
  if (builtins_) builtins_->EndOfRun();
  log_.Flush();
  // The error flag is read before stopFlag_ is set. The result order is: an error wins over a stop
  // request, which wins over a normal end.
  const bool errored = errorShown_;
  stopFlag_ = true;
  // Clearing loaded_ means a second Run without another Load returns kNotStarted.
  loaded_ = false;
  if (errored) return RunResult::kError;
  if (stopRequest_.load()) return RunResult::kStopped;
  return RunResult::kFinished;
}

void TUScript::ApplyLogOptions() {
  // The settings give the defaults; OPTION LOGFILE / LOGPATH / LOGLINES
  // override them for this run.
  const ScriptOptions& o = definitions_.options;
  const std::u16string settings = SettingsFolder(true) + platform::PathSeparator() + u"ORBA.INI";
  // A negative logLines means the script gave no OPTION LOGLINES, so the LogLines value of
  // ORBA.INI's SET section applies.
  log_.SetMaxLines(o.logLines >= 0 ? o.logLines : RunLog::MaxLinesFromSetting(IniReadValue(u"SET", u"LogLines", settings)));
  log_.SetMode(o.logMode);
  log_.SetPath(o.logPath.empty() ? defaultLogPath_ : o.logPath);
  if (o.clearLogBuffer) log_.ClearBuffer();
}

RunResult TUScript::RunFile(const std::u16string& mainPath, const std::vector<std::u16string>& parameters) {
  if (!Load(mainPath)) return RunResult::kNotStarted;
  return Run(parameters);
}

// ---- The error path ------------------------------------------------------------

void TUScript::OnError(THensuFmt& frame, const std::u16string& message) {
  // While a stop is pending for this thread the error is dropped, so the stop can proceed without
  // an error message.
  if (StopPendingHere()) return;
  throw ScriptError(message);
}

std::u16string TUScript::LocationText(size_t index) const {
  if (index >= program_.size()) return {};
  std::u16string prefix;
  const StatementPosition& position = program_.positions[index];
  // File 0 gets no prefix; an index outside the file list also gets none.
  if (position.file > 0 && static_cast<size_t>(position.file) < program_.files.size())
    prefix = IncludeName(program_.files[static_cast<size_t>(position.file)].path) + u": ";
  const SourceLine& source = program_.sourceLines[index];
  // The loader's internal markers are shown in their script spelling, for example <#_CR> becomes
  // <#CR>.
  const std::u16string text = ReplaceAll(ReplaceAll(ReplaceAll(source.text, u"<#_DBL>", u"<#DBL>"), u"<#_CR>", u"<#CR>"), u"<#_TAB>",
                    u"<#TAB>");
  const std::string line = std::to_string(source.line);
  // The decimal digits are ASCII, so widening each char gives the same digits in UTF-16.
  const std::u16string number(line.begin(), line.end());
  return MessagesInJapanese() ? prefix + number + u"行目: " + text : prefix + u"at line " + number + u": " + text;
}

namespace {

// What the user sees: a message over 255 characters is cut, and the number
// of a "SyntaxError-<code>" is hidden (the log keeps it).
std::u16string DisplayText(const std::u16string& message, const std::u16string& location) {
  // A message over 255 characters keeps its first 255 and is followed by " ...\r".
  std::u16string shown = message.size() > 255 ? message.substr(0, 255) + u" ...\r" : message;
  std::u16string full = shown + u"\r" + location;
  std::u16string upper = UpperCase(full);
  // Each search starts one past the last hit, so every occurrence is found in the uppercased copy,
  // and the matching positions of `full` are changed.
  for (size_t at = upper.find(u"SYNTAXERROR-"); at != std::u16string::npos; at = upper.find(u"SYNTAXERROR-", at + 1)) {
    // Offset 11 is the hyphen after the eleven letters of SYNTAXERROR. The hyphen and up to three
    // following digits become blanks: "SyntaxError-1234" turns into "SyntaxError    4".
    size_t p = at + 11;
    full[p] = u' ';
    for (int k = 0; k < 3 && p + 1 < full.size() && full[p + 1] >= u'0' && full[p + 1] <= u'9'; ++k) full[++p] = u' ';
  }
  return full;
}

}  // namespace

void TUScript::ShowFatal(const ScriptError& error) {
  // The first error of any script thread is shown; it ends the whole run.
  std::lock_guard lock(outputLock_);
  // Runs under outputLock_. Once the run has stopped or an error has been shown, later errors from
  // any thread are dropped.
  if (stopFlag_ || errorShown_) return;
  // The debugger shows the failing line (the script's own thread only).
  if (error.statement < program_.size() && CurrentThread().threadNumber == 0 && host_.WantsStatementHook())
    host_.StatementHook(error.header, program_.PositionEntry(error.statement), true, false);
  const std::u16string message = TrimBlanks(error.message);
  // Carriage returns become two spaces, so the log records each error on one line.
  log_.Write(ReplaceAll(message + u"\r" + error.location, u"\r", u"  "));
  host_.ShowError(DisplayText(message, error.location));
  errorShown_ = true;
  // Setting stopFlag_ is what makes every other script thread stop after the first error.
  stopFlag_ = true;
}

void TUScript::ShowInternalError(const InternalError& error) {
  // The prefix is chosen by message language; the location is copied over, so the error shows and
  // logs like any located error.
  ScriptError shown(Msg(u"内部エラー: ", u"Internal error: ") + error.what);
  shown.location = error.location;
  shown.header = error.header;
  shown.statement = error.statement;
  shown.located = true;
  ShowFatal(shown);
}

void TUScript::ShowPrecompileError(const std::u16string& message, const std::u16string& location, size_t header,
                                   size_t statement) {
  ScriptError error(message);
  error.location = location;
  error.header = header;
  error.statement = statement;
  error.located = true;
  ShowFatal(error);
}

bool TUScript::ReportErrorAskAbort(THensuFmt& frame, const std::u16string& message) {
  // During a stop no question is asked and the caller does not go on.
  if (IsStopping()) return false;
  // A TRY of the script takes it like any other error: an EXCEPT anywhere
  // on this thread handles it, a FINALLY of this function runs and the run
  // ends with the message.
  ThreadState& thread = CurrentThread();
  // A handler anywhere on this thread counts, as does an open TRY in the activation that owns
  // `frame`, found by searching from the innermost.
  bool insideTry = thread.exceptHandlers > 0;
  for (auto it = thread.activations.rbegin(); it != thread.activations.rend() && !insideTry; ++it) {
    if (&(*it)->frame == &frame) insideTry = !(*it)->tryStack.empty();
  }
  if (!insideTry) {
    const std::u16string text = TrimBlanks(message) + u"\r" + Msg(u"中断しますか？", u"Do you want to abort?");
    bool abort = true;
    {
      std::lock_guard lock(outputLock_);
      // The question is asked under outputLock_, so it cannot interleave with PRINT output or
      // another thread's error.
      abort = host_.AskAbort(text);
    }
    // Answering No drops the error and tells the caller to continue the run.
    if (!abort) return true;
  }
  ReportError(frame, message);
  return false;
}

void TUScript::PrintLine(const std::u16string& text) {
  // Holding the lock keeps the log and the host window in the same line order across threads.
  std::lock_guard lock(outputLock_);
  log_.Write(text);
  host_.PrintLine(text);
}

double TUScript::LookupNumericName(std::u16string_view name) const {
  // With no builtin library, every name is reported as not numeric.
  return builtins_ ? builtins_->LookupNumericName(name) : kNotNumericName;
}

std::u16string TUScript::LookupTextName(std::u16string_view name) const {
  return builtins_ ? builtins_->LookupTextName(name) : std::u16string();
}

bool TUScript::ComErrorFlag(const EvalContext&) const {
  const ThreadState* thread = CurrentThreadIfAny();
  // Outside a script thread, the main script's flag is reported; the context is not used.
  return (thread ? thread : mainThread_.get())->comErrorFlag;
}

void TUScript::ReportComFailure(THensuFmt& frame, const std::u16string& message) {
  ThreadState& thread = CurrentThread();
  // The flag is set even when COM errors are ignored; only the error report is skipped.
  thread.comErrorFlag = true;
  if (!thread.comErrorsIgnored) ReportError(frame, message);
}

}  // namespace orba::lang
