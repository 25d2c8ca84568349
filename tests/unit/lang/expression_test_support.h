// A fake engine for the tests of values, variables and expressions: records
// reported errors and calls, and offers a few test functions.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/message_language.h"
#include "engine/common/utf.h"
#include "engine/lang/run/expression_eval.h"
#include "engine/lang/run/expression_ops.h"
#include "engine/lang/data/frame.h"
#include "engine/lang/run/runtime_hooks.h"
#include "engine/lang/data/value.h"
#include "engine/lang/data/variable_store.h"

namespace orba::lang::testing {

class FakeObject : public ComObject {
 public:
  explicit FakeObject(uintptr_t id) : id_(id) {}
  uintptr_t Identity() const override { return id_; }

 private:
  uintptr_t id_;
};

class FakeHooks : public RuntimeHooks {
 public:
  ScriptOptions options;
  bool stopping = false;
  bool checkMode = false;
  bool stopOnError = false;  // the error path stops the run, as without TRY
  std::vector<std::u16string> errors;
  std::vector<std::u16string> calls;  // call names in the order made
  std::map<std::u16string, double> numericNames;
  std::map<std::u16string, std::u16string> textNames;
  bool comErrorFlag = false;
  bool floatErrorsMasked = false;
  std::vector<std::u16string> comReads;
  std::vector<std::u16string> checkedNames;
  // Called on every reported error (after it is recorded), e.g. to move the
  // frame's position as a TRY handler would.
  std::function<void(THensuFmt&)> onError;

  const ScriptOptions& Options() const override { return options; }
  bool IsStopping() const override { return stopping; }
  bool CheckMode() const override { return checkMode; }
  double LookupNumericName(std::u16string_view name) const override {
    const auto found = numericNames.find(std::u16string(name));
    return found == numericNames.end() ? kNotNumericName : found->second;
  }
  std::u16string LookupTextName(std::u16string_view name) const override {
    const auto found = textNames.find(std::u16string(name));
    return found == textNames.end() ? std::u16string() : found->second;
  }
  bool ComErrorFlag(const EvalContext&) const override { return comErrorFlag; }
  bool FloatingPointErrorsMasked() const override { return floatErrorsMasked; }

  // Test functions: F(args...) gives its first argument (EMPTY without);
  // ONE() 1; ZERO() 0; LIST(a, b, ...) a one-dimensional array value;
  // GRID() a 2 x 3 array value with element (i, j) = 10 i + j; BAD(x) makes
  // the call fail. Arguments are evaluated in order; a failing argument
  // ends the call.
  CallOutcome CallFunction(const CallSite& call, EvalContext& context) override {
    calls.push_back(call.name);
    std::vector<Value> args;
    for (const CallArgument& argument : call.arguments) {
      EvalOutcome outcome = EvaluateArgument(argument, context);
      if (outcome.failed) return CallOutcome{Value::Number(0), true};
      args.push_back(outcome.value);
    }
    if (call.name == u"F") return CallOutcome{args.empty() ? Value() : args[0], false};
    if (call.name == u"ONE") return CallOutcome{Value::Number(1), false};
    if (call.name == u"ZERO") return CallOutcome{Value::Number(0), false};
    if (call.name == u"LIST") return CallOutcome{Value::ArrayOf(args), false};
    if (call.name == u"GRID") {
      Value grid = Value::Array({ArrayBound{0, 2}, ArrayBound{0, 3}});
      for (int64_t i = 0; i < 2; ++i)
        for (int64_t j = 0; j < 3; ++j) {
          const int64_t at[2] = {i, j};
          *grid.MutableArrayElement(at) = Value::Number(static_cast<double>(10 * i + j));
        }
      return CallOutcome{grid, false};
    }
    if (call.name == u"BAD") return CallOutcome{Value::Number(0), true};
    return RuntimeHooks::CallFunction(call, context);
  }

  CallOutcome GetComMember(std::u16string_view access, EvalContext&) override {
    comReads.emplace_back(access);
    return CallOutcome{Value::Number(-999999), false};
  }

  Value CheckName(const NameRef& name, EvalContext&) override {
    checkedNames.push_back(name.text);
    return Value::Number(1);
  }

 protected:
  void OnError(THensuFmt& frame, const std::u16string& message) override {
    errors.push_back(message);
    if (stopOnError) stopping = true;
    if (onError) onError(frame);
  }
};

// Sets the message language for one test and restores it afterwards.
class MessageLanguage {
 public:
  explicit MessageLanguage(bool japanese) : saved_(MessagesInJapanese()) { SetMessagesInJapanese(japanese); }
  ~MessageLanguage() { SetMessagesInJapanese(saved_); }

 private:
  bool saved_;
};

class ExpressionTest : public ::testing::Test {
 protected:
  ExpressionTest() : language_(false), context_{store, hooks, frame} {
    // The hash-table constants, as the built-in constant table provides them.
    hooks.numericNames = {{u"HASH_KEY", -101},     {u"HASH_VAL", -102},    {u"HASH_EXISTS", -103},
                          {u"HASH_REMOVE", -104},  {u"HASH_REMOVEALL", -109}, {u"HASH_CASECARE", 4096},
                          {u"HASH_SORT", 8192}};
  }

  EvalOutcome Eval(std::string_view text, bool allowShortCircuit = false) {
    return Evaluate(CompileExpression(U16(text)), context_, allowShortCircuit);
  }
  // The value of an expression that must not fail.
  Value Val(std::string_view text) {
    const size_t errorsBefore = hooks.errors.size();
    EvalOutcome outcome = Eval(text);
    EXPECT_FALSE(outcome.failed) << text;
    EXPECT_EQ(hooks.errors.size(), errorsBefore) << text << ": " << Utf16ToUtf8(hooks.errors.back());
    return outcome.value;
  }
  // Runs a DIM statement, an assignment or a HASHTBL declaration.
  void Dim(std::string_view text) { ASSERT_TRUE(store.DimStatement(CompileDeclarations(U16(text)), context_)) << text; }
  bool Assign(std::string_view target, std::string_view source) {
    return ExecuteAssignment(CompileAssignment(U16(target), U16(source)), context_);
  }
  void Hash(std::string_view text) { store.DefineHashTables(frame, CompileHashTables(U16(text)), false, false, context_); }
  std::string LastError() const { return hooks.errors.empty() ? std::string() : Utf16ToUtf8(hooks.errors.back()); }
  EvalContext& Context() { return context_; }

  static std::string Text(const Value& value) { return Utf16ToUtf8(ValueToText(value)); }

  VariableStore store;
  FakeHooks hooks;
  THensuFmt frame{false};

 private:
  MessageLanguage language_;
  EvalContext context_;
};

}  // namespace orba::lang::testing
