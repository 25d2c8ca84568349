/*
 * Runs the statements of one function activation on one script thread. ExecuteStatement is the
 * single entry for every statement: it calls the debugger hook or the message pump, honours a
 * suspend or a pending stop, decides lazily what a plain line is, and compiles each statement once
 * into a per-thread cache before running it. Block statements (IFB, FOR, FOR-IN, WHILE, REPEAT,
 * SELECT, TRY) run their inner offsets through RunRange, which calls ExecuteStatement again. Each
 * block then sets the offset to its closing statement, so ExecuteStatement's final step lands just
 * past it. BREAK, CONTINUE, EXIT and stops travel as counters and flags on the Activation, read in
 * LoopShouldEnd, while the TRY stack lets FINALLY parts run on the way out. Script errors travel
 * as ScriptError exceptions.
 */
#include "engine/lang/run/executor.h"

#include <cmath>
#include <exception>

#include "engine/common/message_language.h"
#include "engine/common/string_helpers.h"
#include "engine/common/utf.h"
#include "engine/lang/run/engine.h"
#include "engine/lang/run/expression_ops.h"
#include "engine/lang/data/number_text.h"
#include "engine/lang/load/statement_kinds.h"
#include "engine/lang/compile/text_scan.h"
#include "engine/platform/platform.h"

namespace orba::lang {
namespace {

// Parts of a block operand, separated by the backquote.
std::vector<std::u16string_view> OperandParts(std::u16string_view operand) {
  // Always yields at least one part: an empty operand gives one empty part, and a separator at
  // either end gives an empty part there, so "a`3`" gives "a", "3" and "".
  std::vector<std::u16string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = operand.find(kOperandSeparator, start);
    parts.push_back(operand.substr(start, at == std::u16string_view::npos ? operand.npos : at - start));
    if (at == std::u16string_view::npos) return parts;
    start = at + 1;
  }
}

// Reads an optional minus sign and then the leading digits, stopping at the first non-digit: "
// -12x" gives -12, and "" or "x" gives 0. Accumulation stops once the value passes 1000000000.
int ToInt(std::u16string_view text) {
  text = TrimBlanksView(text);
  bool negative = !text.empty() && text.front() == u'-';
  if (negative) text.remove_prefix(1);
  long long v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    v = v * 10 + (c - u'0');
    if (v > 1000000000) break;
  }
  return static_cast<int>(negative ? -v : v);
}

// SELECT compares its selector and case values as variants, after turning
// texts to upper case (unless OPTION SAMESTR) and a missing object into the
// NOTHING marker.
Value PrepareCaseValue(Value value, bool sameStr) {
  // Turning NOTHING into a text marker lets a NOTHING selector equal a NOTHING case through the
  // plain text comparison in CaseEquals.
  if (value.IsNothing()) return Value::String(std::u16string(kNothingMarker));
  if (value.IsString() && !sameStr) return Value::String(UpperCase(value.StringText()));
  return value;
}

bool CaseEquals(const Value& selector, const Value& value) {
  if (selector.IsNull() || value.IsNull()) return false;
  if (selector.IsString() && value.IsString()) return selector.StringText() == value.StringText();
  if (selector.IsEmpty() && value.IsString()) return value.StringText().empty();
  if (value.IsEmpty() && selector.IsString()) return selector.StringText().empty();
  if (selector.IsObjectKind() || value.IsObjectKind()) {
    return selector.IsObjectKind() && value.IsObjectKind() && selector.ObjectPointer() == value.ObjectPointer();
  }
  const auto a = ToDouble(selector);
  const auto b = ToDouble(value);
  return a && b && *a == *b;
}

// FOR-IN over a text: one value per character, a surrogate pair counting
// as one.
std::vector<Value> Characters(const std::u16string& text) {
  // A letter followed by a surrogate pair (three code units) gives two values. A high surrogate
  // with no low one after it stays a one-unit value of its own.
  std::vector<Value> out;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t n = 1;
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF)
      n = 2;
    out.push_back(Value::String(text.substr(i, n)));
    i += n - 1;
  }
  return out;
}

// The elements of a declared array in flat order; with leading indices,
// those of the sub-array they select.
std::vector<Value> ArraySlotElements(const VariableSlot& slot, const std::vector<int64_t>& leading) {
  // Values are stored flat, last index fastest, and each bound is an upper bound, so a dimension
  // holds bound+1 entries. With bounds {2,3} (12 values) and leading {1}: count = 12/3 = 4 and
  // begin = 1*4 = 4, so values 4 to 7 are returned. A leading index out of range gives an empty
  // list.
  size_t begin = 0;
  size_t count = slot.values.size();
  for (size_t k = 0; k < leading.size() && k < slot.bounds.size(); ++k) {
    count /= static_cast<size_t>(slot.bounds[k] + 1);
    if (leading[k] < 0 || leading[k] > slot.bounds[k]) return {};
    begin += static_cast<size_t>(leading[k]) * count;
  }
  return std::vector<Value>(slot.values.begin() + static_cast<std::ptrdiff_t>(begin),
                            slot.values.begin() + static_cast<std::ptrdiff_t>(begin + count));
}

// Keeps a pending stop from this thread while FINALLY parts run.
class StopHold {
 public:
  // Counts holds rather than setting a flag, so nested holds (a FINALLY inside a FINALLY) release
  // only when the outermost one ends. With hold false nothing changes. Copying is deleted so each
  // increment is matched by exactly one decrement.
  StopHold(ThreadState& thread, bool hold) : thread_(thread), hold_(hold) {
    if (hold_) ++thread_.stopHeld;
  }
  ~StopHold() {
    if (hold_) --thread_.stopHeld;
  }
  StopHold(const StopHold&) = delete;
  StopHold& operator=(const StopHold&) = delete;

 private:
  ThreadState& thread_;
  bool hold_;
};

}  // namespace

// hookWanted_ is fixed for the executor's lifetime: only thread 0, with a host that asks for it,
// ever calls StatementHook.
Executor::Executor(TUScript& engine, ThreadState& thread)
    : engine_(engine), thread_(thread), hookWanted_(thread.threadNumber == 0 && engine.host_.WantsStatementHook()) {}

// Built afresh for each use from the shared store, the engine, this activation's frame and this
// thread's number.
EvalContext Executor::Context(Activation& a) {
  return EvalContext{engine_.store_, engine_, a.frame, thread_.threadNumber};
}

// Short-circuiting is allowed by the callers that evaluate IFB, WHILE and UNTIL conditions. The
// failed flag, not the returned value, tells whether the result may be used.
Value Executor::Evaluate(Activation& a, const CompiledExpression& expression, bool allowShortCircuit, bool& failed) {
  EvalContext context = Context(a);
  EvalOutcome outcome = ::orba::lang::Evaluate(expression, context, allowShortCircuit);
  failed = outcome.failed;
  return std::move(outcome.value);
}

// IsZero gives no value for a non-number. That case is reported with the statement's prefix, such
// as "WHILE-WEND: ", and the condition counts as false.
bool Executor::IsTrue(Activation& a, const Value& value, const char16_t* context) {
  const auto zero = IsZero(value);
  if (!zero) {
    // A condition must be a number (the checks pass refuses literal texts).
    engine_.ReportError(a.frame,
                        std::u16string(context) + Msg(u"条件式の値が数値ではありません", u"The condition is not a number"));
    return false;
  }
  return !*zero;
}

void Executor::MaybePump() {
  // The clock is read every 64 statements only; messages are processed
  // when 10 ms have passed, so a stop stays instant without a system call
  // per statement.
  if (++thread_.statementsSincePump < 64) return;
  // Example: after 64 statements the clock is read. If only 4 ms have passed since the last pump,
  // the counter is already reset and nothing else happens until the next 64.
  thread_.statementsSincePump = 0;
  const uint64_t now = platform::TickCountMs();
  if (now - thread_.lastPump < 10) return;
  thread_.lastPump = now;
  platform::ProcessPendingMessages();
  // The host's Idle and the log's minute check run at the same 10 ms cadence as the message loop.
  engine_.host_.Idle();
  engine_.log_.FlushIfMinutePassed();
}

// The index is an absolute program index, not an offset. Threads other than 0 neither hook nor
// pump here. While an exit, a break, a continue or a stop is unwinding, the hook and the pump are
// both skipped.
void Executor::Hook(Activation& a, size_t index, bool leaving) {
  if (thread_.threadNumber != 0) return;
  if (!hookWanted_) {
    MaybePump();
    return;
  }
  if (a.exit || a.breakCount > 0 || a.continueCount > 0 || engine_.Stopped()) return;
  {
    const Program& p = engine_.program_;
    // An expanded single-line IF is one step: its IFB shares the position
    // of the statement after it.
    const bool singleLineIf = !leaving && p.kinds[index] == kIfb && index + 1 < p.size() &&
                              p.positions[index] == p.positions[index + 1];
    if (!singleLineIf) engine_.host_.StatementHook(a.header, p.PositionEntry(index), false, leaving);
  }
  MaybePump();
}

// The dotted name is read only from the assignment target or the call. "X = OBJ.Value" is
// kAssignment, "OBJ.Value = 1" is kComAssignment, and "MOD.F()" is kCall when MOD.F is a module
// member. A "THREAD" assignment returns kPlain so ExecuteStatement never caches it.
int Executor::Classify(const std::u16string& text, Activation& a) {
  const size_t equals = FindOutside(text, u'=', kOutsideQuotes | kOutsideParens);
  std::u16string_view target = text;
  if (equals != std::u16string_view::npos) {
    const std::u16string_view source = TrimBlanksView(std::u16string_view(text).substr(equals + 1));
    if (source.rfind(u"THREAD ", 0) == 0) return kPlain;  // classified again each time
    target = TrimBlanksView(std::u16string_view(text).substr(0, equals));
  }
  // The name ends at its first index or argument list: "SLEEP(0.5)" is no
  // member call.
  const std::u16string_view name = target.substr(0, target.find_first_of(u"[("));
  const bool com = name.find(u'.') != std::u16string_view::npos && !engine_.store_.IsModuleMember(name, a.frame);
  if (equals != std::u16string_view::npos) return com ? kComAssignment : kAssignment;
  return com ? kComCall : kCall;
}

// Offsets read from operand fields are counts relative to this statement. Missing fields fall back
// to defaults: closer and endIf 1, elseIf and elseAt -1 (none), and STEP "1".
std::unique_ptr<CompiledStatement> Executor::Compile(size_t index, int kind) {
  auto s = std::make_unique<CompiledStatement>();
  s->kind = kind;
  const std::u16string& text = engine_.program_.statements[index];
  s->text = text;
  const auto parts = OperandParts(text);
  switch (kind) {
    case kAssignment: {
      const size_t equals = FindOutside(text, u'=', kOutsideQuotes | kOutsideParens);
      s->assignment = CompileAssignment(TrimBlanksView(std::u16string_view(text).substr(0, equals)),
                                        TrimBlanksView(std::u16string_view(text).substr(equals + 1)));
      break;
    }
    case kComAssignment: {
      const size_t equals = FindOutside(text, u'=', kOutsideQuotes | kOutsideParens);
      s->text = std::u16string(TrimBlanksView(std::u16string_view(text).substr(0, equals)));
      s->expression = CompileExpression(TrimBlanksView(std::u16string_view(text).substr(equals + 1)));
      break;
    }
    case kCall:
      // "P" alone calls P without arguments.
      s->expression = CompileExpression(text.find(u'(') == std::u16string::npos ? text + u"()" : text);
      break;
    case kIfb:
      s->expression = CompileExpression(parts[0]);
      // Values of 0 or less mean the branch is absent, since ExecuteIf tests each one for > 0.
      s->elseIf = parts.size() > 1 ? ToInt(parts[1]) : -1;
      s->elseAt = parts.size() > 2 ? ToInt(parts[2]) : -1;
      s->endIf = parts.size() > 3 ? ToInt(parts[3]) : 1;
      break;
    case kFor:
      s->variable = CompilePlace(parts[0]);
      s->start = CompileExpression(parts.size() > 1 ? parts[1] : u"");
      s->end = CompileExpression(parts.size() > 2 ? parts[2] : u"");
      s->step = CompileExpression(parts.size() > 3 ? parts[3] : u"1");
      s->closer = parts.size() > 4 ? ToInt(parts[4]) : 1;
      break;
    case kForIn:
      s->variable = CompilePlace(parts[0]);
      s->text = std::u16string(TrimBlanksView(parts.size() > 1 ? parts[1] : u""));
      s->expression = CompileExpression(s->text);
      s->closer = parts.size() > 2 ? ToInt(parts[2]) : 1;
      break;
    case kWhile:
      s->expression = CompileExpression(parts[0]);
      s->closer = parts.size() > 1 ? ToInt(parts[1]) : 1;
      break;
    case kRepeat:
      s->closer = parts.size() > 1 ? ToInt(parts[1]) : 1;
      break;
    case kUntil:
    case kPrint:
    case kExitExit:
      s->expression = CompileExpression(text);
      break;
    case kSelect: {
      s->expression = CompileExpression(parts[0]);
      for (size_t i = 1; i < parts.size(); ++i) {
        const std::u16string_view part = parts[i];
        // Each later part is "offset,list", where list is SELEND, DEFAULT or case values. "3,1,2"
        // is a case at offset 3 with the items "1" and "2". A part with no comma gets an empty
        // list.
        const size_t comma = part.find(u',');
        const int offset = ToInt(part.substr(0, comma));
        const std::u16string_view list = comma == std::u16string_view::npos ? u"" : part.substr(comma + 1);
        if (list == u"SELEND") {
          s->closer = offset;
          continue;
        }
        CaseEntry entry;
        entry.offset = offset;
        entry.isDefault = list == u"DEFAULT";
        if (!entry.isDefault) {
          for (const auto& item : SplitTopLevelList(list)) {
            // writtenAsEmpty marks an item that is the word EMPTY itself, which ExecuteSelect
            // matches differently from an expression that merely evaluates to EMPTY.
            entry.items.push_back({CompileExpression(item), item == u"EMPTY"});
          }
        }
        s->cases.push_back(std::move(entry));
      }
      break;
    }
    case kTry: {
      // "<k> <d1> <d2>"
      const auto fields = SplitOutside(text, u' ', 0);
      s->isExcept = !fields.empty() && ToInt(fields[0]) == 1;
      s->handler = fields.size() > 1 ? ToInt(fields[1]) : 1;
      // Both positions are relative to the TRY: "0 4 3" gives a FINALLY-type block whose handler
      // is at +4 and whose end is at +7.
      s->closer = s->handler + (fields.size() > 2 ? ToInt(fields[2]) : 1);
      break;
    }
    case kBreak:
    case kContinue:
      // A bare BREAK or CONTINUE leaves one loop.
      s->count = TrimBlanksView(text).empty() ? 1 : ToInt(text);
      break;
    case kWith:
      s->expression = CompileExpression(text);
      break;
    case kDim:
      s->declarations = CompileDeclarations(text);
      break;
    case kHashtbl:
      s->hashTables = CompileHashTables(text);
      break;
    default:
      break;
  }
  return s;
}

// Each thread has its own cache, indexed by statement. A slot is rebuilt when asked for another
// kind, as when the UNTIL line is compiled as kUntil by ExecuteRepeat.
const CompiledStatement& Executor::Compiled(size_t index, int kind) {
  auto& slot = thread_.compiled[index];
  if (!slot || slot->kind != kind) slot = Compile(index, kind);
  return *slot;
}

// Offset 0 is the function header, so the body starts at 1 and runs up to the offset of fend. It
// ends early on EXIT or an engine stop.
void Executor::RunBody(Activation& a) {
  const int end = static_cast<int>(a.fend - a.header);
  a.SetOffset(1);
  while (a.Offset() < end && !a.exit && !engine_.Stopped()) ExecuteStatement(a);
}

// Runs offsets from `from` up to but not including `to`. Once the activation is interrupted or the
// engine stops, it returns with the offset where it stands, and the calling block decides where to
// continue.
void Executor::RunRange(Activation& a, int from, int to) {
  a.SetOffset(from);
  while (a.Offset() < to && !a.Interrupted() && !engine_.Stopped()) ExecuteStatement(a);
}

void Executor::ExecuteStatement(Activation& a) {
  const size_t index = a.Index();
  // thread_.kinds is this thread's copy of the statement kinds, which Classify updates in place.
  int kind = thread_.kinds[index];
  if (kind != kExcept) Hook(a, index, false);
  // Engine hook: a worker suspended by CTRLTRD waits here, before its next
  // statement (thread_control.cpp); one asked to quit ends below.
  if (thread_.control.load(std::memory_order_relaxed) == kThreadSuspended) engine_.WaitWhileSuspended(thread_);
  // A stop aimed at this thread ends the activation here, first running the pending FINALLY parts
  // under OPTION OPTFINALLY.
  if (engine_.StopPendingHere()) {
    if (engine_.definitions_.options.optFinally) RunPendingFinally(a);
    a.exit = true;
    return;
  }
  if (a.Interrupted() || engine_.Stopped()) return;

  try {
    if (kind == kPlain) {
      const std::u16string& text = engine_.program_.statements[index];
      // An empty line is skipped, and its offset is advanced here because the step after the
      // switch is never reached.
      if (text.empty()) {
        a.SetOffset(a.Offset() + 1);
        return;
      }
      kind = Classify(text, a);
      // Once resolved, a kind is written back so later passes skip Classify. The THREAD form stays
      // kPlain and is parsed on every pass.
      if (kind != kPlain) thread_.kinds[index] = kind;
    }
    EvalContext context = Context(a);
    bool failed = false;
    switch (kind) {
      case kPlain: {  // "X = THREAD F()"
        const std::u16string& text = engine_.program_.statements[index];
        const size_t equals = FindOutside(text, u'=', kOutsideQuotes | kOutsideParens);
        const std::u16string_view target = TrimBlanksView(std::u16string_view(text).substr(0, equals));
        // The second substr drops the seven characters of "THREAD " from the trimmed source,
        // leaving the call text.
        const std::u16string_view call = TrimBlanksView(TrimBlanksView(std::u16string_view(text).substr(equals + 1)).substr(7));
        Value slot = engine_.StartThread(call, context, thread_);
        // The started thread's value is stored only when no stop is under way.
        if (!engine_.IsStopping()) engine_.store_.PutValue(target, std::move(slot), context);
        break;
      }
      case kThread:
        engine_.StartThread(engine_.program_.statements[index], context, thread_);
        break;
      case kAssignment: {
        const CompiledStatement& s = Compiled(index, kind);
        ExecuteAssignment(s.assignment, context);
        break;
      }
      case kComAssignment: {  // "OBJ.P[i] = value": the value first, then the put
        const CompiledStatement& s = Compiled(index, kind);
        const Value value = Evaluate(a, s.expression, false, failed);
        if (!failed && !engine_.IsStopping())
          engine_.RunMember(ObjectMembers::Form::kAssignment, s.text, &value, context);
        break;
      }
      case kComCall:
        engine_.RunMember(ObjectMembers::Form::kCall, engine_.program_.statements[index], nullptr, context);
        break;
      case kCall: {
        const CompiledStatement& s = Compiled(index, kind);
        Evaluate(a, s.expression, false, failed);
        break;
      }
      case kIfb: ExecuteIf(a, Compiled(index, kind)); break;
      case kFor: ExecuteFor(a, Compiled(index, kind)); break;
      case kForIn: ExecuteForIn(a, Compiled(index, kind)); break;
      case kWhile: ExecuteWhile(a, Compiled(index, kind)); break;
      case kRepeat: ExecuteRepeat(a, Compiled(index, kind)); break;
      case kSelect: ExecuteSelect(a, Compiled(index, kind)); break;
      case kTry: ExecuteTry(a, Compiled(index, kind)); break;
      case kPrint: {
        const CompiledStatement& s = Compiled(index, kind);
        Value value = Evaluate(a, s.expression, false, failed);
        if (!failed && !engine_.IsStopping()) engine_.PrintLine(ValueToText(value, TextForm::Plain));
        break;
      }
      case kDefDll: {
        // A declaration met at run time takes effect from here on.
        std::u16string_view rest = engine_.program_.statements[index];
        // The name runs up to the first "(", ":" or ";" and is qualified with the module name
        // inside a module. "[ ]" is normalised to "[]". A name already declared has its
        // declaration replaced; otherwise it is appended. Both lists change under dllLock_.
        const size_t end = rest.find_first_of(u"(:;");
        std::u16string name(TrimBlanksView(rest.substr(0, end)));
        if (!a.frame.moduleName.empty()) name = a.frame.moduleName + u"." + name;
        std::u16string declaration = end == std::u16string_view::npos ? u"" : std::u16string(rest.substr(end + 1));
        declaration = ReplaceAll(declaration, u"[ ]", u"[]");
        std::lock_guard lock(engine_.dllLock_);
        auto& dlls = engine_.definitions_.dlls;
        const int at = dlls.Find(name);
        if (at < 0) {
          dlls.names.push_back(name);
          dlls.declarations.push_back(std::u16string(TrimBlanksView(declaration)));
        } else {
          dlls.declarations[static_cast<size_t>(at)] = std::u16string(TrimBlanksView(declaration));
        }
        break;
      }
      case kDim: engine_.store_.DimStatement(Compiled(index, kind).declarations, context); break;
      case kHashtbl:
        engine_.store_.DefineHashTables(a.frame, Compiled(index, kind).hashTables, false, false, context);
        break;
      case kBreak: ExecuteBreak(a, Compiled(index, kind), true); break;
      case kContinue: ExecuteBreak(a, Compiled(index, kind), false); break;
      case kExit:
        RunPendingFinally(a);
        a.exit = true;
        break;
      case kCallFile: ExecuteCallFile(a, Compiled(index, kind)); break;
      case kExitExit: ExecuteExitExit(a, Compiled(index, kind)); break;
      case kWith: ExecuteWith(a, Compiled(index, kind)); break;
      case kEndwith:
        if (!a.withStack.empty()) a.withStack.pop_back();
        // After ENDWITH the frame's prefix is the enclosing WITH value, or an empty Value when
        // none is left.
        a.frame.withPrefix = a.withStack.empty() ? Value() : a.withStack.back();
        break;
      case kComErrIgn:
        // COMERRIGN also clears any COM error flag left from before.
        thread_.comErrorsIgnored = true;
        thread_.comErrorFlag = false;
        break;
      case kComErrRet: thread_.comErrorsIgnored = false; break;
      default:  // partners reached on their own, FEND, the no-op
        break;
    }
  } catch (ScriptError& error) {
    // Each frame records the error once, at its innermost statement: that
    // is what TRY_ERRMSG and TRY_ERRLINE show in this frame.
    if (error.recordedFrame != a.frame.Serial()) {
      error.recordedFrame = a.frame.Serial();
      a.frame.tryErrorMessage = TrimBlanks(error.message);
      a.frame.tryErrorLine = engine_.LocationText(a.Index());
      if (!error.located) {
        error.location = a.frame.tryErrorLine;
        error.located = true;
        error.header = a.header;
        error.statement = a.Index();
      }
    }
    throw;
  } catch (const std::bad_alloc&) {
    // A script may ask for more than there is (a text or an array too
    // large): that is its error, raised at this statement.
    engine_.ReportError(a.frame, u"Analysis: " + Msg(u"メモリが足りません", u"Out of memory"));
  } catch (const std::exception& ex) {
    // Anything else is a defect of the engine, not of the script.
    throw InternalError{Utf8ToUtf16(ex.what()), engine_.LocationText(index), a.header, index};
  }
  // Block executors leave the offset on their closing statement, so this increment always moves to
  // the statement after the block.
  a.SetOffset(a.Offset() + 1);
}

// Example: an IFB at offset 10 with elseAt 3 and endIf 5. True runs 11 to 12. False runs 14.
// Either way the offset is set to 15 (ENDIF), and ExecuteStatement then moves to 16.
void Executor::ExecuteIf(Activation& a, const CompiledStatement& s) {
  const int o = a.Offset();
  bool failed = false;
  const Value condition = Evaluate(a, s.expression, true, failed);
  if (!failed) {
    if (IsTrue(a, condition, u"IFB-ENDIF: ")) {
      const int stop = s.elseIf > 0 ? s.elseIf : s.elseAt > 0 ? s.elseAt : s.endIf;
      RunRange(a, o + 1, o + stop);
    } else if (s.elseIf > 0) {
      a.SetOffset(o + s.elseIf);
      // The ELSEIF runs as a nested IFB and sets its own offset, but the line after this branch
      // overrides it with this IFB's ENDIF.
      ExecuteStatement(a);  // the ELSEIF, an IFB of its own
    } else if (s.elseAt > 0) {
      RunRange(a, o + s.elseAt + 1, o + s.endIf);
    }
  }
  a.SetOffset(o + s.endIf);
}

bool Executor::LoopShouldEnd(Activation& a, size_t withDepth) {
  // A BREAK or CONTINUE that jumps out of WITH blocks opened inside the loop trims their prefixes
  // back to the depth at loop entry.
  if (a.continueCount > 0 || a.breakCount > 0) a.withStack.resize(std::min(a.withStack.size(), withDepth));
  // Example: CONTINUE 1 drops the count to 0 and the loop goes on. CONTINUE 2 leaves 1, so this
  // loop ends and the enclosing loop sees 1 and continues. BREAK 2 similarly ends this loop and
  // leaves 1 for the outer one to end as well.
  if (a.continueCount > 0) {
    --a.continueCount;
    return a.continueCount > 0;  // a count still above 0 continues an outer loop
  }
  if (a.breakCount > 0) {
    --a.breakCount;
    return true;
  }
  if (engine_.StopPendingHere() && !a.exit) {
    if (engine_.definitions_.options.optFinally) RunPendingFinally(a);
    a.exit = true;
  }
  return a.exit || engine_.Stopped();
}

// The loop variable gets the start value before END and STEP are evaluated, so those expressions
// already see it. An evaluation failure, a non-numeric value or a STEP of 0 skips the whole loop
// to NEXT.
void Executor::ExecuteFor(Activation& a, const CompiledStatement& s) {
  const int o = a.Offset();
  const int next = o + s.closer;
  EvalContext context = Context(a);
  bool failed = false;
  auto number = [&](const CompiledExpression& e, double& out) {
    const Value v = Evaluate(a, e, false, failed);
    if (failed) return false;
    const auto d = ToDouble(v);
    if (!d) {
      engine_.ReportError(a.frame, Msg(u"数値以外の値が指定された", u"Non-numeric value is specified"));
      return false;
    }
    out = *d;
    return true;
  };
  double start = 0, end = 0, step = 1;
  if (!number(s.start, start)) return a.SetOffset(next);
  engine_.store_.PutValue(s.variable.Name(), Value::Number(start), context);
  if (!number(s.end, end) || !number(s.step, step)) return a.SetOffset(next);
  if (step == 0) {
    engine_.ReportError(a.frame, Msg(u"STEP値がゼロである", u"STEP value is a zero"));
    return a.SetOffset(next);
  }
  const size_t withDepth = a.withStack.size();
  ++a.loopDepth;
  // The value at the top of an iteration is the one NEXT just stored
  // (nothing runs in between), so it is read from the variable only once.
  double v = 0;
  bool first = true;
  for (;;) {
    a.SetOffset(o);
    if (first) {
      const Value* local = engine_.store_.LocalScalar(s.variable.Name(), a.frame);
      // A local scalar is read directly; otherwise the value goes through the store. A non-numeric
      // value counts as 0.
      v = (local ? ToDouble(*local) : ToDouble(engine_.store_.GetValue(s.variable.Name(), context))).value_or(0);
      first = false;
    }
    // Example: 1 TO 3 STEP 1 runs with 1, 2 and 3, and ends when v is 4. 3 TO 1 STEP -1 runs 3, 2
    // and 1. 1 TO 0 runs nothing.
    if (step > 0 ? v > end : v < end) break;
    RunRange(a, o + 1, next);
    if (LoopShouldEnd(a, withDepth)) break;
    a.SetOffset(next);
    // With a debugger, the NEXT line and then the FOR line are each reported as a step.
    if (hookWanted_) Hook(a, a.header + static_cast<size_t>(next), false);
    // The next value comes from the value read at the top of this
    // iteration: assignments to the variable inside the body do not count.
    v += step;
    // A local scalar is written in place; other places go through PutValue.
    if (Value* slot = engine_.store_.LocalScalar(s.variable.Name(), a.frame)) {
      *slot = Value::Number(v);
    } else {
      engine_.store_.PutValue(s.variable.Name(), Value::Number(v), context);
    }
    a.SetOffset(o);
    if (hookWanted_) Hook(a, a.header + static_cast<size_t>(o), false);
    else MaybePump();
  }
  --a.loopDepth;
  a.SetOffset(next);
}

// The items are gathered into a vector before the first pass. In order, the list is tried as a
// declared array (optionally narrowed by leading indices), then as a hash table's keys, then as an
// evaluated value.
void Executor::ExecuteForIn(Activation& a, const CompiledStatement& s) {
  const int o = a.Offset();
  const int next = o + s.closer;
  EvalContext context = Context(a);
  std::vector<Value> items;
  bool expanded = false;
  // A declared array, or a hash table, named in the list: its elements (or
  // keys); otherwise the value of the list expression.
  const std::u16string_view list = s.text;
  const size_t bracket = list.find(u'[');
  const std::u16string name(list.substr(0, bracket));
  if (!name.empty() && name.find(u'.') == std::u16string::npos && name.find(u'(') == std::u16string::npos) {
    const ArrayArgument found = engine_.store_.ResolveArrayArgument(name, context, true);
    if (found.Found()) {
      const VariableSlot& slot = found.frame->Slot(found.slot);
      std::vector<int64_t> leading;
      bool usable = slot.IsArray();
      if (usable && bracket != std::u16string_view::npos) {
        const CompiledPlace place = CompilePlace(list);
        for (const auto& index : place.Name().indices) {
          bool failed = false;
          const Value v = Evaluate(a, index, false, failed);
          if (failed) return a.SetOffset(next);
          leading.push_back(static_cast<int64_t>(ToDouble(v).value_or(0)));
        }
        // Giving as many indices as dimensions selects one element, not a sub-array, so the list
        // falls through to ordinary evaluation.
        usable = leading.size() < slot.bounds.size();
      }
      if (usable) {
        std::lock_guard lock(engine_.store_.GlobalLock());
        items = ArraySlotElements(slot, leading);
        expanded = true;
      }
    }
    if (!expanded && bracket == std::u16string_view::npos) {
      TUZHash* table = nullptr;
      const int local = a.frame.FindHashTable(name);
      if (local >= 0) {
        table = &a.frame.HashTable(local);
      } else {
        const int global = engine_.store_.ModuleQualified(name, a.frame, VariableStore::GlobalTable::HashTables);
        if (global >= 0) table = &engine_.store_.Globals().HashTable(global);
      }
      if (table) {
        std::lock_guard lock(engine_.store_.GlobalLock());
        const int count = table->Count();
        for (int i = 0; i < count; ++i) items.push_back(Value::String(*table->KeyAt(i)));
        expanded = true;
      }
    }
  }
  if (!expanded) {
    bool failed = false;
    // forInList is set only while the list is evaluated. If forInListArray then names a variable
    // of this frame, that slot's values are used as the items.
    a.frame.forInList = true;
    a.frame.forInListArray.clear();
    const Value value = Evaluate(a, s.expression, false, failed);
    a.frame.forInList = false;
    if (failed) return a.SetOffset(next);
    const int listArray = a.frame.forInListArray.empty() ? -1 : a.frame.FindVariable(a.frame.forInListArray);
    a.frame.forInListArray.clear();
    if (listArray >= 0) {
      items = a.frame.Slot(listArray).values;
    } else if (value.IsArray()) {
      items = value.ArrayElements();
    } else if (value.IsObjectKind() && !value.IsNothing()) {
      // When the collection's items cannot be gathered, the loop is skipped.
      if (!engine_.CollectionItems(value, items, context)) return a.SetOffset(next);
    } else {
      items = Characters(ValueToText(value, TextForm::Plain));
    }
  }
  const size_t withDepth = a.withStack.size();
  ++a.loopDepth;
  for (const Value& item : items) {
    engine_.store_.PutValue(s.variable.Name(), item, context);
    RunRange(a, o + 1, next);
    if (LoopShouldEnd(a, withDepth)) break;
    a.SetOffset(next);
    if (hookWanted_) Hook(a, a.header + static_cast<size_t>(next), false);
    else MaybePump();
  }
  --a.loopDepth;
  a.SetOffset(next);
}

// The condition is evaluated at the top of each pass with short-circuiting. A failure or a false
// value ends the loop.
void Executor::ExecuteWhile(Activation& a, const CompiledStatement& s) {
  const int o = a.Offset();
  const int wend = o + s.closer;
  const size_t withDepth = a.withStack.size();
  ++a.loopDepth;
  for (;;) {
    a.SetOffset(o);
    bool failed = false;
    const Value condition = Evaluate(a, s.expression, true, failed);
    if (failed || !IsTrue(a, condition, u"WHILE-WEND: ")) break;
    RunRange(a, o + 1, wend);
    if (LoopShouldEnd(a, withDepth)) break;
    // With a debugger, WEND and then WHILE are each reported as a step, mirroring FOR's NEXT.
    if (hookWanted_) {
      a.SetOffset(wend);
      Hook(a, a.header + static_cast<size_t>(wend), false);
      a.SetOffset(o);
      Hook(a, a.header + static_cast<size_t>(o), false);
    } else {
      MaybePump();
    }
    if (LoopShouldEnd(a, withDepth)) break;  // a stop in an empty body
  }
  --a.loopDepth;
  a.SetOffset(wend);
}

// The body always runs at least once. The UNTIL line is compiled from the closer's absolute index,
// and a true condition or a failed evaluation ends the loop.
void Executor::ExecuteRepeat(Activation& a, const CompiledStatement& s) {
  const int o = a.Offset();
  const int until = o + s.closer;
  const CompiledStatement& condition = Compiled(a.header + static_cast<size_t>(until), kUntil);
  const size_t withDepth = a.withStack.size();
  ++a.loopDepth;
  for (;;) {
    RunRange(a, o + 1, until);
    if (LoopShouldEnd(a, withDepth)) break;
    a.SetOffset(until);
    if (hookWanted_) Hook(a, a.header + static_cast<size_t>(until), false);
    else MaybePump();
    bool failed = false;
    const Value value = Evaluate(a, condition.expression, true, failed);
    if (failed || IsTrue(a, value, u"REPEAT-UNTIL: ")) break;
    if (LoopShouldEnd(a, withDepth)) break;
  }
  --a.loopDepth;
  a.SetOffset(until);
}

// The selector is evaluated once. Cases are tried in order and the first match wins. A DEFAULT is
// remembered wherever it stands and runs only when no case matched. An item whose evaluation fails
// is skipped.
void Executor::ExecuteSelect(Activation& a, const CompiledStatement& s) {
  const int o = a.Offset();
  const int selend = o + s.closer;
  const bool sameStr = engine_.definitions_.options.sameStr;
  bool failed = false;
  const Value selector = PrepareCaseValue(Evaluate(a, s.expression, false, failed), sameStr);
  if (failed) return a.SetOffset(selend);
  // Example: a SELECT at 20 with cases at +1 and +4 and SELEND at +7. The first body runs 22 to 23
  // and the second 25 to 26.
  auto bodyEnd = [&](size_t i) { return i + 1 < s.cases.size() ? o + s.cases[i + 1].offset : selend; };
  std::optional<size_t> chosen;
  std::optional<size_t> fallback;
  for (size_t i = 0; i < s.cases.size() && !chosen; ++i) {
    const CaseEntry& entry = s.cases[i];
    if (entry.isDefault) {
      fallback = i;
      continue;
    }
    a.SetOffset(o + entry.offset);
    // Each CASE line tried is a debugger step, even one that does not match.
    Hook(a, a.Index(), false);
    for (const auto& item : entry.items) {
      bool itemFailed = false;
      const Value value = PrepareCaseValue(Evaluate(a, item.expression, false, itemFailed), sameStr);
      if (itemFailed) continue;
      // An EMPTY value matches only an EMPTY selector, unless it is the
      // word EMPTY itself.
      const bool matches = value.IsEmpty() && !item.writtenAsEmpty ? selector.IsEmpty() : CaseEquals(selector, value);
      if (matches) {
        chosen = i;
        break;
      }
    }
  }
  if (!chosen && fallback) {
    a.SetOffset(o + s.cases[*fallback].offset);
    Hook(a, a.Index(), false);
    chosen = fallback;
  }
  if (chosen) RunRange(a, o + s.cases[*chosen].offset + 1, bodyEnd(*chosen));
  a.SetOffset(selend);
  Hook(a, a.Index(), false);
}

void Executor::ExecuteTry(Activation& a, const CompiledStatement& s) {
  const int o = a.Offset();
  const int handler = o + s.handler;
  const int end = o + s.closer;
  // The entry records loopDepth so that ExecuteBreak can tell whether this TRY began inside the
  // innermost loop.
  a.tryStack.push_back(TryEntry{o, s.isExcept, handler, end, a.loopDepth});
  const size_t depth = a.tryStack.size();
  a.frame.tryErrorMessage.clear();
  a.frame.tryErrorLine.clear();
  if (s.isExcept) {
    ++a.exceptDepth;
    ++thread_.exceptHandlers;
  }
  // Pops this block's entry (and any inner ones) unless BREAK, EXIT or a
  // stop already did.
  auto pop = [&] {
    // A size below depth means BREAK or RunPendingFinally already popped this entry. Otherwise
    // this entry and any inner ones are popped from the top down, undoing their EXCEPT counts.
    if (a.tryStack.size() < depth) return;
    for (size_t i = a.tryStack.size(); i-- > depth - 1;) {
      if (a.tryStack[i].isExcept) {
        --a.exceptDepth;
        --thread_.exceptHandlers;
      }
    }
    a.tryStack.resize(depth - 1);
  };
  try {
    RunRange(a, o + 1, handler);
  } catch (ScriptError&) {
    pop();
    if (s.isExcept) {
      a.SetOffset(handler);
      Hook(a, a.Index(), false);
      RunRange(a, handler + 1, end);
      a.SetOffset(end);
      return;
    }
    RunRange(a, handler + 1, end);
    throw;
  }
  // Leaving by EXIT, BREAK, CONTINUE or a stop skips the FINALLY part here, since those paths run
  // it themselves. A normal end of an EXCEPT block skips its handler.
  const bool leftEarly = a.Interrupted() || engine_.Stopped();
  pop();
  if (!leftEarly && !s.isExcept) {
    a.SetOffset(handler);
    Hook(a, a.Index(), false);
    // A stop that came while the block ended (its last condition read 0)
    // still lets the FINALLY part run under OPTION OPTFINALLY.
    StopHold hold(thread_, engine_.definitions_.options.optFinally && engine_.StopPendingHere());
    RunRange(a, handler + 1, end);
  }
  a.SetOffset(end);
}

// Unwinds this activation's whole TRY stack from the innermost entry out. EXCEPT entries are
// dropped and their counts undone. Each FINALLY part runs in turn until one of them exits or the
// engine stops. The offset is restored afterwards.
void Executor::RunPendingFinally(Activation& a) {
  // Under OPTION OPTFINALLY a pending stop waits while the FINALLY parts
  // run (on this thread only).
  const bool holdStop = engine_.definitions_.options.optFinally;
  const int here = a.Offset();
  while (!a.tryStack.empty()) {
    const TryEntry entry = a.tryStack.back();
    a.tryStack.pop_back();
    if (entry.isExcept) {
      --a.exceptDepth;
      --thread_.exceptHandlers;
      continue;
    }
    {
      StopHold hold(thread_, holdStop);
      RunRange(a, entry.handlerOffset + 1, entry.endOffset);
    }
    if (a.exit || engine_.Stopped()) break;
  }
  a.SetOffset(here);
}

// Only the innermost TRY is checked. Its entry is popped before its FINALLY part runs, so the
// TRY's own end handling finds it gone. A count of 0 or less is raised to 1.
void Executor::ExecuteBreak(Activation& a, const CompiledStatement& s, bool isBreak) {
  // The innermost TRY, when it has a FINALLY part and began inside the
  // innermost loop, runs that part before the loop is left.
  if (!a.tryStack.empty() && a.loopDepth > 0) {
    const TryEntry top = a.tryStack.back();
    if (!top.isExcept && top.loopDepth == a.loopDepth) {
      a.tryStack.pop_back();
      const int here = a.Offset();
      const bool holdStop = engine_.definitions_.options.optFinally;
      StopHold hold(thread_, holdStop);
      RunRange(a, top.handlerOffset + 1, top.endOffset);
      a.SetOffset(here);
    }
  }
  (isBreak ? a.breakCount : a.continueCount) = s.count > 0 ? s.count : 1;
}

// Numeric text is truncated toward zero: "2.7" gives 2 and "-1.5" gives -1. TRUE and FALSE, in any
// case, give 1 and 0. Any other text leaves the exit code as it was. The whole engine is then
// asked to stop, after FINALLY parts under OPTION OPTFINALLY.
void Executor::ExecuteExitExit(Activation& a, const CompiledStatement& s) {
  if (s.expression.IsCompiled() && !TrimBlanksView(s.text).empty()) {
    bool failed = false;
    const Value value = Evaluate(a, s.expression, false, failed);
    if (!failed) {
      const std::u16string text = ValueToText(value, TextForm::Plain);
      if (IsNumericText(text, false, false)) {
        engine_.exitCode_ = static_cast<int>(std::trunc(TextToNumber(text)));
      } else if (UpperCase(text) == u"TRUE") {
        engine_.exitCode_ = 1;
      } else if (UpperCase(text) == u"FALSE") {
        engine_.exitCode_ = 0;
      }
    }
  }
  if (engine_.definitions_.options.optFinally) RunPendingFinally(a);
  engine_.exitCodeRequested_ = true;
  engine_.RequestStop();
  a.exit = true;
}

// THIS becomes the current module's name, and a module name stays as its text. Anything else is
// evaluated. If that evaluation fails, nothing is pushed.
void Executor::ExecuteWith(Activation& a, const CompiledStatement& s) {
  const std::u16string text(TrimBlanksView(s.text));
  Value prefix;
  if (text == u"THIS") {
    prefix = Value::String(a.frame.moduleName);
  } else if (engine_.store_.Modules().Contains(text)) {
    prefix = Value::String(text);
  } else {
    bool failed = false;
    prefix = Evaluate(a, s.expression, false, failed);
    if (failed) return;
  }
  a.withStack.push_back(prefix);
  a.frame.withPrefix = std::move(prefix);
}

void Executor::ExecuteCallFile(Activation& a, const CompiledStatement& s) {
  // "CALL <include name>[(arguments)]": the included file's procedure runs
  // with its arguments in PARAM_STR. An argument holding "<#" outside
  // string literals is passed as its text, unevaluated.
  const std::u16string& text = s.text;
  const size_t open = text.find(u'(');
  const std::u16string name(TrimBlanksView(std::u16string_view(text).substr(0, open)));
  std::vector<std::u16string> texts;
  std::vector<Value> values;
  if (open != std::u16string::npos) {
    // The argument list runs to the last ")", or to the end of the text when there is none after
    // the "(".
    const size_t close = text.rfind(u')');
    const std::u16string_view inner =
        std::u16string_view(text).substr(open + 1, close == std::u16string::npos || close < open ? text.npos : close - open - 1);
    for (const auto& argument : SplitTopLevelList(inner)) {
      texts.push_back(argument);
      if (FindOutside(argument, u"<#", kOutsideQuotes) != std::u16string_view::npos) {
        values.push_back(Value::String(argument));
        continue;
      }
      bool failed = false;
      // The evaluation ends at the first argument that fails or at a stop, and the call is then
      // not made.
      values.push_back(Evaluate(a, thread_.expressions.Get(-1, argument), false, failed));
      if (failed || engine_.IsStopping()) return;
    }
  }
  const FunctionEntry* f = engine_.definitions_.functions.Find(name);
  // A name that is not a known function is reported as SyntaxError-25.
  if (!f) {
    engine_.ReportError(a.frame, u"SyntaxError-25");
    return;
  }
  EvalContext context = Context(a);
  // The argument texts go along with their values, so an argument passed unevaluated still reaches
  // the callee as written.
  engine_.InvokeUserFunction(*f, u"", &a, &context, texts, std::move(values), true, thread_);
}

}  // namespace orba::lang
