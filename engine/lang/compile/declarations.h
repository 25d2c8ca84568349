// Declarations compiled once: the items of a DIM or PUBLIC list, a CONST,
// a HASHTBL list. The statement's text is cut and its expressions compiled
// here, when the statement is first compiled; the variable store receives
// the compiled form and only evaluates, checks and stores.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/lang/compile/expression_parser.h"

namespace orba::lang {

// One item of a DIM / PUBLIC list: "NAME", "NAME = value",
// "NAME[b1][b2]...", "NAME[b1]... = v1, v2, ...".
struct DeclaredItem {
  struct Bound {
    bool empty = false;  // written as "[]": only the first may be, and only with values
    CompiledExpression expression;
  };

  std::u16string name;
  bool hasBounds = false;
  std::vector<Bound> bounds;
  bool hasInitialiser = false;
  bool initialiserEmpty = false;  // "NAME =" with nothing after it
  // A scalar's one value (the whole text after "="), or an array's values
  // (that text split at commas; a blank list is one empty value).
  std::vector<CompiledExpression> values;
};

// The items of a DIM / PUBLIC list: split at "," outside quotes,
// parentheses and brackets, except that an item whose name part carries "["
// and which has "=" (an array with values) takes the rest of the text.
// Blank items are left out.
std::vector<DeclaredItem> CompileDeclarations(std::u16string_view text);
// One item, as written.
DeclaredItem CompileDeclaration(std::u16string_view item);

// CONST "NAME = expression".
struct ConstantDeclaration {
  bool malformed = false;  // no "=", no name or no value
  std::u16string name;
  CompiledExpression value;
};
ConstantDeclaration CompileConstant(std::u16string_view text);

// One table of a HASHTBL list "H1, H2 = options, ...".
struct HashTableDeclaration {
  std::u16string name;
  bool hasOptions = false;
  std::u16string optionText;  // as written, for the message
  CompiledExpression options;
};
// Tables without a name are left out.
std::vector<HashTableDeclaration> CompileHashTables(std::u16string_view text);

}  // namespace orba::lang
