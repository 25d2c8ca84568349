// Assembling a script and every file it CALLs into one program text: the
// main file's top-level code becomes the procedure __MAIN__, each included
// file a procedure named after its path, and every line is normalised on
// the way (see line_normalizer.h). The text is then cut into statements by
// BuildStatementLists (statement_cutter.h).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/lang/load/program.h"

namespace orba::lang {

// What the assembly needs from the program that runs it: the debugger's
// notice and OK/Cancel box and its editor tabs, or the command line's
// standard error. The defaults are the command-line behaviour.
class LoaderHost {
 public:
  virtual ~LoaderHost() = default;
  // A message that ends the assembly (missing main file, encrypted script,
  // bad CALL, misplaced FEND). Default: the text on standard error.
  virtual void ShowNotice(const std::u16string& text);
  // A CALLed file does not exist: true accepts it as a new empty file (the
  // run then does not start), false fails the assembly. Default: the text
  // on standard error, declined.
  virtual bool AskCreateMissingFile(const std::u16string& path, const std::u16string& text,
                                    const std::u16string& caption);
  // Whether an editor tab holds this (missing) file already. Default: no.
  virtual bool EditorHoldsFile(const std::u16string& path);
};

// Evaluates the constant expressions that CALL file names may use, with
// the constants the assembled lines define so far.
class TReadObxFile {
 public:
  struct Result {
    std::u16string text;  // the value, or the expression unchanged on failure
    bool failed = false;
  };

  void Clear() { constants_.clear(); }
  // "CONST NAME = expression": the first definition of a name counts.
  void AddConstantLine(std::u16string_view line);
  Result Evaluate(std::u16string_view expression) const;

 private:
  std::unordered_map<std::u16string, std::u16string> constants_;
};

// One entry of the debugger's navigation list: a file (its name, searched
// as "_ORBA_FILE_HEADER_PROCEDURE_") or a function in it (" <name>",
// searched as its header line).
struct NavigationItem {
  std::u16string text;
  std::u16string searchText;
  int fileIndex = 0;
};

struct AssembledProgram {
  std::vector<std::u16string> lines;  // the program text
  std::vector<TsvFileJyho> files;
  std::vector<NavigationItem> navigation;
  bool failed = false;
  // A missing CALLed file was accepted for creation: the run must not start.
  bool newlyAccepted = false;
  // What made the assembly fail (shown through the host already).
  std::u16string message;
};

// Builds the program text from `mainPath` and the files it CALLs. With
// preferUnsavedCopies, "<path>$$$" is read in place of a file when it exists.
AssembledProgram AssembleProgram(std::u16string_view mainPath, bool preferUnsavedCopies, LoaderHost& host);

// The name under which an included file's procedure is known: the path
// with "!", ",", "+", "=", "(" and ")" of its folder part in full-width
// form, so that the parser reads it as one name.
std::u16string IncludeName(std::u16string_view path);

}  // namespace orba::lang
