// The program-wide tables the precompiler fills: user functions, modules,
// DEF_DLL declarations and options, plus the first error that must be
// reported at once.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/lang/load/script_options.h"

namespace orba::lang {

enum class FunctionKind : int { kFunction = 1, kProcedure = 2 };

struct FunctionEntry {
  std::u16string name;  // as declared ("MODULE.NAME" inside a module)
  FunctionKind kind;
  size_t header;        // statement index of the FUNCTION/PROCEDURE line
};

class FunctionTable {
 public:
  // False when the name exists already.
  bool Add(std::u16string name, FunctionKind kind, size_t header);
  const FunctionEntry* Find(std::u16string_view name) const;
  const std::vector<FunctionEntry>& Entries() const { return entries_; }
  void Clear();

 private:
  std::vector<FunctionEntry> entries_;
  std::unordered_map<std::u16string, size_t> index_;
};

// Module (MODULE and CLASS) names with the number the loader gave each.
class ModuleTable {
 public:
  bool Add(std::u16string name, int number);
  bool Contains(std::u16string_view name) const;
  // Names in the order of their numbers (first appearance in the program).
  std::vector<std::u16string> NamesInOrder() const;
  void Clear();

 private:
  std::vector<std::pair<std::u16string, int>> modules_;
  std::unordered_map<std::u16string, size_t> index_;
};

struct DllDeclarations {
  std::vector<std::u16string> names;         // "MODULE.NAME" inside modules
  std::vector<std::u16string> declarations;  // parallel; "[ ]" read as "[]"
  int Find(std::u16string_view name) const;  // -1 when absent
  void Clear() { names.clear(); declarations.clear(); }
};

struct PrecompileError {
  std::u16string message;
  size_t statement = 0;
};

struct Definitions {
  FunctionTable functions;
  ModuleTable modules;
  DllDeclarations dlls;
  // Headers of a second FUNCTION / PROCEDURE of a name already defined:
  // the header holds the error, and the checks pass refuses the script.
  std::vector<size_t> duplicateHeaders;
  ScriptOptions options;
  // The first error that the precompiler reports at once (not stored in a
  // statement); the run must not start when it is set.
  std::optional<PrecompileError> immediateError;

  void Clear();
  void ReportOnce(std::u16string message, size_t statement) {
    if (!immediateError) immediateError = PrecompileError{std::move(message), statement};
  }
};

}  // namespace orba::lang
