// The statement executor: runs the statements of one activation. Block
// statements run their bodies by calling ExecuteStatement again, so nesting
// in the script is nesting of calls here; jumps use the partner distances
// the block matcher wrote, never a search.
#pragma once

#include <string>

#include "engine/lang/run/activation.h"
#include "engine/lang/compile/compiled_statement.h"

namespace orba::lang {

class TUScript;
struct ThreadState;

class Executor {
 public:
  Executor(TUScript& engine, ThreadState& thread);

  // Runs the function body: offset 1 up to the FEND.
  void RunBody(Activation& a);
  // Executes the statement at the activation's offset and leaves the offset
  // on the statement after it (after the closing partner of a block).
  void ExecuteStatement(Activation& a);
  // Runs the FINALLY parts of every active TRY block, innermost first.
  void RunPendingFinally(Activation& a);

 private:
  EvalContext Context(Activation& a);
  const CompiledStatement& Compiled(size_t index, int kind);
  std::unique_ptr<CompiledStatement> Compile(size_t index, int kind);
  int Classify(const std::u16string& text, Activation& a);
  void Hook(Activation& a, size_t index, bool leaving);
  void MaybePump();

  // Runs statements from offset `from` up to (not including) `to`.
  void RunRange(Activation& a, int from, int to);

  void ExecuteIf(Activation& a, const CompiledStatement& s);
  void ExecuteFor(Activation& a, const CompiledStatement& s);
  void ExecuteForIn(Activation& a, const CompiledStatement& s);
  void ExecuteWhile(Activation& a, const CompiledStatement& s);
  void ExecuteRepeat(Activation& a, const CompiledStatement& s);
  void ExecuteSelect(Activation& a, const CompiledStatement& s);
  void ExecuteTry(Activation& a, const CompiledStatement& s);
  void ExecuteBreak(Activation& a, const CompiledStatement& s, bool isBreak);
  void ExecuteExitExit(Activation& a, const CompiledStatement& s);
  void ExecuteWith(Activation& a, const CompiledStatement& s);
  void ExecuteCallFile(Activation& a, const CompiledStatement& s);
  // One iteration's end for a loop body: handles pending CONTINUE / BREAK.
  // Returns true when the loop must end.
  bool LoopShouldEnd(Activation& a, size_t withDepth);
  bool IsTrue(Activation& a, const Value& value, const char16_t* context);
  Value Evaluate(Activation& a, const CompiledExpression& expression, bool allowShortCircuit, bool& failed);

  TUScript& engine_;
  ThreadState& thread_;
  // The debugger wants to see every statement (main script only).
  const bool hookWanted_;
};

}  // namespace orba::lang
