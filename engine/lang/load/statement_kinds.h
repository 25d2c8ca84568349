// Statement kinds: the precompiler's codes for block and keyword statements
// and the executor's run-time classification of plain statements.
#pragma once

namespace orba::lang {

enum StatementKind : int {
  kPlain = 0,           // assignment, call, FUNCTION/PROCEDURE header, emptied definition
  // Run-time classes of a plain statement, assigned on its first execution.
  kAssignment = 1,
  kComAssignment = 2,
  kComCall = 3,
  kCall = 4,
  // Block and keyword statements, assigned by block matching.
  kIfb = 11,            // IFB and ELSEIF
  kEndif = 12,
  kElse = 13,
  kFor = 14,
  kForIn = 15,
  kNext = 16,
  kWhile = 17,
  kWend = 18,
  kRepeat = 19,
  kUntil = 21,
  kSelect = 22,
  kSelend = 23,
  kCase = 24,
  kDefault = 25,
  kTry = 26,
  kFinally = 27,
  kExcept = 28,
  kEndtry = 29,
  kPrint = 31,
  kThread = 32,
  kDefDll = 33,
  kDim = 34,
  kHashtbl = 35,
  kBreak = 36,
  kContinue = 37,
  kExit = 38,
  kCallFile = 39,
  kExitExit = 41,
  kWith = 42,
  kEndwith = 43,
  kComErrIgn = 44,
  kComErrRet = 45,
  kFend = 49,
  kNop = 51,
  // A function header whose parameter list has been parsed (per thread).
  kParsedHeader = 999,
};

// Separates the parts of a block statement's operand.
inline constexpr char16_t kOperandSeparator = u'`';

// The text of the statement that does nothing (an empty branch of a
// single-line IF).
inline constexpr const char16_t* kNopStatement = u"__DF_ORBA_SYNTAX_NOP__";

// Statement texts that begin with this marker hold a precompile error.
inline constexpr const char16_t* kErrorMarker = u"__ORBA_ERROR_ARI__";

}  // namespace orba::lang
