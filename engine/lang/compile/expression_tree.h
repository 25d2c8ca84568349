// The compiled form of an expression (made by expression_parser.cpp, walked
// by expression_eval.cpp). Only those two files need it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/lang/compile/expression_parser.h"
#include "engine/lang/data/value.h"

namespace orba::lang {

enum class NodeKind : uint8_t {
  Empty,         // empty text: EMPTY
  Literal,       // number or string literal (ref: literal)
  Name,          // variable, constant or special name (ref: name)
  Member,        // dotted name: module member or COM member access (ref: name)
  Call,          // call token (ref: call)
  Group,         // "(" expression ")" (child 0)
  Negate,        // sign "-" (child 0)
  Identity,      // sign "+" (child 0)
  Not,           // "!" (child 0)
  Index,         // value "[...]" written after a call or group (child 0; ref: index list)
  OrChain,       // and-terms joined by OR / XOR (ref: position of the last XOR)
  AndChain,      // comparisons joined by AND
  CompareChain,  // sums joined by > < = >= <= <>
  SumChain,      // products joined by + -
  ProductChain,  // negations joined by * / MOD
  Fail,          // a malformed part
};

enum class Op : uint8_t { None, Or, Xor, And, Gt, Lt, Eq, Ge, Le, Ne, Add, Sub, Mul, Div, Mod };

enum class FailKind : uint8_t {
  Generic,  // the evaluation fails with the usual message
  TooDeep,  // nesting beyond kMaxExpressionDepth
};

struct Node {
  NodeKind kind = NodeKind::Empty;
  Op op = Op::None;             // in a chain: the operator before this operand
  FailKind fail = FailKind::Generic;
  bool writtenAsEmpty = false;  // the operand is the word EMPTY itself
  bool shortCircuit = false;    // a chain at depth 0 that may stop early
  bool unclosed = false;        // a group whose ")" is missing
  int32_t ref = -1;
  std::vector<Node> children;
};

struct ExpressionProgram {
  std::u16string text;
  Node root;
  // The root is a plain name, or one chain of + - * / or a single
  // comparison whose operands are number literals and plain names: when
  // those names are local variables holding doubles, the evaluation can
  // compute in doubles straight away (nothing else can happen in it).
  bool numericForm = false;
  std::vector<Value> literals;
  std::vector<std::unique_ptr<NameRef>> names;
  std::vector<std::unique_ptr<CallSite>> calls;
  std::vector<std::vector<CompiledExpression>> indexLists;
};

}  // namespace orba::lang
