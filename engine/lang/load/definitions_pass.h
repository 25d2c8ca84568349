// The definitions pass: sees every statement as soon as the loader has cut
// it, records the definitions it makes (functions, modules, constants,
// TEXTBLOCKs, globals, DLL declarations, options) and empties the
// statements it consumes, so that statement indices never shift.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lang/load/definitions.h"

namespace orba::lang {

// Where declarations go: the engine's variable store. Each Define* returns
// "" on success or the error text to store in the statement.
class DeclarationTarget {
 public:
  virtual ~DeclarationTarget() = default;
  // "NAME = expression" ("MODULE.NAME" inside a module), evaluated at once.
  virtual std::u16string DefineConstant(std::u16string_view text) = 0;
  virtual std::u16string DefineTextblock(std::u16string_view name) = 0;
  virtual void SetTextblockText(std::u16string_view name, std::u16string text) = 0;
  // One item of a PUBLIC list or of a module-level DIM list.
  virtual std::u16string DefinePublic(std::u16string_view item, bool inModuleBody, bool isModuleDim) = 0;
  // A comma-separated list of global hash tables ("NAME [= options]").
  virtual std::u16string DefineGlobalHashTables(std::u16string_view list, bool isModuleDim) = 0;
  // A MODULE or CLASS header was accepted with the loader's number.
  virtual void DefineModule(std::u16string_view name, int number) {}
  // OPTION LOGPATH: the log file path the text names; false when it does
  // not resolve.
  virtual bool ResolveLogPath(std::u16string_view text, std::u16string& path) = 0;
  // OPTION DLGTITLE: the literal escapes of string values.
  virtual std::u16string ExpandEscapes(std::u16string_view text) = 0;
};

class DefinitionsPass {
 public:
  DefinitionsPass(std::vector<std::u16string>& statements, Definitions& definitions,
                  DeclarationTarget& target);

  // Handles the statement just appended at `index`.
  void OnStatement(size_t index);
  bool InTextblock() const { return inTextblock_; }
  // A single-line IF of the current FUNCTION uses RESULT.
  void NoteResult() { functionHasResult_ = true; }
  // After the last statement: reports a MODULE or TEXTBLOCK left open.
  // Returns true when block matching may run.
  bool Finish();

 private:
  void HandleTextblockLine(size_t index, std::u16string& s);
  void HandleTextblock(std::u16string& s, std::u16string_view rest);
  void HandleModule(size_t index, std::u16string& s, std::u16string_view rest);
  void HandleFunction(size_t index, std::u16string& s, std::u16string_view rest, FunctionKind kind);
  void HandleFend(std::u16string& s);
  void HandleConst(std::u16string& s, std::u16string_view rest);
  void HandlePublic(std::u16string& s, std::u16string_view rest, bool isModuleDim);
  void HandleHashtbl(std::u16string& s, std::u16string_view rest, bool isModuleDim);
  void HandleDefDll(std::u16string& s, std::u16string_view rest);
  void HandleOption(std::u16string& s, std::u16string_view rest);
  bool ApplyOption(std::u16string_view option, std::u16string_view next, bool& usedNext);
  std::u16string Qualified(std::u16string_view name) const;
  bool InModuleBody() const { return !module_.empty() && !inFunction_; }

  std::vector<std::u16string>& statements_;
  Definitions& definitions_;
  DeclarationTarget& target_;

  bool inTextblock_ = false;
  std::u16string textblockName_;
  std::u16string textblockText_;
  bool textblockHasLines_ = false;

  std::u16string module_;  // current MODULE/CLASS, empty outside

  bool inFunction_ = false;
  std::u16string functionName_;
  FunctionKind functionKind_ = FunctionKind::kProcedure;
  bool functionHasResult_ = false;
};

// Whether the text uses RESULT as a name outside string literals (split at
// " ,+-*/=<>()!?").
bool MentionsResult(std::u16string_view text);

// Writes "__ORBA_ERROR_ARI__" + message into the statement.
void MarkError(std::u16string& statement, std::u16string_view message);

}  // namespace orba::lang
