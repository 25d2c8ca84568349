// Evaluating typical expressions from their compiled form: arithmetic,
// string plus, comparison, array element and hash-table reads, and the two
// assignments every loop has ("I = I + 1", "S = S + "x"").
#include <benchmark/benchmark.h>

#include <string>

#include "engine/lang/run/expression_eval.h"
#include "engine/lang/data/frame.h"
#include "engine/lang/run/runtime_hooks.h"
#include "engine/lang/data/variable_store.h"

namespace orba::lang {
namespace {

// Hooks that resolve only the name HASH_KEY to a number and keep evaluation errors silent, so no
// output is added inside a timed loop.
class QuietHooks : public RuntimeHooks {
 public:
  // HASH_KEY yields -101, which "H[42, HASH_KEY]" relies on; every other name returns
  // kNotNumericName.
  double LookupNumericName(std::u16string_view name) const override {
    return name == u"HASH_KEY" ? -101.0 : kNotNumericName;
  }

 protected:
  void OnError(THensuFmt&, const std::u16string&) override {}
};

// Members are built in declaration order, so context is declared last: the store, hooks and frame
// it is built from already exist when it is constructed.
struct Scene {
  VariableStore store;
  QuietHooks hooks;
  THensuFmt frame{true};
  EvalContext context{store, hooks, frame};

  // Seeds every variable the benchmarks read: I = 41, J = 7, a 16-letter S, A[i][5] = i for rows 0
  // to 99, H with keys key0 to key999, and public G = 5.
  Scene() {
    store.PutValue(u"I", Value::Number(41), context);
    store.PutValue(u"J", Value::Number(7), context);
    store.PutValue(u"S", Value::String(u"abcdefghijklmnop"), context);
    store.DimStatement(CompileDeclarations(u"A[99][9]"), context);
    for (int i = 0; i < 100; ++i)
      store.PutValue(u"A[" + std::u16string(std::to_string(i).begin(), std::to_string(i).end()) + u"][5]",
                     Value::Number(i), context);
    store.DefineHashTables(frame, CompileHashTables(u"H"), false, false, context);
    for (int i = 0; i < 1000; ++i) {
      const std::string key = "key" + std::to_string(i);
      store.PutValue(u"H[\"" + std::u16string(key.begin(), key.end()) + u"\"]", Value::Number(i), context);
    }
    store.DefinePublic(CompileDeclarations(u"G = 5"), false, false, context);
  }
};

// Each benchmark gets a fresh Scene, and the expression is compiled once outside the loop, so only
// Evaluate is timed; DoNotOptimize keeps the outcome from being discarded.
void Run(benchmark::State& state, const char16_t* text) {
  Scene scene;
  const CompiledExpression expression = CompileExpression(text);
  for (auto _ : state) {
    EvalOutcome outcome = Evaluate(expression, scene.context);
    benchmark::DoNotOptimize(outcome);
  }
}

void BM_Arithmetic(benchmark::State& state) { Run(state, u"I * 2 + 3 - J / 4"); }
void BM_Comparison(benchmark::State& state) { Run(state, u"I < 100 AND J >= 7"); }
void BM_StringComparison(benchmark::State& state) { Run(state, u"S = \"ABCDEFGHIJKLMNOP\""); }
void BM_StringPlus(benchmark::State& state) { Run(state, u"S + \"xyz\""); }
// With I = 41 this reads A[41][5], which the Scene set to 41.
void BM_ArrayElementRead(benchmark::State& state) { Run(state, u"A[I][5]"); }
void BM_HashTableRead(benchmark::State& state) { Run(state, u"H[\"key42\"]"); }
void BM_HashKeyAtPosition(benchmark::State& state) { Run(state, u"H[42, HASH_KEY]"); }
void BM_GlobalRead(benchmark::State& state) { Run(state, u"G + 1"); }
void BM_Call(benchmark::State& state) { Run(state, u"TRUE"); }

// Times compilation alone, with an array index and a built-in call in the text.
void BM_Compile(benchmark::State& state) {
  for (auto _ : state) {
    CompiledExpression expression = CompileExpression(u"I * 2 + A[I][5] - LEN(S, \"x\") / 4");
    benchmark::DoNotOptimize(expression);
  }
}

// Nothing resets I, so it keeps growing by one per iteration.
void BM_AssignIncrement(benchmark::State& state) {
  Scene scene;
  const CompiledAssignment assignment = CompileAssignment(u"I", u"I + 1");
  for (auto _ : state) benchmark::DoNotOptimize(ExecuteAssignment(assignment, scene.context));
}

void BM_AssignAppend(benchmark::State& state) {
  Scene scene;
  const CompiledAssignment assignment = CompileAssignment(u"S", u"S + \"x\"");
  int64_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExecuteAssignment(assignment, scene.context));
    // S is emptied with the clock paused every 100,000 appends; otherwise each append would copy
    // an ever longer string and later iterations would cost more.
    if (++n % 100000 == 0) {
      state.PauseTiming();
      scene.store.PutValue(u"S", Value::String(u""), scene.context);
      state.ResumeTiming();
    }
  }
}

BENCHMARK(BM_Arithmetic);
BENCHMARK(BM_Comparison);
BENCHMARK(BM_StringComparison);
BENCHMARK(BM_StringPlus);
BENCHMARK(BM_ArrayElementRead);
BENCHMARK(BM_HashTableRead);
BENCHMARK(BM_HashKeyAtPosition);
BENCHMARK(BM_GlobalRead);
BENCHMARK(BM_Call);
BENCHMARK(BM_Compile);
BENCHMARK(BM_AssignIncrement);
BENCHMARK(BM_AssignAppend);

}  // namespace
}  // namespace orba::lang

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
