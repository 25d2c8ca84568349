/*
 * Checks a breakpoint condition's syntax and turns the first fault the expression parser finds
 * into a one-line message in the message language. The message gives the 1-based character
 * position, the text before the fault, and what is wrong.
 */
#include "kestrel/debugger/condition_syntax.h"

#include <string>

#include "engine/common/message_language.h"
#include "engine/lang/check/expression_syntax.h"

namespace orba::kestrel {
namespace {

using Kind = lang::ExpressionFault::Kind;

std::u16string Quoted(const std::u16string& text) { return u"\"" + text + u"\""; }

// Msg receives a Japanese and an English text for each fault kind. A kind not listed here gives an
// empty description.
std::u16string WhatIsWrong(const lang::ExpressionFault& fault) {
  const std::u16string piece = Quoted(fault.piece);
  switch (fault.kind) {
    case Kind::kUnclosedString: return Msg(u"文字列 " + fault.piece + u" が閉じていません", u"the string " + fault.piece + u" has no closing quote");
    case Kind::kBadNumber: return Msg(piece + u" は数値として正しくありません", piece + u" is not a number");
    case Kind::kUnexpected: return Msg(piece + u" はここに置けません", piece + u" cannot stand here");
    case Kind::kIncomplete: return Msg(u"値が続くべきところで終わっています", u"it ends where a value must follow");
    case Kind::kUnclosedParenthesis: return Msg(u"この \"(\" が閉じていません", u"this \"(\" is never closed");
    case Kind::kTooDeep: return Msg(u"入れ子が深すぎます", u"it is nested too deeply");
    case Kind::kTooManyIndices: return Msg(piece + u" の添字が 16 を超えています", piece + u" has more than 16 indices");
  }
  return {};
}

}  // namespace

std::u16string ConditionSyntaxMessage(std::u16string_view condition) {
  const std::optional<lang::ExpressionFault> fault = lang::FindExpressionFault(condition);
  if (!fault) return {};
  // The offset is 0-based and the message counts from 1, so a fault at offset 4 is "character 5".
  const std::string column = std::to_string(fault->offset + 1);
  const std::u16string at(column.begin(), column.end());
  // The text before the fault, so the place is found without counting.
  std::u16string before(condition.substr(0, fault->offset));
  while (!before.empty() && before.back() == u' ') before.pop_back();
  const std::u16string after = before.empty() ? u"" : Msg(u" (" + Quoted(before) + u" の後)", u" (after " + Quoted(before) + u")");
  return Msg(u"条件式の " + at + u" 文字目が正しくありません" + after + u": ",
             u"The condition is wrong at character " + at + after + u": ") +
         WhatIsWrong(*fault);
}

}  // namespace orba::kestrel
