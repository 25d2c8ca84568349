// The executable form of one statement, made from its text the first time a
// script thread runs it and kept for every later run of it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/lang/compile/declarations.h"
#include "engine/lang/run/expression_eval.h"
#include "engine/lang/compile/expression_parser.h"

namespace orba::lang {

struct CaseEntry {
  int offset = 0;         // of the CASE / DEFAULT statement, from the SELECT
  bool isDefault = false;
  struct Item {
    CompiledExpression expression;
    bool writtenAsEmpty = false;  // the word EMPTY itself
  };
  std::vector<Item> items;
};

struct CompiledStatement {
  int kind = 0;

  // Assignments (kind 1).
  CompiledAssignment assignment;
  // The one expression of PRINT, EXITEXIT, WITH, call statements, the
  // condition of IFB / ELSEIF / WHILE / UNTIL, the SELECT selector.
  CompiledExpression expression;
  std::u16string text;  // the operand as written, where it is used as text

  // Distances to partner statements (negative: none).
  int elseIf = -1, elseAt = -1, endIf = -1;  // IFB / ELSEIF
  int closer = -1;                           // NEXT, WEND, UNTIL, SELEND, ENDTRY

  // FOR and FOR-IN.
  CompiledPlace variable;
  CompiledExpression start, end, step;

  // SELECT.
  std::vector<CaseEntry> cases;

  // TRY.
  bool isExcept = false;
  int handler = 0;  // distance from TRY to FINALLY / EXCEPT

  // BREAK / CONTINUE count.
  int count = 1;
  // WITH THIS, or WITH naming a module: the prefix is this text.
  bool withIsModule = false;

  // DIM and HASHTBL.
  std::vector<DeclaredItem> declarations;
  std::vector<HashTableDeclaration> hashTables;
};

}  // namespace orba::lang
